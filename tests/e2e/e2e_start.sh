# Sourced by the end-to-end scripts: their arguments, a failure that shows the game's log, a
# virtual display of their own and the local game server on a free port, stopped on exit.
# Usage (from a script): source e2e_start.sh <coiltrek> <coiltrek-gameserver> <artefacts>
set -uo pipefail
game=$1
server_bin=$2
out=$3
rm -rf "$out"
mkdir -p "$out/home" "$out/shots"
log="$out/game-1.log"
fail() {
  echo "FAIL: $*" >&2
  echo "--- last lines of the game's log" >&2
  tail -n 40 "$log" >&2 2>/dev/null
  exit 1
}

# A pause that starts no process: the scripts poll many times a second for a minute or two,
# and a sleep(1) each time cost a few seconds of processor time per run. The read waits on a
# pipe nobody writes to, so it returns when its time is up.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" || :; }

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
  done
}
trap cleanup EXIT

# --- a display of our own
exec 5>"$out/display"
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$out/display" ] && break
  pause 0.05
done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$out/display")"

# --- the local game server on a free port
"$server_bin" --port 0 --data "$out/server" >"$out/server.log" 2>&1 &
pids+=($!)
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on \([0-9][0-9]*\).*/\1/p' "$out/server.log" | head -n1)
  [ -n "$port" ] && break
  pause 0.05
done
[ -n "$port" ] || fail "the game server did not start"

export XDG_CONFIG_HOME="$out/home/config" XDG_DATA_HOME="$out/home/data" XDG_CACHE_HOME="$out/home/cache"
export COILTREK_BASE_URL="http://127.0.0.1:$port/" COILTREK_SCREENSHOT_DIR="$out/shots"

# Starts the game in the background ($app) with a log of its own ($log), and finds its window.
app=""
window=""
launches=0
start_game() {
  launches=$((launches + 1))
  log="$out/game-$launches.log"
  : >"$log"
  "$game" >>"$log" 2>&1 &
  app=$!
  pids+=($app)
  window=""
  for _ in $(seq 400); do
    window=$(xdotool search --name '^coiltrek' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    pause 0.05
  done
  [ -n "$window" ] || fail "no game window"
}
