#!/usr/bin/env bash
# Runs a command in a session of its own: its own network namespace (so that a host it starts
# has TCP 9801 to itself), its own Xvfb display and a wine server started inside that namespace.
# Example: tools/session.sh ctest --test-dir build/win64 -R velmor_e2e --output-on-failure
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${VELMOR_SESSION_INNER:-}" ]; then
  # Any server of this prefix that runs outside would open the sockets in the shared namespace.
  WINEPREFIX=$root/build/wineprefix wineserver -k >/dev/null 2>&1
  exec unshare -n env VELMOR_SESSION_INNER=1 "$0" "$@"
fi
ip link set lo up
xvfb_pid=""
cleanup() {
  WINEPREFIX=$root/build/wineprefix wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
exec 8< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 20 disp <&8 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$disp
echo "session display: $DISPLAY"
"$root/tools/wine-run.sh" || { echo "wine did not start"; exit 1; }
"$@"
