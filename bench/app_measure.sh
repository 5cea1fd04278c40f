#!/usr/bin/env bash
# Measured runs of the whole program (release build) against the local game server under Xvfb:
# the loading time on a first launch (every skin picture downloaded) and on the next (pictures
# from the cache), the CPU share idle at the menu (bare, and under the day's activity panel
# while the rating prompt waits for it), resident memory at the menu before and after the window
# was 3840 × 2160 for a while, CPU share and resident memory during a game and with the end panel
# over the finished game, in the software renderer, and once the same with the default renderer
# (and which it picked) and with the accelerated one; beside them the windowed frame benchmark's
# ratios to its anchor.
# Usage: bench/app_measure.sh [build dir, default build/release]
#
# Each figure is taken only where it claims to be: the program logs which screen is on top when
# it saves a screenshot (SIGUSR1, setting screenshot_dir), and the script looks before and after
# each measured stretch. What covers the menu (the day's activity, an alert) is closed first. A
# stretch that did not stay where it should ends the script with a message and status 1.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
game="$build/screens/coiltrek"
server_bin="$build/tools/gameserver/coiltrek-gameserver"
frame_bench="$build/bench/window_frame_bench"
work=$(mktemp -d -t coiltrek-measure.XXXXXX)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; wait "${pids[$i]}" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
log=/dev/null
fail() {
  echo "FAIL: $*" >&2
  echo "--- last lines of the game's log" >&2
  tail -n 20 "$log" >&2 2>/dev/null
  exit 1
}
for p in "$game" "$server_bin"; do [ -x "$p" ] || fail "$p is not built (cmake --build $build)"; done
for t in Xvfb xdotool; do command -v "$t" >/dev/null || fail "$t is missing (scripts/install-deps installs it)"; done

source "$root/tests/e2e/headless.sh"
# The screen holds the 3840 × 2160 window: the game keeps its window within the displays.
start_display "$work" 3840x2160x24
start_server "$server_bin" "$work"
export COILTREK_BASE_URL="http://127.0.0.1:$port/" COILTREK_SOFTWARE_RENDERER=1 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU share of one core (a number) used by process $1 over $2 seconds.
cpu_share() {
  local a b
  a=$(cpu_ticks "$1")
  sleep "$2"
  b=$(cpu_ticks "$1")
  awk -v d=$((b - a)) -v t="$ticks" -v s="$2" 'BEGIN { printf "%.1f", 100 * d / t / s }'
}
rss_mb() { awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }

# run <home>: launches and waits for the loading to end; sets $loading and leaves the game
# running as $app, its window $window.
run() {
  local home=$1
  export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
  export COILTREK_SCREENSHOT_DIR="$home/shots"
  launches=$((launches + 1))
  log="$home/game-$launches.log"
  shots=0
  rm -rf "$home/shots"
  "$game" >"$log" 2>&1 &
  app=$!
  pids+=($app)
  for _ in $(seq 400); do grep -q "load: configuration" "$log" && break; sleep 0.05; done
  grep -q "load: configuration" "$log" || fail "launch $launches: the loading did not end within 20 s"
  loading=$(sed -n 's/.*load: configuration, \([0-9]*\) pictures and the account in \([0-9]*\) ms.*/\2 ms (\1 pictures)/p' "$log")
  window=""
  for _ in $(seq 100); do
    window=$(xdotool search --pid "$app" --name '^coiltrek' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || fail "launch $launches: no game window"
}
quit() { kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; }

# Asks for a screenshot and sets $top to the screen on top, as the program describes it
# ("StartViewController", "StartViewController+ActivityView", "GameViewController", ...).
top=""
look() {
  shots=$((shots + 1))
  kill -USR1 "$app" 2>/dev/null || fail "the game is gone"
  for _ in $(seq 100); do
    if grep -q "app: screenshot $shots " "$log"; then
      top=$(sed -n "s/.*app: screenshot $shots \(.*\)$/\1/p" "$log" | head -n1)
      return 0
    fi
    sleep 0.05
  done
  fail "the game saved no screenshot within 5 s"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
in_game() { [[ "$top" == GameViewController* && "$top" != *GameEndView* ]]; }

# Brings the bare menu up: closes the panels (the day's activity, settings) with Escape and
# the alerts by their buttons, on the design's 1136 × 640 canvas the window shows at 1:1.
menu_up() {
  local end=$((SECONDS + 20)) bare=0
  while :; do
    look
    # The day's activity comes up once its reply is in: the menu counts as bare when it stays so.
    if [ "$top" = "StartViewController" ]; then
      [ $bare -eq 1 ] && return 0
      bare=1
      sleep 1.5
      continue
    fi
    bare=0
    [ $SECONDS -ge $end ] && fail "the menu stayed covered: $top on top"
    case "$top" in
      StartViewController+*ConfirmView*)
        # its box is fixed: the right-hand (deny) button, or the single one in the middle
        click 652 383
        sleep 0.4
        look
        [[ "$top" == *ConfirmView* ]] && click 568 383
        ;;
      StartViewController+*AlertView*)
        # A toolkit alert is centred and as tall as its message: down its right half until a
        # button takes the click (the box swallows the others).
        for y in $(seq 342 20 560); do
          click 643 "$y"
          sleep 0.3
          look
          [[ "$top" == *AlertView* ]] || break
        done
        ;;
      StartViewController+*) xdotool key --window "$window" Escape ;;
      GameViewController*) xdotool key --window "$window" Escape ;;  # a game left running
      *) ;;                                                          # still loading
    esac
    sleep 0.4
  done
}

