#!/usr/bin/env bash
# Builds the Debian package and checks it the way a player gets it (CI, as
# root, on a machine where the package may be installed and removed):
#
#   1. cpack -G DEB in build/; lintian with no errors, and every warning it
#      gives is one docs/package.md lists; desktop-file-validate on both entries;
#      appstreamcli validate --no-net on the AppStream data.
#   2. apt-get install ./build/morvane_*.deb; as a fresh unprivileged user,
#      under Xvfb, the road through /usr/bin/morvane and the demo entry
#      (scripts/package-road.sh); the cache, page data and log are in that
#      user's XDG folders and nothing was written under /usr.
#   3. apt-get remove --purge: nothing of the package is left outside the
#      user's home. The user is removed again.
#
# Leaves the logs and screenshots in build/package-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS="${JOBS:-2}"
OUT="$ROOT/build/package-check"
PLAYER="${MORVANE_CHECK_USER:-morvane-check}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -ne 0 ]; then
  echo "package-check.sh installs a package and adds a user: run it as root" >&2
  exit 1
fi
step() { printf '\n== %s\n' "$*"; }
fail() { echo "package check: $*" >&2; exit 1; }
start=$SECONDS

# The validators and what the road uses (the build's own packages come from setup.sh).
tools=(lintian desktop-file-utils appstream procps python3 x11-utils)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

