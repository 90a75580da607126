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
. "$root/tools/display.sh"
echo "session display: $DISPLAY"
"$@"