# Starts a game from the menu and waits until it shows.
game_up() {
  click 408 350
  local end=$((SECONDS + 10))
  while :; do
    look
    in_game && return 0
    [ "$top" = "HelpViewController" ] && fail "the guide opened instead of a game (its preference was not read)"
    [ $SECONDS -ge $end ] && fail "no game after the menu's start button: $top on top"
    sleep 0.3
  done
}

# Makes the window $1 × $2 (as the X server has it), then gives the game a second to draw at
# that size. (No screenshot here: saving a large one would weigh on the figures that follow.)
resize_to() {
  xdotool windowsize "$window" "$1" "$2"
  local end=$((SECONDS + 10))
  until xdotool getwindowgeometry "$window" 2>/dev/null | grep -q "Geometry: $1x$2"; do
    [ $SECONDS -ge $end ] && fail "the window did not become $1 × $2"
    sleep 0.2
  done
  sleep 1
}

# A large window and back: the window 3840 × 2160 for 3 s, then 1136 × 640 again; sets $after_cpu
# (the CPU share over the 10 s after it came back) and $after_rss (resident memory then).
large_window_and_back() {
  resize_to 3840 2160
  sleep 3
  resize_to 1136 640
  after_cpu=$(cpu_share "$app" 10)
  after_rss=$(rss_mb "$app")
}

