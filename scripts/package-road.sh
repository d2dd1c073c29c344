#!/usr/bin/env bash
# The player's road through the installed package, run by package-check.sh as
# an unprivileged user under Xvfb, with the player's default XDG folders:
#
#   package-road.sh OUT_DIR
#
# 1. /usr/bin/morvane with the player's own config.ini (the demo portal on free
#    loopback ports; the identifiers come from the shipped file): launcher,
#    login page, game, back, quit with exit code 0.
# 2. The demo desktop entry's Exec line: the launcher and the login page on
#    the demo portal it starts, a screenshot, quit; the portal must be gone.
# Writes logs and screenshots to OUT_DIR; exits non-zero on the first fault.
set -euo pipefail
WORK="$1"
mkdir -p "$WORK"
. "$(dirname "$0")/client-session.sh"
export MORVANE_NONINTERACTIVE=1
fail() { echo "package road: $*" >&2; exit 1; }
CLIENT_PID=
PORTAL_PID=
cleanup() {
  [ -n "$CLIENT_PID" ] && kill "$CLIENT_PID" 2>/dev/null
  [ -n "$PORTAL_PID" ] && stop_portal
  return 0
}
trap cleanup EXIT

config_dir="${XDG_CONFIG_HOME:-$HOME/.config}/morvane"
mkdir -p "$config_dir"
PORTAL_HOST="127.0.0.1:$(free_port)"
PAY_HOST="127.0.0.1:$(free_port)"
GAME_HOST="127.0.0.1:$(free_port)"
cat > "$config_dir/config.ini" <<INI
; The player's own hosts; uid and filename stay the shipped file's.
[client]
portal_host=$PORTAL_HOST
pay_host=$PAY_HOST
game_host=$GAME_HOST
INI

# 1. The client from /usr/bin against a portal of the test's own. The portal
#    reads the settings as the client does (shipped file, then the player's).
: > "$WORK/portal.log"
/usr/bin/morvane-demo-portal --log \
  > >(while IFS= read -r line; do printf '%s %s\n' "${EPOCHREALTIME/./}" "$line"; done >> "$WORK/portal.log") 2>&1 &
PORTAL_PID=$!
wait_log "demo portal" 5 || fail "the demo portal did not start: $(cat "$WORK/portal.log")"
grep -q "http://$PORTAL_HOST/" "$WORK/portal.log" || fail "the demo portal did not read the player's config.ini"

/usr/bin/morvane > "$WORK/client.log" 2>&1 &
CLIENT_PID=$!
launcher=$(wait_window "$CLIENT_PID" "Morvane" 30) || fail "no launcher; the client said: $(cat "$WORK/client.log")"
wait_log "login-load-end" 30 || fail "the login page did not load"
grep -q "portal /game/s/wdAccess/?name=mrvn&uid=10001&suid=demo" "$WORK/portal.log" ||
  fail "the login request lacks the shipped identifiers"
# The desktop matches the windows to the menu entry by their X class.
want_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/org.morvane.Morvane.desktop)
class=$(xprop -id "$launcher" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)".*/\1/p')
[ "$class" = "$want_class" ] || fail "the launcher's X class is \"$class\", the desktop entry says \"$want_class\""
sleep 1
read -r x y w h < <(geometry "$launcher")
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$WORK/launcher.png"
# "进入游戏" in the demo portal's login page (560x460 at 415,135 in the launcher).
xdotool mousemove $((x + 415 + 280)) $((y + 135 + 290)) click 1
game=$(wait_window "$CLIENT_PID" "Morvane-*" 20) || fail "no game window"
wait_log "game-loaded" 30 || fail "the game page did not load"
sleep 1
import -window root "$WORK/game.png"
read -r x y w h < <(geometry "$game")
logins=$(grep -c "portal /game/s/wdAccess/" "$WORK/portal.log")
xdotool mousemove $((x + w - 4 - 15)) $((y + 18)) click 1   # the game window's close button
launcher=$(wait_window "$CLIENT_PID" "Morvane" 15) || fail "the launcher did not come back"
for _ in $(seq 100); do
  [ "$(grep -c "portal /game/s/wdAccess/" "$WORK/portal.log")" -gt "$logins" ] && break
  sleep 0.1
done
[ "$(grep -c "portal /game/s/wdAccess/" "$WORK/portal.log")" -gt "$logins" ] || fail "the login page was not reloaded"
find_window "$CLIENT_PID" "Morvane-*" >/dev/null && fail "the game window stayed"
read -r x y w h < <(geometry "$launcher")
xdotool mousemove $((x + 1000 - 6 - 15)) $((y + 20)) click 1   # the launcher's close button
code=0
timeout 20 tail --pid="$CLIENT_PID" -f /dev/null || fail "the client did not end after the launcher closed"
wait "$CLIENT_PID" || code=$?
CLIENT_PID=
[ "$code" -eq 0 ] || fail "the client ended with exit code $code"
stop_portal
PORTAL_PID=
echo "package road: /usr/bin/morvane walked launcher, login, game, back, quit (exit code 0)"

# 2. The demo entry's Exec line, as the desktop runs it.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.morvane.Morvane.Demo.desktop)
$exec_line > "$WORK/demo.log" 2>&1 &
CLIENT_PID=$!
for _ in $(seq 100); do
  portal=$(pgrep -P "$CLIENT_PID" -x morvane-demo-po || true)
  client=$(pgrep -P "$CLIENT_PID" -x morvane || true)
  [ -n "$portal" ] && [ -n "$client" ] && break
  sleep 0.1
done
[ -n "$portal" ] && [ -n "$client" ] || fail "the demo entry did not start the portal and the client: $(cat "$WORK/demo.log")"
launcher=$(wait_window "$client" "Morvane" 30) || fail "no launcher from the demo entry"
wait_window "$client" "墨梵 - 登录" 30 >/dev/null || fail "no login page from the demo entry"
sleep 1.5
import -window root "$WORK/demo-entry.png"
read -r x y w h < <(geometry "$launcher")
xdotool mousemove $((x + 1000 - 6 - 15)) $((y + 20)) click 1
code=0
timeout 20 tail --pid="$CLIENT_PID" -f /dev/null || fail "the demo entry did not end after the launcher closed"
wait "$CLIENT_PID" || code=$?
CLIENT_PID=
[ "$code" -eq 0 ] || fail "the demo entry ended with exit code $code"
# Running, not merely a zombie nobody has reaped yet.
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
for _ in $(seq 50); do alive "$portal" || break; sleep 0.1; done
alive "$portal" && fail "the demo portal outlived the client"
echo "package road: the demo entry started the portal and the client, and stopped the portal with it"
