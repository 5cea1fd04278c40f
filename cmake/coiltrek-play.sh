#!/bin/sh
# Plays the installed coiltrek: starts the local game server on a free loopback port (its data in
# the user's data folder), opens the game pointed at it, and stops the server when the game
# quits. With COILTREK_BASE_URL set, the game talks to that server instead. When the server's data
# is held (the game already runs), the game starts without a server and says that it runs.
here=$(dirname "$(readlink -f "$0")")
if [ -n "${COILTREK_BASE_URL:-}" ]; then
  exec "$here/coiltrek" "$@"
fi
data="${XDG_DATA_HOME:-$HOME/.local/share}/coiltrek/gameserver"
mkdir -p "$data" || exit 1
log=$(mktemp -t coiltrek-gameserver.XXXXXX) || exit 1
"$here/coiltrek-gameserver" --port 0 --data "$data" --content "$here/../resources/server" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT INT TERM
port=""
i=0
while [ -z "$port" ] && [ $i -lt 100 ]; do
  port=$(sed -n 's/.*listening on \([0-9][0-9]*\).*/\1/p' "$log" | head -n1)
  [ -n "$port" ] && break
  # Whether the server still runs, asked before its log is read: once it has ended, the log is whole.
  running=1
  kill -0 "$server" 2>/dev/null || running=0
  if grep -q "in use by another process" "$log"; then
    # Another copy plays on this data: the game itself tells the player so and closes.
    echo "the local game server's data is in use by another process; is the game already running?" >&2
    wait "$server" 2>/dev/null
    rm -f "$log"
    trap - EXIT INT TERM
    exec "$here/coiltrek" "$@"
  fi
  [ $running -eq 1 ] || { cat "$log" >&2; exit 1; }
  sleep 0.1
  i=$((i + 1))
done
[ -n "$port" ] || { echo "the local game server did not start" >&2; exit 1; }
COILTREK_BASE_URL="http://127.0.0.1:$port/" "$here/coiltrek" "$@"
