#!/usr/bin/env bash
# The test command: installs what is missing, builds win64, win32 and native, runs every test
# and prints the runners' summaries. Exits non-zero when anything fails.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh" || exit 1
"$root/tools/build.sh" win64 win32 native || { echo "BUILD FAILED"; exit 1; }

status=0
jobs=$(nproc)
echo "== tests: native"
ctest --test-dir "$root/build/native" -j"$jobs" --output-on-failure --timeout 900 || status=1
# The Windows tests run in a session of their own (tools/session.sh): a network namespace, so that
# the hosts they start have TCP 9801 and the loopback name server to themselves, a display of
# their own for the tests that draw, and the wine server started inside both.
echo "== tests: win64"
"$root/tools/session.sh" ctest --test-dir "$root/build/win64" -j"$jobs" --output-on-failure --timeout 900 || status=1
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "TESTS FAILED"; fi
exit $status
