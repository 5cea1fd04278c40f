#!/usr/bin/env bash
# The game's window on a virtual X display, as a window manager and a player meet it, with the
# accelerated renderer: the size limits the window announces (read with xprop, and kept by
# openbox), a window made far larger than anything can draw and then small again, the ways out
# (Ctrl+Q with and without a window manager, and the window manager's close), the uses the rating
# prompt counts, the mouse wheel over lists, a minimised game; and, at the second launch, the
# renderer picked by default.
# Usage: window_e2e.sh <coiltrek> <coiltrek-gameserver> <artefacts>
source "$(dirname "${BASH_SOURCE[0]}")/e2e_start.sh" "$@"
# The accelerated renderer asked for: by default the game takes SDL's software renderer where
# the graphics driver draws with the processor, as Mesa does under Xvfb (the last launch).
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy COILTREK_SOFTWARE_RENDERER=0

shots=0
launch() {
  shots=0  # each run of the game counts its screenshots from 1
  start_game
  # The window is up a moment before the game listens for the screenshot signal.
  local listening=""
  for _ in $(seq 400); do
    grep -q "app: screenshots on SIGUSR1" "$log" && listening=1 && break
    pause 0.05
  done
  [ -n "$listening" ] || fail "the game does not listen for screenshots"
  # An accelerated renderer may replace the first window with one of its own: look again until
  # the window found is one the X server still knows.
  for _ in $(seq 400); do
    window=$(xdotool search --name '^coiltrek' 2>/dev/null | tail -n1)
    [ -n "$window" ] && xprop -id "$window" WM_NORMAL_HINTS >/dev/null 2>&1 && return 0
    pause 0.05
  done
  fail "no lasting game window"
}

# Saves a screenshot as $out/<name>.png (the game saves one on SIGUSR1) and prints its size.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}'; }
top=""
shot() {
  local name=$1
  shots=$((shots + 1))
  local n=$shots
  kill -USR1 "$app" 2>/dev/null || fail "the game is gone before $name"
  for _ in $(seq 400); do
    if [ -s "$out/shots/shot-$n.png" ] && grep -q "app: screenshot $n " "$log"; then
      top=$(sed -n "s/.*app: screenshot $n \(.*\)$/\1/p" "$log" | head -n1)
      mv "$out/shots/shot-$n.png" "$out/$name.png"
      return 0
    fi
    kill -0 "$app" 2>/dev/null || fail "the game ended before screenshot $name"
    pause 0.05
  done
  fail "no screenshot $n ($name)"
}
wait_for_menu() {
  local end=$((SECONDS + 60))
  until shot "$1" && [[ "$top" == StartViewController* ]]; do
    [ $SECONDS -ge $end ] && fail "waited for the menu, saw $top"
    pause 0.3
  done
}
# Waits for the game to end by itself and checks that it ended well. $1 what ended it.
expect_exit() {
  local how=$1
  for _ in $(seq 600); do
    kill -0 "$app" 2>/dev/null || break
    pause 0.05
  done
  kill -0 "$app" 2>/dev/null && fail "$how did not end the game"
  wait "$app"
  local status=$?
  [ "$status" -eq 0 ] || fail "$how ended the game with status $status"
  grep -qE "AddressSanitizer|runtime error" "$log" && fail "$how: the sanitizers reported a fault"
  echo "$how: the game ended with status 0"
}
# Uses of the game counted for the rating prompt so far (one a start, one a return from
# minimised), as the preferences hold them.
uses() { sed -n 's/.*"RATING_PROMPT_USES": *\([0-9]*\).*/\1/p' "$XDG_CONFIG_HOME/coiltrek/preferences.json" 2>/dev/null; }
expect_uses() {
  local want=$1 got
  got=$(uses)
  [ "$got" = "$want" ] || fail "$2: the rating prompt counts ${got:-no} uses, not $want"
}
# Where the top screen's list stands at screenshot $shots: "y largest-y" (points).
scroll_state() { sed -n "s/.*app: scroll at screenshot $shots: [-0-9.]* \([-0-9.]*\) of [-0-9.]* \([-0-9.]*\)$/\1 \2/p" "$log" | head -n1; }
# The wheel over the list of the screen that the menu's button at ($2, $3) opens, named $1, with
# rows $4 points high: a notch down moves it three rows (as a drag of that distance would), and
# it stops at either end.
wheel_list() {
  local name=$1 row=$4 y max y1
  xdotool mousemove --window "$window" $(($2 * w / 1136)) $(($3 * w / 1136)) click 1
  for _ in $(seq 20); do
    pause 0.5
    shot "$name-0"
    [[ "$top" == "$name"* ]] && read -r y max <<<"$(scroll_state)" && [ -n "$max" ] && break
    # The day's activity may come up late, over the menu and in the way of the click.
    if [[ "$top" == StartViewController+*View ]]; then
      xdotool key --window "$window" Escape
      pause 0.5
      xdotool mousemove --window "$window" $(($2 * w / 1136)) $(($3 * w / 1136)) click 1
    fi
  done
  [[ "$top" == "$name"* ]] || fail "the menu opened $top, not $name"
  [ -n "$max" ] && [ "${y%.*}" -eq 0 ] && [ "${max%.*}" -gt 0 ] || fail "$name: no list to scroll (at ${y:-?} of ${max:-?})"
  xdotool mousemove --window "$window" $((568 * w / 1136)) $((380 * w / 1136))
  pause 0.2
  xdotool click 5
  pause 0.3
  shot "$name-1"
  read -r y1 max <<<"$(scroll_state)"
  awk -v y="$y1" -v m="$max" -v r="$row" 'BEGIN { want = 3 * r < m ? 3 * r : m; exit !(y >= want - r / 2 && y <= want + r / 2) }' ||
    fail "$name: a notch of the wheel moved the list to $y1 (rows of $row, the end at $max), not three rows"
  xdotool click --repeat 40 --delay 20 5
  pause 0.3
  shot "$name-end"
  read -r y max <<<"$(scroll_state)"
  [ "$y" = "$max" ] || fail "$name: the wheel left the list at $y, not its end $max"
  xdotool click --repeat 40 --delay 20 4
  pause 0.3
  shot "$name-top"
  read -r y max <<<"$(scroll_state)"
  [ "${y%.*}" -eq 0 ] || fail "$name: the wheel up left the list at $y, not 0"
  echo "$name: a notch of the wheel moves the list $y1 points (rows of $row), and it stops at 0 and $max"
  xdotool key --window "$window" Escape
  wait_for_menu "$name-closed"
}
# The player's head and the countdown at screenshot $shots (a game on top): "x y ms".
game_state() { sed -n "s/.*app: game at screenshot $shots: head \([-0-9.]*\) \([-0-9.]*\) countdown \([-0-9]*\)$/\1 \2 \3/p" "$log" | head -n1; }
hints() { xprop -id "$window" WM_NORMAL_HINTS; }
check_hints() {
  local h
  h=$(hints)
  echo "$h" >"$out/hints-$1.txt"
  grep -q "program specified minimum size: 568 by 320" <<<"$h" || fail "$1: no minimum size for the window manager: $h"
  grep -q "program specified maximum size: 1920 by 1080" <<<"$h" || fail "$1: no maximum size for the window manager: $h"
}
# Asks for a window size and checks the size the game draws at. $1 name, $2 asked, $3 drawn.
resize_expect() {
  xdotool windowsize "$window" ${2/x/ }
  local want=$3 end=$((SECONDS + 10))
  while :; do
    shot "$1"
    [ "$(png_size "$out/$1.png")" = "$want" ] && return 0
    [ $SECONDS -ge $end ] && fail "$1: asked for $2, the game draws $(png_size "$out/$1.png"), not $want"
    pause 0.2
  done
}