idle_all=()
game_all=()
rss_all=()
end_all=()
menu_rss_all=()
end_rss_all=()
launches=0
# measure <run>: two launches on a fresh home (loading times), idle at the menu, then a game.
measure() {
  local i=$1
  home="$work/home-$i"
  mkdir -p "$home/config/coiltrek"
  echo '{"HELP_HAVE_SEEN_KEY": true}' >"$home/config/coiltrek/preferences.json"
  run "$home"
  echo "first launch $i: loading $loading"
  quit
  run "$home"
  echo "next launch $i: loading $loading"
  menu_up
  sleep 3
  idle=$(cpu_share "$app" 10)
  idle_rss=$(rss_mb "$app")
  look
  [ "$top" = "StartViewController" ] || fail "run $i: $top came up over the menu while it was measured idle"
  echo "  idle at the menu: $idle % of one core, $idle_rss MB"
  idle_all+=("$idle")
  large_window_and_back
  look
  [ "$top" = "StartViewController" ] || fail "run $i: $top came up over the menu while the window was large"
  echo "  at the menu after 3840 × 2160 and back: resident $after_rss MB (fresh $idle_rss MB), $after_cpu % of one core over the 10 s after"
  menu_rss_all+=("$idle_rss→$after_rss")

  # A game, measured in stretches of 5 s while the snake circles, until 10 s lie inside games;
  # a stretch in which the game ended is not counted.
  measured=0 used=0 games=0 rss=0 steering=""
  top=StartViewController
  while [ $measured -lt 10 ]; do
    if ! in_game; then
      [ -n "$steering" ] && { kill "$steering" 2>/dev/null; wait "$steering" 2>/dev/null; xdotool mouseup 1; }
      games=$((games + 1))
      [ $games -gt 6 ] && fail "run $i: six games ended before 10 s of them were measured"
      [ $games -gt 1 ] && menu_up
      game_up
      steer_circle 120 &  # the snake circles and lives
      steering=$!
      sleep 1
    fi
    a=$(cpu_ticks "$app")
    sleep 5
    b=$(cpu_ticks "$app")
    now_rss=$(rss_mb "$app")
    look
    if in_game; then
      measured=$((measured + 5))
      used=$((used + b - a))
      [ "$now_rss" -gt "$rss" ] && rss=$now_rss
    else
      echo "  a game ended within a measured stretch ($top): not counted"
    fi
  done
  kill "$steering" 2>/dev/null; wait "$steering" 2>/dev/null; xdotool mouseup 1
  share=$(awk -v d=$used -v t="$ticks" -v s=$measured 'BEGIN { printf "%.1f", 100 * d / t / s }')
  echo "  during a game: $share % of one core over $measured s in $games game(s), resident up to $rss MB"
  game_all+=("$share")
  rss_all+=("$rss")

  # The end panel: the knob held at the ring's left edge steers the snake west until it dies (at
  # the border at the latest: 4096 units at 300 a second); then 10 s with the panel up.
  look
  if in_game; then
    steer_hold -50
    local end=$((SECONDS + 40))
    while :; do
      sleep 1
      look
      [[ "$top" == *GameEndView* ]] && break
      in_game || fail "run $i: the game left without its end panel: $top on top"
      [ $SECONDS -ge $end ] && fail "run $i: the game did not end within 40 s of steering west"
    done
    xdotool mouseup 1
  fi
  [[ "$top" == *GameEndView* ]] || fail "run $i: no end panel: $top on top"
  sleep 1  # past its pop-in
  end_share=$(cpu_share "$app" 10)
  end_rss=$(rss_mb "$app")
  look
  [[ "$top" == *GameEndView* ]] || fail "run $i: the end panel went while it was measured ($top on top)"
  echo "  end panel over the finished game: $end_share % of one core over 10 s, resident $end_rss MB"
  end_all+=("$end_share")
  large_window_and_back
  look
  [[ "$top" == *GameEndView* ]] || fail "run $i: the end panel went while the window was large ($top on top)"
  echo "  end panel after 3840 × 2160 and back: resident $after_rss MB (before $end_rss MB), $after_cpu % of one core over the 10 s after"
  end_rss_all+=("$end_rss→$after_rss")
  quit
}
# covered <run>: idle at the menu while the day's activity panel lies over it and the rating
# prompt is due (five uses stored), so the prompt waits for the panel to close.
covered_all=()
covered() {
  local i=$1
  home="$work/covered-$i"
  mkdir -p "$home/config/coiltrek"
  echo '{"HELP_HAVE_SEEN_KEY": true, "RATING_PROMPT_USES": 5}' >"$home/config/coiltrek/preferences.json"
  run "$home"
  local end=$((SECONDS + 20))
  while look && [ "$top" != "StartViewController+ActivityView" ]; do
    [ $SECONDS -ge $end ] && fail "covered run $i: no activity panel over the menu, $top on top"
    sleep 0.4
  done
  sleep 3
  idle=$(cpu_share "$app" 10)
  look
  [ "$top" = "StartViewController+ActivityView" ] || fail "covered run $i: $top on top after the measured stretch"
  echo "  idle under the day's activity (rating prompt due) $i: $idle % of one core"
  covered_all+=("$idle")
  quit
}
for i in 1 2 3; do measure "$i"; done
for i in 1 2 3; do covered "$i"; done
# Beside them, once each: the default renderer (the setting not given: the game picks one for the
# machine, and says which), and the accelerated one asked for, which under Xvfb has no GPU
# behind it (Mesa's llvmpipe draws with the processor).
unset COILTREK_SOFTWARE_RENDERER
measure default
picked=$(sed -n 's/.*ui: renderer \(.*\)$/\1/p' "$log" | head -n1)
default="${picked:-not logged}: idle ${idle_all[3]} %, game ${game_all[3]} %, end panel ${end_all[3]} %, resident ${rss_all[3]} MB"
export COILTREK_SOFTWARE_RENDERER=0
measure accelerated
picked=$(sed -n 's/.*ui: renderer \(.*\)$/\1/p' "$log" | head -n1)
accelerated="${picked:-not logged}: idle ${idle_all[4]} %, game ${game_all[4]} %, end panel ${end_all[4]} %, resident ${rss_all[4]} MB"
export COILTREK_SOFTWARE_RENDERER=1

# The windowed frame benchmark, on the same display: the game screen's frame against a bare SDL
# program drawing the same sprites.
if [ -x "$frame_bench" ]; then
  "$frame_bench" >"$work/frame_bench.out" 2>&1
  ratio=$(sed -n 's/.*window frame ratio: *\([0-9.]*\).*/\1/p' "$work/frame_bench.out" | tail -n1)
  [ -n "$ratio" ] || fail "$frame_bench printed no 'window frame ratio:' line"
  end_ratio=$(sed -n 's/.*end panel ratio: *\([0-9.]*\).*/\1/p' "$work/frame_bench.out" | tail -n1)
  [ -n "$end_ratio" ] || fail "$frame_bench printed no 'end panel ratio:' line"
  ratio="game $ratio×, end panel $end_ratio× its bare SDL anchor (goal 1.3× each)"
else
  ratio="not built ($frame_bench)"
fi

echo "summary (software renderer, 1136 × 640 window under Xvfb, three runs):"
echo "  idle at the menu: ${idle_all[*]:0:3} % of one core (goal 1 %)"
echo "  idle under the day's activity: ${covered_all[*]} % of one core (goal 1 %)"
echo "  during a game:    ${game_all[*]:0:3} % of one core (goal 15 %), resident ${rss_all[*]:0:3} MB"
echo "  end panel:        ${end_all[*]:0:3} % of one core (goal: no more than the game's, run by run)"
echo "  3840 × 2160 and back, resident MB before→after (goal: within 20 %): menu ${menu_rss_all[*]:0:3}; end panel ${end_rss_all[*]:0:3}"
echo "  default renderer: $default"
echo "  accelerated asked for: $accelerated"
echo "  windowed frame:   $ratio"
