#!/usr/bin/env bash
# Runs a test program against the HTTP peer httpserver.py (two free ports of 127.0.0.1, files
# and request log in a folder of its own), and names a closed port too. The peer is stopped by
# its process id when the run ends.
#   http_test.sh <test folder> <test program> [runner...]
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$1/http-$$
shift
rm -rf "$dir" && mkdir -p "$dir/www"
server_pid=""
stop() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT

python3 "$here/httpserver.py" "$dir" &
server_pid=$!
for _ in $(seq 100); do
  [ -f "$dir/ports" ] && break
  sleep 0.05
done
[ -f "$dir/ports" ] || { echo "the HTTP peer did not start"; exit 1; }
read -r port port2 < "$dir/ports"
export VELMOR_HTTP_PORT=$port VELMOR_HTTP_PORT2=$port2 VELMOR_HTTP_DIR=$dir
export VELMOR_HTTP_CLOSED=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$@"
