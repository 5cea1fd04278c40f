# Sourced by the end-to-end scripts and bench/app_measure.sh: a virtual display of their own and
# the local game server on a free port. The caller defines fail() and the array pids, whose
# processes it stops on exit.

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
