#!/usr/bin/env bash
# Makes the README's screenshots again: the launcher with the login page, its
# caption menu open, the game window, and the game caption's buttons close up
# (muted, after Ctrl+M), from the real client on the demo portal under Xvfb.
#
#   scripts/readme-screenshots.sh [DIST]      (default build/dist; writes docs/*.png)
#
# Needs xvfb-run, xdotool, xwininfo and ImageMagick (scripts/setup.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
DIST="${1:-build/dist}"
OUT=docs
if [ -z "${MORVANE_IN_XVFB:-}" ]; then
  MORVANE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$DIST"
fi
WORK=$(mktemp -d /tmp/morvane-shots-XXXXXX)
trap 'stop_portal; [ -n "${CLIENT_PID:-}" ] && kill "$CLIENT_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
. scripts/client-session.sh
prepare_client
start_portal
mkdir -p "$OUT"

MORVANE_NONINTERACTIVE=1 "$WORK/client/morvane" > "$WORK/client.log" 2>&1 &
CLIENT_PID=$!
launcher=$(wait_window "$CLIENT_PID" "Morvane") || { echo "no launcher" >&2; exit 1; }
wait_log "login-load-end" 30 || { echo "the login page did not load" >&2; exit 1; }
sleep 1.5  # let the page paint
read -r x y w h < <(geometry "$launcher")
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT/launcher.png"

# The caption menu (cef/basic.xml: the button left of minimise), then closed again.
xdotool mousemove $((x + 1000 - 6 - 30 - 4 - 30 - 4 - 15)) $((y + 20)) click 1
sleep 0.6
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT/launcher-menu.png"
xdotool click 1
sleep 0.3

# "进入游戏" in the login page (fixed layout of the demo portal's 560x460 page).
login=$(wait_window "$CLIENT_PID" "*") || true
xdotool mousemove $((x + 415 + 280)) $((y + 135 + 290)) click 1
game=$(wait_window "$CLIENT_PID" "Morvane-*" 20) || { echo "no game window" >&2; exit 1; }
wait_log "game-loaded" 30 || { echo "the game page did not load" >&2; exit 1; }
sleep 1.5
read -r x y w h < <(geometry "$game")
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT/game.png"

# The caption's right end after Ctrl+M: screenshot, muted sound, window buttons.
xdotool key ctrl+m
sleep 3.5  # the toast goes
import -window root -crop "300x36+$((x + w - 300))+${y}" +repage "$OUT/game-caption.png"
xdotool key ctrl+m
echo "wrote $OUT/launcher.png, $OUT/launcher-menu.png, $OUT/game.png and $OUT/game-caption.png"