step "build the package"
./scripts/setup.sh
cmake --build build -j"$JOBS"
rm -rf "$OUT" build/morvane_*.deb
mkdir -p "$OUT"
(cd build && cpack -G DEB > "$OUT/cpack.log") || { cat "$OUT/cpack.log"; fail "cpack failed"; }
debs=(build/morvane_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single morvane_*_amd64.deb"
deb="$ROOT/${debs[0]}"
echo "$deb"

step "lintian"
lintian --fail-on error "$deb" > "$OUT/lintian.txt" 2>&1 || { cat "$OUT/lintian.txt"; fail "lintian found errors"; }
grep -v 'running with root privileges' "$OUT/lintian.txt" || echo "(no tags)"
# Each warning left is explained in docs/package.md.
for tag in $(sed -n 's/^W: [^ ]* \([^ ]*\).*/\1/p' "$OUT/lintian.txt" | sort -u); do
  grep -q "\`$tag\`" docs/package.md || fail "lintian warning $tag is not listed in docs/package.md"
done

step "desktop entries and AppStream data"
mkdir -p "$OUT/contents"
dpkg-deb -x "$deb" "$OUT/contents"
for entry in "$OUT"/contents/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate: $entry"
  echo "valid: ${entry#"$OUT"/contents}"
done
appstreamcli validate --no-net "$OUT"/contents/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"

step "install"
# Files named after the program that were there before the install (a
# developer's own runs, tool caches) are not the package's to remove.
named_before=$(find /etc /usr /var /opt /srv /root -xdev -iname '*morvane*' 2>/dev/null | sort)
# The package's folders that are not there yet must be gone again after removal.
new_dirs=()
for dir in $(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ {print substr($6, 2)}'); do
  dir="${dir%/}"
  [ -n "$dir" ] && [ ! -d "$dir" ] && new_dirs+=("$dir")
done
apt-get install -y "$deb" > "$OUT/install.log" 2>&1 || { cat "$OUT/install.log"; fail "apt-get install failed"; }
pkg_files=$(dpkg -L morvane)

step "the road as an unprivileged user"
if id "$PLAYER" >/dev/null 2>&1; then
  fail "the user $PLAYER exists already; set MORVANE_CHECK_USER to a new name"
fi
useradd --create-home --shell /bin/bash "$PLAYER"
home=$(getent passwd "$PLAYER" | cut -d: -f6)
remove_player() {
  # The player's processes are all this check's own.
  local pids
  pids=$(ps -u "$PLAYER" -o pid= 2>/dev/null || true)
  [ -n "$pids" ] && kill $pids 2>/dev/null
  sleep 0.5
  pids=$(ps -u "$PLAYER" -o pid= 2>/dev/null || true)
  [ -n "$pids" ] && kill -9 $pids 2>/dev/null
  userdel --remove "$PLAYER" 2>/dev/null || true
}
# On a failure the machine is left as it was: no test user, no package.
cleanup() {
  remove_player
  if [ -z "${removed:-}" ] && dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q 'install ok'; then
    apt-get remove --purge -y morvane > /dev/null 2>&1 || true
  fi
}
trap cleanup EXIT
mkdir -p "$home/check"
cp scripts/package-road.sh scripts/client-session.sh "$home/check/"
chown -R "$PLAYER:" "$home/check"
stamp="$OUT/stamp"
touch "$stamp"
sleep 1
road_status=0
runuser -u "$PLAYER" -- env -i HOME="$home" USER="$PLAYER" LOGNAME="$PLAYER" SHELL=/bin/bash \
  PATH=/usr/local/bin:/usr/bin:/bin:/usr/games LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$home/check/package-road.sh" "$home/check/out" || road_status=$?
cp -r "$home/check/out/." "$OUT/" 2>/dev/null || true
[ "$road_status" -eq 0 ] || { tail -n 30 "$OUT/client.log" 2>/dev/null; fail "the road failed"; }

step "where the client wrote"
# Anything under /usr changed since the run began that no installed package
# owns (another apt-get run on a shared machine may add packages meanwhile).
mapfile -t changed < <(find /usr -newer "$stamp" 2>/dev/null)
if [ ${#changed[@]} -gt 0 ]; then
  unowned=()
  while IFS= read -r path; do
    # With the merged /usr, dpkg may know /usr/bin/x as /bin/x.
    alias="${path#/usr}"
    [ "$alias" != "$path" ] && [ -n "$alias" ] && dpkg-query -S "$alias" >/dev/null 2>&1 && continue
    unowned+=("$path")
  done < <(dpkg-query -S "${changed[@]}" 2>&1 >/dev/null | sed -n 's/^dpkg-query: no path found matching pattern //p')
  [ ${#unowned[@]} -eq 0 ] || fail "written under /usr during the run: ${unowned[*]}"
fi
[ ! -e /usr/lib/morvane/cef_temp ] || fail "the client made /usr/lib/morvane/cef_temp"
[ -n "$(find "$home/.cache/morvane" -type f 2>/dev/null | head -1)" ] || fail "no cache in $home/.cache/morvane/"
[ -s "$home/.local/share/morvane/cef.log" ] || fail "no log at $home/.local/share/morvane/cef.log"
echo "cache: $home/.cache/morvane/ ($(du -sh "$home/.cache/morvane" | cut -f1)); log: $home/.local/share/morvane/cef.log"
echo "page data: $(find "$home/.local/share/morvane" -mindepth 1 -maxdepth 1 -printf '%f ' 2>/dev/null)"
grep -m3 -i "morvane" "$OUT/client.log" || true

step "remove"
apt-get remove --purge -y morvane > "$OUT/remove.log" 2>&1 || { cat "$OUT/remove.log"; fail "apt-get remove failed"; }
removed=1
left=()
while IFS= read -r path; do
  if [ -L "$path" ] || [ -f "$path" ]; then left+=("$path"); fi
done <<< "$pkg_files"
for dir in "${new_dirs[@]}"; do
  [ -d "$dir" ] && left+=("$dir/")
done
# Anything else named after the program where a package or a program run by
# the system could leave it.
while IFS= read -r path; do
  left+=("$path")
done < <(comm -13 <(printf '%s\n' "$named_before") \
           <(find /etc /usr /var /opt /srv /root -xdev -iname '*morvane*' 2>/dev/null | sort))
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "nothing of the package is left outside $home"

echo
echo "package check passed in $((SECONDS - start)) s; logs and screenshots in $OUT"
