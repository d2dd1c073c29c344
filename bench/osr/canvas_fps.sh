#!/usr/bin/env bash
# Frames per second of a page animating a full-window 1280 x 720 canvas with
# requestAnimationFrame, and the CPU each process spends per frame, for:
#   offscreen   bench_osr's canvas benchmark, the off-screen control
#   windowed    the same with the windowed control (MORVANE_BENCH_WINDOWED=1)
#   mini        WebKit's MiniBrowser on the same page, window 1280 x 720 content
#   mini-nocomp MiniBrowser without GL compositing (WEBKIT_DISABLE_COMPOSITING_MODE=1),
#               the mode the client uses on machines with no GPU
# so that what the engine itself reaches on this machine stands beside ours.
#
#   bench/osr/canvas_fps.sh [BUILD_DIR] [RUNS]      (default build-release, 3 runs)
#
# The page (bench/osr/canvas_page.html, which osr_bench.cc serves too)
# reports its frame count to a server on 127.0.0.1 four times a second; fps of
# the two bench_osr rows are the benchmark's page_fps over 12 s. CPU is read
# from /proc over 3 s of each run, for the whole process tree (X server
# included).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build-release}"
RUNS="${2:-3}"
BENCH="$BUILD/bench/bench_osr"
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
WORK=$(mktemp -d /tmp/morvane-canvas-XXXXXX)
SERVER_PID=""
trap '[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null; rm -rf "$WORK"' EXIT


# The page and the count log ("monotonic-seconds frames" per report).
cat > "$WORK/server.py" <<'PY'
import http.server, sys, time, urllib.parse
page = open(sys.argv[1], 'rb').read()
log = open(sys.argv[2], 'a', buffering=1)
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == '/count':
            log.write('%.4f %s\n' % (time.monotonic(), urllib.parse.parse_qs(url.query)['f'][0]))
            self.send_response(204); self.end_headers(); return
        self.send_response(200); self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(page))); self.end_headers(); self.wfile.write(page)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
python3 "$WORK/server.py" bench/osr/canvas_page.html "$WORK/counts" > "$WORK/port" &
SERVER_PID=$!
for _ in $(seq 50); do [ -s "$WORK/port" ] && break; sleep 0.1; done
URL="http://127.0.0.1:$(cat "$WORK/port")/"

# CPU ticks of every process under $1: "pid name ticks" lines.
tree_pids() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree_pids "$c"; done; }
ticks() {
  for p in $(tree_pids "$1"); do
    [ -r /proc/"$p"/stat ] && echo "$p $(tr ' ' _ < /proc/"$p"/comm) $(awk '{print $14 + $15}' /proc/"$p"/stat)"
  done
  return 0
}
# Frames per second from the page's reports between two monotonic times.
page_fps() {
  awk -v a="$1" -v b="$2" '$1 >= a && $1 <= b { if (!n++) { t0 = $1; f0 = $2 } t1 = $1; f1 = $2 }
    END { if (n > 1) printf "%.1f", (f1 - f0) / (t1 - t0); else print "0" }' "$WORK/counts"
}
now() { python3 -c 'import time; print("%.4f" % time.monotonic())'; }

# sample ROOT_PID: CPU ticks of the tree under ROOT_PID over 3 s, into t0/t1 and a/b.
sample() {
  ticks "$1" > "$WORK/t0"; A=$(now)
  sleep 3
  ticks "$1" > "$WORK/t1"; B=$(now)
}
# report NAME FPS: the line for a run, CPU per frame of each process.
report() {
  printf "%-12s fps %5s |" "$1" "$2"
  awk -v fps="$2" -v s=3 'NR == FNR { t0[$1] = $3; next }
    ($1 in t0) && fps > 0 { ms = ($3 - t0[$1]) * 10 / (s * fps); if (ms >= 0.1) printf " %s %.1f ms/frame", $2, ms }' \
    "$WORK/t0" "$WORK/t1"
  echo
}

run_bench() {  # run_bench NAME [env...]: the page's fps as the benchmark counts it (its own server)
  local name=$1; shift
  env "$@" MORVANE_BENCH_SECONDS=12 xvfb-run -a -s "-screen 0 1920x1080x24" "$BENCH" \
    --benchmark_filter=Canvas > "$WORK/bench.out" 2>&1 &
  local job=$!
  sleep 5
  sample "$job"
  wait "$job" || true
  report "$name" "$(grep -m1 -o 'page_fps=[0-9.]*' "$WORK/bench.out" | cut -d= -f2 || echo 0)"
  grep -m1 -i "error" "$WORK/bench.out" || true
}

run_mini() {  # run_mini NAME [env...]
  local name=$1; shift
  env "$@" xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$0" "$1" > /dev/null 2>&1 & m=$!
    sleep 1.5
    xdotool windowsize "$(xdotool search --pid $m | tail -1)" 1280 760
    sleep 12; kill $m' "$MINIBROWSER" "$URL" &
  local job=$!
  sleep 4
  # MiniBrowser and its engine processes (its X server is left out).
  sample "$(pgrep -n -f -- "^$MINIBROWSER $URL" || echo "$job")"
  wait "$job" || true
  report "$name" "$(page_fps "$A" "$B")"
}

echo "load: $(uptime)"
for run in $(seq "$RUNS"); do
  echo "-- run $run"
  run_bench offscreen
  run_bench windowed MORVANE_BENCH_WINDOWED=1
  run_mini mini
  run_mini mini-nocomp WEBKIT_DISABLE_COMPOSITING_MODE=1
done
echo "load: $(uptime)"
