#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests, the
# window and engine tests under a virtual X server, then the unit tests again
# in a sanitizer (ASan + UBSan) build.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-2}"

./scripts/setup.sh
cmake --build build -j"$JOBS"

status=0
(cd build && ctest -L unit --output-on-failure -j"$JOBS") || status=1
# Window and engine tests need an X server. -noreset keeps it from resetting
# each time its last client leaves: a client that connects during a reset
# (the next test's) is refused with "cannot open the display".
(cd build && xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest -L integration --output-on-failure --timeout 300) || status=1

if [ "${SKIP_SANITIZE:-0}" != "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$JOBS"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -L unit --output-on-failure -j"$JOBS") || status=1
fi
exit $status
