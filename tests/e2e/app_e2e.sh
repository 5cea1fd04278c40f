#!/usr/bin/env bash
# End-to-end: the real game program on a virtual X display, against the local game server,
# driven by synthetic mouse input. Usage: app_e2e.sh <coiltrek> <coiltrek-gameserver> <artefacts>
#
# The program saves a screenshot on SIGUSR1 (setting screenshot_dir) and logs which screen is
# on top ("app: screenshot <n> <screen>"): that is how this script sees where the player is.
source "$(dirname "${BASH_SOURCE[0]}")/e2e_start.sh" "$@"
export COILTREK_SOFTWARE_RENDERER=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

shots=0

# Saves a screenshot as $out/<name>.png and prints the screen on top.
top=""
shot() {
  local name=$1
  echo "${EPOCHREALTIME:0:14} shot $name" >>"$out/timeline"
  shots=$((shots + 1))
  local n=$shots
  kill -USR1 "$app" || fail "the game is gone"
  for _ in $(seq 200); do
    if [ -s "$out/shots/shot-$n.png" ] && grep -q "app: screenshot $n " "$log"; then
      top=$(sed -n "s/.*app: screenshot $n \(.*\)$/\1/p" "$log" | head -n1)
      mv "$out/shots/shot-$n.png" "$out/$name.png"
      return 0
    fi
    pause 0.05
  done
  fail "no screenshot $n ($name)"
}
# Takes screenshots until the top screen is $2, a name or a pattern (within $3 seconds).
wait_for() {
  local name=$1 want=$2 seconds=${3:-10}
  local end=$((SECONDS + seconds))
  while :; do
    shot "$name"
    # shellcheck disable=SC2053 # $want may be a pattern
    [[ "$top" == $want ]] && return 0
    # The menu's panels (the latest activity shows itself at start) close with Escape.
    if [ "$want" = "StartViewController" ] && [[ "$top" == StartViewController+*View ]]; then
      xdotool key --window "$window" Escape
    fi
    [ $SECONDS -ge $end ] && fail "waited for $want, saw $top"
    pause 0.3
  done
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# A mouse drag inside the window from ($1,$2) to ($3,$4).
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4
  local steps=(mousemove --window "$window" "$x0" "$y0" mousedown 1)
  for i in 1 2 3 4 5 6 7 8; do
    steps+=(sleep 0.02 mousemove --window "$window" $((x0 + (x1 - x0) * i / 8)) $((y0 + (y1 - y0) * i / 8)))
  done
  xdotool "${steps[@]}" mouseup 1
}

# The size of a saved screenshot, read from its PNG header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }
# Takes screenshots $1 until one is $2 (W x H) in size, within 10 s; fails with $3 otherwise.
# A frame of the new size is what shows that the game has taken in a resize.
shot_of_size() {
  local name=$1 want=$2 what=$3 end=$((SECONDS + 10))
  while :; do
    shot "$name"
    [ "$(png_size "$out/$name.png")" = "$want" ] && return 0
    [ $SECONDS -ge $end ] && fail "$name: $what is $(png_size "$out/$name.png"), not $want"
    pause 0.2
  done
}
# Resizes the window (no window manager: the X server does it at once) and checks that the
# frames take that size and the same screen is on top. $1 name, $2 width, $3 height.
resize_to() {
  local name=$1 w=$2 h=$3 before=$top
  xdotool windowsize "$window" "$w" "$h"
  shot_of_size "$name" "${w}x$h" "the frame in a ${w}x$h window"
  [ "$top" = "$before" ] || ended_meanwhile "$before" || fail "$name: $top on top after the resize, was $before"
}
# The game may end by itself while nobody steers: its end panel then comes up over it.
ended_meanwhile() { [[ "$1" == GameViewController* && "$1" != *GameEndView* && "$top" == "$1+GameEndView" ]]; }
# F11 twice without a window manager: the frame covers the display, then the window's size
# again. $1 name, $2 the window's size now.
toggle_fullscreen() {
  local name=$1 size=$2 before=$top
  xdotool key --window "$window" F11
  shot_of_size "$name-fullscreen" "$display_size" "full screen on a $display_size display"
  [ "$top" = "$before" ] || ended_meanwhile "$before" || fail "$name: $top on top in full screen, was $before"
  xdotool key --window "$window" F11
  shot_of_size "$name-windowed" "$size" "the frame after full screen"
}
display_size=1920x1080
# Window units for a point of the design's 1136 × 640 canvas when the window is $3 wide
# (a 16:9 window: one scale, no bars).
at() { echo $(($1 * $3 / 1136)) $(($2 * $3 / 1136)); }

# --- first launch: splash, loading, menu
start_game
shot 01-splash
[ "$top" = "AnimateViewController" ] || fail "the first screen is $top, not the splash"
wait_for 02-loading-or-menu StartViewController 20
grep -q "load: configuration, [0-9]* pictures" "$log" || fail "no loading line"
first_load=$(sed -n 's/.*load: configuration, \([0-9]*\) pictures and the account in \([0-9]*\) ms.*/\1 pictures, \2 ms/p' "$log")
echo "first launch loading: $first_load"
pause 0.5
wait_for 03-menu StartViewController 10

# --- the first game opens the guide; the player drags through it
click 408 350
wait_for 04-guide HelpViewController 5
# The player drags on until the guide gives way (the push past the last page).
for drag_count in 1 2 3 4 5 6; do
  drag 900 320 200 320
  pause 0.8
  shot "05-guide-drag-$drag_count"
  [ "$top" = "HelpViewController" ] || break
