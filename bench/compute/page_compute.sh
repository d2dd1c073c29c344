#!/usr/bin/env bash
# Script speed of a page without Flash in the client's game window against
# WebKit's MiniBrowser, in one run, under Xvfb: a WebAssembly physics step
# loop (physics_wasm.py) and the same physics in JavaScript (physics.js),
# 600 bodies, STEPS timed steps after 50 untimed ones. The client goes from
# its login page straight to the game window on the compute page; MiniBrowser
# opens the same page. The page sends its milliseconds per step to the
# server here (server.py, on 127.0.0.1).
#
#   bench/compute/page_compute.sh [DIST] [RUNS] [STEPS]   (default build/dist, 9 runs, 500 steps)
#
# 500 steps are a game's first eight seconds at 60 steps a second, while the
# script engine's tiers are still at work. Runs alternate client and
# MiniBrowser. Prints each run, the medians and the ratios client /
# MiniBrowser (goal <= 1.0). Environment variables of the run (JSC_*) reach
# both; CLIENT_ENV="NAME=VALUE ..." only the client (to try a setting).
set -euo pipefail
cd "$(dirname "$0")/../.."
DIST="${1:-build/dist}"
RUNS="${2:-9}"
STEPS="${3:-500}"
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
if [ -z "${MORVANE_IN_XVFB:-}" ]; then
  MORVANE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$DIST" "$RUNS" "$STEPS"
fi
WORK=$(mktemp -d /tmp/morvane-compute-XXXXXX)
SERVER_PID=
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
. scripts/client-session.sh
prepare_client
# The compute page with this run's steps: the login page sends the client there.
python3 bench/compute/server.py "${PORTAL_HOST##*:}" "${GAME_HOST##*:}" "$STEPS" > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 50); do grep -q serving "$WORK/server.log" && break; sleep 0.1; done

# The next report after line $1 of the server's log (waits up to 10 minutes).
report_after() {
  local from="$1" line
  for _ in $(seq 6000); do
    line=$(tail -n +"$((from + 1))" "$WORK/server.log" | grep -m1 "^report" || true)
    [ -n "$line" ] && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<< "$2"; }

median() { sort -g | awk '{a[NR]=$1} END{if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

run_one() {  # run_one WHO COMMAND...: prints "wasm_ms js_ms wasm_sum js_sum"
  local from pid line
  from=$(wc -l < "$WORK/server.log")
  "${@:2}" > "$WORK/$1.log" 2>&1 &
  pid=$!
  line=$(report_after "$from") || { echo "$1: no report" >&2; stop_tree "$pid"; exit 1; }
  stop_tree "$pid"
  echo "$(field wasm_ms "$line") $(field js_ms "$line") $(field wasm_sum "$line") $(field js_sum "$line")"
}

declare -a CW CJ MW MJ
printf '%-4s %14s %14s %14s %14s\n' run client_wasm minibr_wasm client_js minibr_js
for run in $(seq "$RUNS"); do
  read -r cw cj cws cjs < <(run_one client env MORVANE_NONINTERACTIVE=1 ${CLIENT_ENV:-} "$WORK/client/morvane")
  read -r mw mj mws mjs < <(run_one minibrowser "$MINIBROWSER" \
    "http://$GAME_HOST/wd/compute.html?steps=$STEPS&who=minibrowser")
  [ "$cws" = "$mws" ] && [ "$cjs" = "$mjs" ] || echo "note: checksums differ (client $cws $cjs, MiniBrowser $mws $mjs)"
  CW+=("$cw"); CJ+=("$cj"); MW+=("$mw"); MJ+=("$mj")
  printf '%-4s %14s %14s %14s %14s   (ms per step)\n' "$run" "$cw" "$mw" "$cj" "$mj"
done
cw=$(printf '%s\n' "${CW[@]}" | median); mw=$(printf '%s\n' "${MW[@]}" | median)
cj=$(printf '%s\n' "${CJ[@]}" | median); mj=$(printf '%s\n' "${MJ[@]}" | median)
echo "median ms per step: wasm client $cw, MiniBrowser $mw, ratio $(echo "scale=3; $cw/$mw" | bc -l) (goal ≤ 1.0)"
echo "median ms per step: js   client $cj, MiniBrowser $mj, ratio $(echo "scale=3; $cj/$mj" | bc -l) (goal ≤ 1.0)"
