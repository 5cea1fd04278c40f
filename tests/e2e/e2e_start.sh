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

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
  done
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/headless.sh"
start_display "$out" 1920x1080x24
start_server "$server_bin" "$out"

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