# --- without a window manager: the hints are there to read; the X server would resize the
# window at once to whatever another program asks, so it hands those resizes to the game, which
# keeps the window within its limits.
launch
wait_for_menu 01-menu
check_hints bare
resize_expect 02-tiny 100x100 568x320
resize_expect 02-large 4000x3000 1920x1080
# The graphics driver reads the window's size each time it draws: a window that ever reaches
# 32767 units square, however briefly, is drawn at that size, which the driver does not survive.
# Made that large and small again over and over, the window must never get there.
for _ in $(seq 60); do
  xdotool windowsize "$window" 32767 32767
  sleep 0.05
  xdotool windowsize "$window" 1136 640
  sleep 0.05
done
kill -0 "$app" 2>/dev/null || fail "the game ended while its window was made 32767 units square and small again"
resize_expect 03-huge 32767x32767 1920x1080
resize_expect 04-back 1136x640 1136x640
xdotool key --window "$window" ctrl+q
expect_exit "Ctrl+Q without a window manager"
expect_uses 1 "one start"

# --- under openbox: it keeps the window within the hints and closes it on Alt+F4.
openbox --sm-disable >"$out/openbox.log" 2>&1 &
pids+=($!)
# Within a minute: on a busy machine it has taken longer than ten seconds.
end=$((SECONDS + 60))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  [ $SECONDS -ge $end ] && break
  pause 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || fail "openbox did not start"
# This launch with the default renderer: Mesa's software rasteriser found, SDL's software
# renderer draws.
unset COILTREK_SOFTWARE_RENDERER
launch
export COILTREK_SOFTWARE_RENDERER=0
grep -q "ui: renderer software" "$log" || fail "the default renderer: $(grep 'ui: renderer' "$log")"
echo "default renderer: $(grep -o 'ui: the graphics driver draws with the processor ([^)]*)' "$log" || echo 'no GL') → software"
shot 05-openbox
[[ "$top" == AnimateViewController* || "$top" == LoadViewController* || "$top" == StartViewController* ]] ||
  fail "the second launch shows $top (did the first one let go?)"
