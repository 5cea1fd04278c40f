#!/usr/bin/env bash
# Measured runs of the whole program (release build) against the local game server under Xvfb:
# the loading time on a first launch (every skin picture downloaded) and on the next (pictures
# from the cache), the CPU share idle at the menu, and CPU share and resident memory during a
# game in the software renderer. Usage: bench/app_measure.sh [build dir, default build/release]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game="$build/screens/coiltrek"
server_bin="$build/tools/gameserver/coiltrek-gameserver"
work=$(mktemp -d -t coiltrek-measure.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; wait "${pids[$i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
"$server_bin" --port 0 --data "$work/server" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on \([0-9][0-9]*\).*/\1/p' "$work/server.log" | head -n1)
  [ -n "${port:-}" ] && break
  sleep 0.05
done
export COILTREK_BASE_URL="http://127.0.0.1:$port/" COILTREK_SOFTWARE_RENDERER=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU share of one core used by process $1 over $2 seconds.
cpu_share() {
  local a b
  a=$(cpu_ticks "$1")
  sleep "$2"
  b=$(cpu_ticks "$1")
  awk -v d=$((b - a)) -v t="$ticks" -v s="$2" 'BEGIN { printf "%.1f %%", 100 * d / t / s }'
}
rss_mb() { awk '/VmRSS/ { printf "%.0f MB", $2 / 1024 }' "/proc/$1/status"; }

# run <home>: launches and waits for the loading to end; sets $loading and leaves the game running as $app.
run() {
  local home=$1
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  "$game" >"$home/game.log" 2>&1 &
  app=$!
  pids+=($app)
  for _ in $(seq 200); do grep -q "load: configuration" "$home/game.log" && break; sleep 0.05; done
  loading=$(sed -n 's/.*load: configuration, \([0-9]*\) pictures and the account in \([0-9]*\) ms.*/\2 ms (\1 pictures)/p' "$home/game.log")
}

for i in 1 2 3; do
  home="$work/home-$i"
  mkdir -p "$home/config/coiltrek"
  echo '{"HELP_HAVE_SEEN_KEY": true}' >"$home/config/coiltrek/preferences.json"
  run "$home"
  echo "first launch $i: loading $loading"
  kill "$app"; wait "$app" 2>/dev/null
  run "$home"
  echo "next launch $i: loading $loading"
  sleep 3
  echo "  idle at the menu: $(cpu_share "$app" 10) of one core, $(rss_mb "$app")"
  window=$(xdotool search --pid "$app" 2>/dev/null | head -n1)
  [ -n "$window" ] || window=$(xdotool search --name '^coiltrek' | head -n1)
  xdotool mousemove --window "$window" 408 350 click 1
  sleep 2
  # keep the snake turning so it lives a while
  xdotool mousemove --window "$window" 110 540 mousedown 1 mousemove --window "$window" 110 480
  echo "  during a game: $(cpu_share "$app" 10) of one core, $(rss_mb "$app")"
  xdotool mouseup 1
  kill "$app"; wait "$app" 2>/dev/null
done
