#!/usr/bin/env bash
# Installs what is missing, builds what a run needs (the CMake target
# "client": no tests or benchmarks), starts the bundled demo portal on
# loopback and runs the client from its runnable tree (build/dist/).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-2}"

./scripts/setup.sh
cmake --build build -j"$JOBS" --target client

DIST=build/dist
if [ ! -x "$DIST/morvane" ]; then
  echo "The client executable is not built yet ($DIST/morvane is missing)." >&2
  exit 1
fi
portal_pid=""
if [ -x "$DIST/morvane-demo-portal" ]; then
  # The portal reads the settings as the client does (the tree's config.ini,
  # then the player's own), so both use the same hosts.
  "$DIST/morvane-demo-portal" &
  portal_pid=$!
  trap '[ -n "$portal_pid" ] && kill "$portal_pid" 2>/dev/null || true' EXIT
fi
"$DIST/morvane"
