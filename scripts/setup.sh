#!/usr/bin/env bash
# Installs every Debian package the project needs and configures the build.
# Safe to run again: apt-get skips what is there, cmake reconfigures in place.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libjavascriptcoregtk-4.1-dev libsoup-3.0-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpugixml-dev
  libkeybinder-3.0-dev
  xvfb xauth xdotool imagemagick fonts-noto-cjk dbus-x11 at-spi2-core
  librsvg2-bin  # the package's PNG icons, rendered from its SVG
  bubblewrap xdg-dbus-proxy
  chromium  # bench/startup: the start-up against a browser's app mode
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The SWF runtime for Flash content, from the npm registry at the version the
# lock file pins (npm ci checks its integrity hash); Debian's npm brings node.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends npm
fi
pinned=$(node -p "require('./third_party/ruffle/package-lock.json').packages['node_modules/@ruffle-rs/ruffle'].version")
installed=$(node -p "require('./third_party/ruffle/node_modules/@ruffle-rs/ruffle/package.json').version" 2>/dev/null || true)
if [ "$pinned" != "$installed" ]; then
  npm ci --prefix third_party/ruffle --ignore-scripts --no-audit --no-fund
fi

# The Flash-era embedding library the Flash tests' pages use (test only, never
# shipped), pinned the same way.
pinned=$(node -p "require('./tests/integration/flash/swfobject/package-lock.json').packages['node_modules/swfobject'].version")
installed=$(node -p "require('./tests/integration/flash/swfobject/node_modules/swfobject/package.json').version" 2>/dev/null || true)
if [ "$pinned" != "$installed" ]; then
  npm ci --prefix tests/integration/flash/swfobject --ignore-scripts --no-audit --no-fund
fi

BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
