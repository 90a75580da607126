#!/usr/bin/env bash
# Runs the sntpcom test program against a real time server (chronyd, which never sets the clock
# here: -x) and against the peers of sntp_peer.py, all on 127.0.0.1; both are stopped by their
# process ids when the test ends.
#   sntp_test.sh <test folder> <test program> [runner...]
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$1/sntp-$$
shift
rm -rf "$dir" && mkdir -p "$dir"
chrony_pid="" peer_pid=""
stop() {
  for pid in $chrony_pid $peer_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap stop EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port_taken() {
  python3 -c 'import socket,sys; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try: s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError: sys.exit(0)
sys.exit(1)' "$1"
}

# The standard port when we may bind it (and nobody else has), so that the plain host name is
# tested; else a free port given as "host:port".
user_args=(-U -u "$(id -un)")
if [ "$(id -u)" = 0 ]; then user_args=(-u root); fi
if [ "$(id -u)" = 0 ] && ! port_taken 123; then
  port=123 server=127.0.0.1
else
  port=$(free_port) server=127.0.0.1:$port
fi
cat > "$dir/chrony.conf" <<CONF
port $port
bindaddress 127.0.0.1
local stratum 8
allow 127.0.0.1
cmdport 0
bindcmdaddress /
pidfile $dir/chronyd.pid
driftfile $dir/chrony.drift
CONF
chronyd -x -d "${user_args[@]}" -f "$dir/chrony.conf" > "$dir/chronyd.log" 2>&1 &
chrony_pid=$!
python3 "$here/sntp_peer.py" serve "$dir/peers" &
peer_pid=$!

if ! python3 "$here/sntp_peer.py" probe "$port"; then
  echo "chronyd did not answer on 127.0.0.1:$port"; cat "$dir/chronyd.log"; exit 1
fi
for _ in $(seq 100); do [ -f "$dir/peers" ] && break; sleep 0.1; done
[ -f "$dir/peers" ] || { echo "the test peers did not start"; exit 1; }

export VELMOR_SNTP_SERVER=$server
while read -r name p; do export "VELMOR_SNTP_PEER_$name=$p"; done < "$dir/peers"
"$@"
