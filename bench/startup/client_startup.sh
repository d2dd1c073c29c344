#!/usr/bin/env bash
# Start-up time and memory of the client against WebKit's MiniBrowser and
# Chromium's app mode on the same login page of the demo portal, in one run,
# under Xvfb.
#
#   bench/startup/client_startup.sh [DIST] [RUNS]     (default build/dist, 5 runs)
#
# For each run, interleaved:
#   client      process start → the login page's load event (the page reports
#               it to the portal, whose log is time-stamped), then the whole
#               process tree's PSS (client, web and network processes) once
#               the page has been shown for a second;
#   MiniBrowser the same page with --exit-after-load: start → the same report;
#               PSS of its tree measured in a second start without that flag;
#   chromium    Debian's chromium (installed here when missing) with a fresh
#               profile, --app=URL: start → the same report, then its tree's
#               PSS a second later (--no-sandbox only when run as root, where
#               its sandbox cannot start).
# Prints every run and the medians, and the ratios client / MiniBrowser and
# client / chromium.
set -euo pipefail
cd "$(dirname "$0")/../.."
DIST="${1:-build/dist}"
RUNS="${2:-5}"
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
# The browser to compare with is the benchmark's own need, not the client's.
if ! command -v chromium > /dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends chromium >&2 ||
    { echo "chromium could not be installed" >&2; exit 1; }
fi
CHROMIUM=$(command -v chromium)
CHROMIUM_ARGS=(--disable-background-networking --disable-component-update --no-first-run --disable-sync)
[ "$(id -u)" = 0 ] && CHROMIUM_ARGS+=(--no-sandbox)
if [ -z "${MORVANE_IN_XVFB:-}" ]; then
  MORVANE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$DIST" "$RUNS"
fi
WORK=$(mktemp -d /tmp/morvane-startup-XXXXXX)
trap 'stop_portal; rm -rf "$WORK"' EXIT
. scripts/client-session.sh
prepare_client
start_portal
LOGIN_URL="http://$PORTAL_HOST/game/s/wdAccess/?name=mrvn&uid=10001&suid=demo"

now_us() { echo "${EPOCHREALTIME/./}"; }

# Microseconds of the first "login-load-end" line after log line $1.
load_end_after() {
  local from="$1"
  for _ in $(seq 300); do
    local line
    line=$(tail -n +"$((from + 1))" "$WORK/portal.log" | grep -m1 "login-load-end" || true)
    [ -n "$line" ] && { echo "${line%% *}"; return 0; }
    sleep 0.02
  done
  return 1
}

# Sum of PSS in kB over a process tree.
tree_pss_kb() {
  local total=0 pid kb
  for pid in $(tree_pids "$1"); do
    kb=$(awk '/^Pss:/{print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

median() { sort -n | awk '{a[NR]=$1} END{if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

declare -a C_MS C_PSS M_MS M_PSS G_MS G_PSS
printf '%-4s %10s %14s %15s %18s %12s %15s\n' run client_ms client_pss_MB minibrowser_ms minibrowser_pss_MB \
  chromium_ms chromium_pss_MB
for run in $(seq "$RUNS"); do
  # The client.
  from=$(wc -l < "$WORK/portal.log")
  start=$(now_us)
  MORVANE_NONINTERACTIVE=1 "$WORK/client/morvane" > "$WORK/client.log" 2>&1 &
  pid=$!
  end=$(load_end_after "$from") || { echo "client: no load end" >&2; exit 1; }
  c_ms=$(( (end - start) / 1000 ))
  sleep 1
  c_pss=$(tree_pss_kb "$pid")
  stop_tree "$pid"

  # MiniBrowser, timed with --exit-after-load.
  from=$(wc -l < "$WORK/portal.log")
  start=$(now_us)
  "$MINIBROWSER" --exit-after-load "$LOGIN_URL" > /dev/null 2>&1 &
  pid=$!
  end=$(load_end_after "$from") || { echo "MiniBrowser: no load end" >&2; exit 1; }
  m_ms=$(( (end - start) / 1000 ))
  wait "$pid" 2>/dev/null || true
  # ... and its memory with the page shown.
  from=$(wc -l < "$WORK/portal.log")
  "$MINIBROWSER" "$LOGIN_URL" > /dev/null 2>&1 &
  pid=$!
  load_end_after "$from" > /dev/null || { echo "MiniBrowser: no load end" >&2; exit 1; }
  sleep 1
  m_pss=$(tree_pss_kb "$pid")
  stop_tree "$pid"

  # Chromium's app mode, a fresh profile each time.
  from=$(wc -l < "$WORK/portal.log")
  rm -rf "$WORK/chromium-profile"
  start=$(now_us)
  "$CHROMIUM" --user-data-dir="$WORK/chromium-profile" "${CHROMIUM_ARGS[@]}" --app="$LOGIN_URL" > /dev/null 2>&1 &
  pid=$!
  end=$(load_end_after "$from") || { echo "chromium: no load end" >&2; exit 1; }
  g_ms=$(( (end - start) / 1000 ))
  sleep 1
  g_pss=$(tree_pss_kb "$pid")
  stop_tree "$pid"

  C_MS+=("$c_ms"); C_PSS+=("$c_pss"); M_MS+=("$m_ms"); M_PSS+=("$m_pss"); G_MS+=("$g_ms"); G_PSS+=("$g_pss")
  printf '%-4s %10s %14.1f %15s %18.1f %12s %15.1f\n' "$run" "$c_ms" "$(echo "$c_pss/1024" | bc -l)" "$m_ms" \
    "$(echo "$m_pss/1024" | bc -l)" "$g_ms" "$(echo "$g_pss/1024" | bc -l)"
done

cm=$(printf '%s\n' "${C_MS[@]}" | median)
cp=$(printf '%s\n' "${C_PSS[@]}" | median)
mm=$(printf '%s\n' "${M_MS[@]}" | median)
mp=$(printf '%s\n' "${M_PSS[@]}" | median)
gm=$(printf '%s\n' "${G_MS[@]}" | median)
gp=$(printf '%s\n' "${G_PSS[@]}" | median)
echo "median: client start → login load end ${cm} ms, MiniBrowser ${mm} ms, ratio $(echo "scale=2; $cm/$mm" | bc -l) (goal ≤ 0.8)"
echo "median: chromium --app ${gm} ms, ratio client / chromium $(echo "scale=2; $cm/$gm" | bc -l) (goal ≤ 0.8)"
echo "median: client tree PSS $(echo "scale=1; $cp/1024" | bc -l) MB (goal ≤ 110 MB), MiniBrowser $(echo "scale=1; $mp/1024" | bc -l) MB, chromium $(echo "scale=1; $gp/1024" | bc -l) MB"
