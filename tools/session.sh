#!/usr/bin/env bash
# Runs a command in a session of its own: its own network namespace (so that a host it starts
# has TCP 9801 to itself), its own Xvfb display and a wine server started inside that namespace.
# Names are looked up at 127.0.0.53 of the session, where nothing answers unless a test starts a
# name server there (tests/net/blackholeresolver.h), with the resolver's longest time-out.
# Example: tools/session.sh ctest --test-dir build/win64 -R velmor_e2e --output-on-failure
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${VELMOR_SESSION_INNER:-}" ]; then
  # Any server of this prefix that runs outside would open the sockets in the shared namespace.
  WINEPREFIX=$root/build/wineprefix wineserver -k >/dev/null 2>&1
  exec unshare -n -m env VELMOR_SESSION_INNER=1 "$0" "$@"
fi
ip link set lo up
resolv=$(mktemp)
printf 'nameserver 127.0.0.53\noptions timeout:30 attempts:1\n' > "$resolv"
mount --bind "$resolv" /etc/resolv.conf || echo "session: the resolver's configuration is the machine's"
rm -f "$resolv"
. "$root/tools/display.sh"
echo "session display: $DISPLAY"
"$@"