done
shot 06-after-guide
[[ "$top" == GameViewController* ]] || fail "after the guide: $top, not the game"

# --- a game steered for at least 10 s: the knob is dragged round the ring (bottom left), so
# the snake circles. A computer snake may still cut it off now and then: then the player tries
# again, up to five games (three in a row have been cut off).
in_game() { [[ "$top" == GameViewController* && "$top" != *GameEndView* ]]; }
played=""
for attempt in 1 2 3 4 5; do
  if [ "$attempt" -gt 1 ]; then
    click 408 350
    wait_for "07-game-$attempt-start" 'GameViewController*' 10
  fi
  start=$SECONDS
  steer_circle 11
  shot "07-game-$attempt-steered"
  if in_game && [ $((SECONDS - start)) -ge 10 ]; then
    played=$attempt
    break
  fi
  echo "game $attempt: $((SECONDS - start)) s of steering, then $top; again"
  in_game || xdotool key --window "$window" Escape
  wait_for "07-game-$attempt-menu" StartViewController 10
done
[ -n "$played" ] || fail "no game lasted 10 s of steering"
echo "game $played: 10 s of steering"

# --- the running game, resized to the minimum and to a wide window, and full screen
resize_to 07-game-min 568 320
resize_to 07-game-wide 1920 800
toggle_fullscreen 07-game 1920x800
resize_to 07-game-back 1136 640

# Then straight on until the snake meets the border or another snake.
steer_hold 60
end=$((SECONDS + 60))
while [[ "$top" != *GameEndView* ]]; do
  [ $SECONDS -ge $end ] && fail "the game did not end"
  pause 1
  shot 07-game-running
done
xdotool mouseup 1
shot 07-game-end
# The end panel over the game, at the minimum and wide.
resize_to 07-end-min 568 320
resize_to 07-end-wide 1920 800
resize_to 07-end-back 1136 640
# The end panel's back button, by the keyboard.
xdotool key --window "$window" Escape
wait_for 08-menu-again StartViewController 10

# --- every menu button opens its screen, and the screen closes again
check_button() {
  local name=$1 x=$2 y=$3 close_x=${4:-} close_y=${5:-}
  click "$x" "$y"
  pause 0.8
  shot "10-$name"
  echo "button $name: $top"
  case "$top" in
    StartViewController) ;;  # its screen is not part of this build
    StartViewController+*)
      # a popup over the menu, closed by its close button
      if [ -n "$close_x" ]; then click "$close_x" "$close_y"; else xdotool key --window "$window" Escape; fi
      wait_for "11-$name-closed" StartViewController 5
      ;;
    HelpViewController)
      click 48 48
      wait_for "11-$name-closed" StartViewController 5
      ;;
    *)
      xdotool key --window "$window" Escape
      pause 0.6
      shot "11-$name-closed"
      ;;
  esac
}
check_button rules 800 546
check_button rank 220 546
check_button skin 336 546
check_button mail 452 546
check_button activity 568 546
check_button share 684 546 808 132
check_button settings 916 546
check_button avatar 56 52

# --- the menu at the minimum: everything is drawn at half size and a click lands where it is drawn
wait_for 12-menu StartViewController 10
resize_to 12-menu-min 568 320
read -r mx my <<<"$(at 452 546 568)"
click "$mx" "$my"
pause 0.8
shot 12-mail-min
[[ "$top" == MailViewController* ]] || fail "a click on the mailbox at the minimum size opened $top"
xdotool key --window "$window" Escape
wait_for 12-menu-min-again StartViewController 10
resize_to 12-menu-wide 1920 800
toggle_fullscreen 12-menu 1920x800
# A window taller than wide keeps the canvas landscape, with bars above and below.
resize_to 12-menu-tall 600 900
resize_to 12-menu-back 1136 640

# --- quitting (as the desktop asks a program to end) keeps the preferences
kill -TERM "$app"
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; pause 0.05; done
wait "$app"
status=$?
[ "$status" -eq 0 ] || fail "the game quit with status $status"
grep -q HELP_HAVE_SEEN_KEY "$XDG_CONFIG_HOME/coiltrek/preferences.json" 2>/dev/null ||
  grep -rq HELP_HAVE_SEEN_KEY "$XDG_CONFIG_HOME" || fail "the guide's preference was not saved"

# --- second launch: the skin pictures come from the cache
skins="$XDG_DATA_HOME/coiltrek/skin"
before=$(cd "$skins" && ls -l --time-style=+%s.%N | sort)
[ -n "$before" ] || fail "no skin pictures were cached"
shots=0
rm -f "$out/shots"/*.png
start_game
wait_for 20-second-launch-menu StartViewController 20
second_load=$(sed -n 's/.*load: configuration, \([0-9]*\) pictures and the account in \([0-9]*\) ms.*/\1 pictures, \2 ms/p' "$log")
echo "second launch loading: $second_load"
after=$(cd "$skins" && ls -l --time-style=+%s.%N | sort)
[ "$before" = "$after" ] || fail "the skin pictures were fetched again"
grep -q "user_api/get_user_info" "$log" || fail "the stored account was not refreshed"
grep -q "login_api/visitor_login" "$log" && fail "a second visitor was made instead of refreshing the account"
kill -TERM "$app"
wait "$app"
echo "PASS: screenshots in $out"
