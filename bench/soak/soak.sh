#!/usr/bin/env bash
# Plays the demo game for N minutes in the real client and prints, every
# minute, the memory (RSS and PSS, MiB) of the client's process and of the
# game's web process. The game page plays by itself (demo portal --autoplay):
# the bowl moves, the page clicks, and it asks for a toast every 3 s.
#
#   bench/soak/soak.sh [MINUTES] [DIST]     (default 30, build/dist)
#
# Goal: after the first 5 minutes neither process grows by more than 10 %.
set -euo pipefail
cd "$(dirname "$0")/../.."
MINUTES="${1:-30}"
DIST="${2:-build/dist}"
if [ -z "${MORVANE_IN_XVFB:-}" ]; then
  MORVANE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -noreset" "$0" "$MINUTES" "$DIST"
fi
WORK=$(mktemp -d /tmp/morvane-soak-XXXXXX)
trap 'stop_portal; [ -n "${CLIENT_PID:-}" ] && { kill "$CLIENT_PID" 2>/dev/null; wait "$CLIENT_PID" 2>/dev/null; }; rm -rf "$WORK"' EXIT
. scripts/client-session.sh
prepare_client
PORTAL_ARGS=--autoplay start_portal

MORVANE_NONINTERACTIVE=1 "$WORK/client/morvane" > "$WORK/client.log" 2>&1 &
CLIENT_PID=$!
launcher=$(wait_window "$CLIENT_PID" "Morvane") || { echo "no launcher" >&2; exit 1; }
wait_log "login-load-end" 30 || { echo "the login page did not load" >&2; exit 1; }
sleep 1
read -r x y w h < <(geometry "$launcher")
# "进入游戏" in the login page (fixed layout of the demo portal's page).
xdotool mousemove $((x + 415 + 280)) $((y + 135 + 290)) click 1
wait_window "$CLIENT_PID" "Morvane-*" 20 >/dev/null || { echo "no game window" >&2; exit 1; }
wait_log "game-loaded" 30 || { echo "the game page did not load" >&2; exit 1; }

# kB of a process: "RSS PSS" from /proc (PSS counts shared pages by share).
mem() {
  awk '/^Rss:/{r=$2} /^Pss:/{p=$2} END{printf "%d %d\n", r, p}' "/proc/$1/smaps_rollup" 2>/dev/null || echo "0 0"
}
# The newest web process among the client's descendants: the game's.
game_web_process() {
  local newest=""
  for pid in $(pgrep -f WebKitWebProcess); do
    local p=$pid
    while [ "$p" -gt 1 ]; do
      [ "$p" = "$CLIENT_PID" ] && { newest=$pid; break; }
      p=$(awk '{print $4}' "/proc/$p/stat" 2>/dev/null || echo 1)
    done
  done
  echo "$newest"
}

printf "%6s %10s %10s %10s %10s\n" minute client_rss client_pss web_rss web_pss
for minute in $(seq 0 "$MINUTES"); do
  [ "$minute" -gt 0 ] && sleep 60
  kill -0 "$CLIENT_PID" 2>/dev/null || { echo "the client ended" >&2; exit 1; }
  web=$(game_web_process)
  read -r crss cpss < <(mem "$CLIENT_PID")
  read -r wrss wpss < <(mem "${web:-0}")
  printf "%6d %10.1f %10.1f %10.1f %10.1f\n" "$minute" "$(bc <<< "scale=1;$crss/1024")" "$(bc <<< "scale=1;$cpss/1024")" \
    "$(bc <<< "scale=1;$wrss/1024")" "$(bc <<< "scale=1;$wpss/1024")"
done
