# Sourced by the end-to-end scripts and bench/app_measure.sh: a virtual display of their own, the
# local game server on a free port, and the steering drag of a game. The caller defines fail()
# and the array pids, whose processes it stops on exit, and sets window to the game's window.

# A pause that starts no process: the scripts poll many times a second for a minute or two,
# and a sleep(1) each time cost a few seconds of processor time per run. The read waits on a
# pipe nobody writes to, so it returns when its time is up.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" || :; }

# Starts Xvfb with one screen of $2 (W x H x depth), its number and log in folder $1, and
# exports DISPLAY.
start_display() {
  local dir=$1 screen=$2
  exec 5>"$dir/display"
  Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    pause 0.05
  done
  [ -s "$dir/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$dir/display")"
}

# Starts the game server program $1 on a free loopback port, its data and log in folder $2 (and
# the server's further options, if any), and sets port.
start_server() {
  local program=$1 dir=$2
  "$program" --port 0 --data "$dir/server" "${@:3}" >"$dir/server.log" 2>&1 &
  pids+=($!)
  port=""
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on \([0-9][0-9]*\).*/\1/p' "$dir/server.log" | head -n1)
    [ -n "$port" ] && break
    pause 0.05
  done
  [ -n "$port" ] || fail "the game server did not start"
}

# The steering knob's centre in a 1136 × 640 window (bottom left), and its ring's radius.
steer_x=110 steer_y=540 steer_radius=45

# Drags the knob round its ring for $1 seconds, one turn about every second and a half, so that
# the snake circles tightly. In a subshell (`steer_circle 120 &`) xdotool takes the subshell's
# place, so that killing the job ends the drag (then release the button: xdotool mouseup 1).
steer_circle() {
  local seconds=$1
  local -a steps=(mousemove --window "$window" $steer_x $steer_y mousedown 1)
  while read -r x y; do
    steps+=(mousemove --window "$window" "$x" "$y" sleep 0.05)
  done < <(awk -v n=$((seconds * 20)) -v cx=$steer_x -v cy=$steer_y -v r=$steer_radius \
    'BEGIN { for (i = 0; i < n; i++) { a = i * 12 * 3.14159265 / 180; printf "%d %d\n", cx + r * cos(a), cy + r * sin(a) } }')
  [ "$BASHPID" != "$$" ] && exec xdotool "${steps[@]}" mouseup 1
  xdotool "${steps[@]}" mouseup 1
}

# Presses the knob and holds it $1 points right of its centre (left when negative), so that the
# snake heads straight that way until the button is released (xdotool mouseup 1).
steer_hold() {
  xdotool mousemove --window "$window" $steer_x $steer_y mousedown 1 \
    mousemove --window "$window" $((steer_x + $1)) $steer_y
}