check_hints openbox
resize_expect 06-openbox-tiny 100x100 568x320
resize_expect 07-openbox-huge 32767x32767 1920x1080
timeout 20 xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
expect_exit "the window manager's close (Alt+F4)"

expect_uses 2 "two starts"

# --- the mouse wheel over the rankings and the mailbox (a server with a dozen more mails), and a
# game minimised under openbox that stands still and goes on where it was when restored.
mkdir -p "$out/content" "$out/more-mail"
content=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../resources/server" && pwd)
ln -s "$content/images" "$content/share.html" "$out/content/"
more=""
for i in $(seq 12); do more+="{\"title\": \"公告 $i\", \"content\": \"第 $i 条\", \"days_ago\": 0, \"attachment\": []}, "; done
sed "s/\"public_mails\": \[/\"public_mails\": [ $more/" "$content/content.json" >"$out/content/content.json"
start_server "$server_bin" "$out/more-mail" --content "$out/content"
export COILTREK_BASE_URL="http://127.0.0.1:$port/"
launch
wait_for_menu 08-openbox-again
expect_uses 3 "three starts"
# The menu's panels (the latest activity shows itself at start) close with Escape.
menu_clear() {
  for _ in $(seq 20); do
    [[ "$top" == StartViewController+*View ]] || return 0
    xdotool key --window "$window" Escape
    pause 0.3
    shot "$1"
  done
}
menu_clear 08-menu-clear
size=$(png_size "$out/08-openbox-again.png")
w=${size%x*}
wheel_list RankViewController 220 546 64
menu_clear 08-menu-clear-2
wheel_list MailViewController 452 546 70
menu_clear 08-menu-clear-3
# 限时模式 at (408, 350) of the 1136 × 640 canvas, in a window of the screenshot's size.
xdotool mousemove --window "$window" $((408 * w / 1136)) $((350 * w / 1136)) click 1
# The first game opens the guide: dragged through until it gives way.
for i in $(seq 12); do
  pause 0.5
  shot "09-to-game-$i"
  [[ "$top" == GameViewController* ]] && break
  if [[ "$top" == StartViewController+*View ]]; then  # the day's activity, late
    xdotool key --window "$window" Escape
    pause 0.5
    xdotool mousemove --window "$window" $((408 * w / 1136)) $((350 * w / 1136)) click 1
  elif [ "$top" = "HelpViewController" ]; then
    xdotool mousemove --window "$window" $((900 * w / 1136)) $((320 * w / 1136)) mousedown 1 \
      sleep 0.05 mousemove --window "$window" $((600 * w / 1136)) $((320 * w / 1136)) \
      sleep 0.05 mousemove --window "$window" $((200 * w / 1136)) $((320 * w / 1136)) mouseup 1
  fi
done
[[ "$top" == GameViewController* && "$top" != *GameEndView* ]] || fail "no game to minimise: $top"
xdotool windowminimize "$window"
pause 0.5
shot 10-minimised
[[ "$top" == GameViewController* && "$top" != *GameEndView* ]] || fail "the game ended as it was minimised: $top"
read -r hx hy clock <<<"$(game_state)"
[ -n "$clock" ] || fail "no game state at 10-minimised"
pause 2
shot 11-minimised-later
read -r hx2 hy2 clock2 <<<"$(game_state)"
[ "$hx $hy $clock" = "$hx2 $hy2 $clock2" ] ||
  fail "minimised for 2 s, the game went on: head ($hx, $hy) to ($hx2, $hy2), countdown $clock to $clock2 ms"
echo "minimised: the head stays at ($hx, $hy), the countdown at $clock ms"
timeout 20 xdotool windowactivate --sync "$window" || xdotool windowmap "$window"
pause 1
shot 12-restored
[[ "$top" == GameViewController* ]] || fail "restored, the game screen is gone: $top"
read -r hx3 hy3 clock3 <<<"$(game_state)"
[ -n "$clock3" ] || fail "no game state at 12-restored"
# A second of play at most since: the snake covers 300 units a second, the clock goes on from
# where it stood and did not count the time minimised.
awk -v a="$hx" -v b="$hy" -v c="$hx3" -v d="$hy3" -v t="$clock" -v u="$clock3" \
  'BEGIN { dist = sqrt((c - a) ^ 2 + (d - b) ^ 2); exit !(dist > 0 && dist < 700 && t - u >= 0 && t - u < 2500) }' ||
  fail "restored: head ($hx, $hy) to ($hx3, $hy3), countdown $clock to $clock3 ms"
echo "restored: head at ($hx3, $hy3), countdown $clock3 ms"
expect_uses 4 "three starts and a return from minimised"
timeout 20 xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
expect_exit "Ctrl+Q under a window manager"
echo "PASS"
