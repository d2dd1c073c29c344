# Shared by the screenshot, start-up and benchmark scripts (sourced, not
# run): a client in a directory of its own with its own config.ini, the demo
# portal on free loopback ports, window look-ups by title among the client's
# windows, and stopping a client with all its processes. Needs DIST (the
# runnable tree) and WORK (a scratch directory).

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Lays out $WORK/client (executable copied, resources and engine folder linked)
# and writes its config.ini pointing at three free loopback ports. A config.ini
# of the player's own (XDG_CONFIG_HOME) would be read over it: an empty one
# of the session's stands in.
prepare_client() {
  export XDG_CONFIG_HOME="$WORK/xdg-config"
  PORTAL_HOST="127.0.0.1:$(free_port)"
  PAY_HOST="127.0.0.1:$(free_port)"
  GAME_HOST="127.0.0.1:$(free_port)"
  mkdir -p "$WORK/client"
  cp "$DIST/morvane" "$WORK/client/morvane"
  ln -sfn "$(cd "$DIST" && pwd)/resources" "$WORK/client/resources"
  ln -sfn "$(cd "$DIST" && pwd)/cef" "$WORK/client/cef"
  [ -e "$DIST/plugins" ] && ln -sfn "$(cd "$DIST" && pwd)/plugins" "$WORK/client/plugins"
  cat > "$WORK/client/config.ini" <<INI
[mrvn]
uid=10001
filename=demo
[client]
portal_host=$PORTAL_HOST
pay_host=$PAY_HOST
game_host=$GAME_HOST
title_code_page=GBK
INI
}

# Starts the portal; every request line gets a timestamp (ns) in $WORK/portal.log.
start_portal() {
  : > "$WORK/portal.log"
  # The portal is the background job itself (its output goes through a process
  # substitution), so its own PID is what stop_portal ends.
  "$DIST/morvane-demo-portal" --config "$WORK/client/config.ini" --log ${PORTAL_ARGS:-} \
    > >(while IFS= read -r line; do printf '%s %s\n' "${EPOCHREALTIME/./}" "$line"; done >> "$WORK/portal.log") 2>&1 &
  PORTAL_PID=$!
  for _ in $(seq 50); do grep -q "demo portal" "$WORK/portal.log" && return 0; sleep 0.1; done
  echo "the demo portal did not start" >&2
  return 1
}

stop_portal() {
  kill "$PORTAL_PID" 2>/dev/null || true
  wait "$PORTAL_PID" 2>/dev/null || true
}

# wait_log PATTERN [SECONDS]: waits for a portal log line containing PATTERN.
wait_log() {
  local pattern="$1" tries=$(( ${2:-30} * 10 ))
  for _ in $(seq "$tries"); do grep -q -- "$pattern" "$WORK/portal.log" && return 0; sleep 0.1; done
  return 1
}

# find_window PID TITLE: the id of a viewable window of PID whose title is TITLE
# (or starts with it when TITLE ends in '*').
find_window() {
  local pid="$1" want="$2" id name
  for id in $(xdotool search --pid "$pid" --name . 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || continue
    if [[ "$want" == *'*' ]]; then [[ "$name" == "${want%\*}"* ]] && { echo "$id"; return 0; }
    else [[ "$name" == "$want" ]] && { echo "$id"; return 0; }; fi
  done
  return 1
}

wait_window() {
  local pid="$1" want="$2" tries=$(( ${3:-20} * 10 )) id
  for _ in $(seq "$tries"); do id=$(find_window "$pid" "$want") && { echo "$id"; return 0; }; sleep 0.1; done
  return 1
}

# geometry ID: prints "X Y W H".
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# All descendants of a process, and the process itself.
tree_pids() {
  local root="$1" pids=("$1") i=0
  while [ $i -lt ${#pids[@]} ]; do
    for stat in /proc/[0-9]*/stat; do
      local fields
      fields=$(sed 's/.*) //' "$stat" 2>/dev/null) || continue
      set -- $fields
      [ "${2:-}" = "${pids[$i]}" ] && pids+=("$(basename "$(dirname "$stat")")")
    done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}

# stop_tree PID: ends PID and all its descendants (TERM, then KILL what is left).
stop_tree() {
  local pids
  pids=$(tree_pids "$1")
  kill $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  sleep 0.3
  kill -9 $pids 2>/dev/null || true
}
