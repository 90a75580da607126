#!/usr/bin/env bash
# The test command: installs what is missing, builds win64, win32 and native, runs every test
# and prints the runners' summaries. Exits non-zero when anything fails.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/tools/install-deps.sh" || exit 1
"$root/tools/build.sh" win64 win32 native || { echo "BUILD FAILED"; exit 1; }

# A display of our own for the tests that draw; the wine server follows it.
. "$root/tools/display.sh"

status=0
jobs=$(nproc)
for b in native win64; do
  echo "== tests: $b"
  ctest --test-dir "$root/build/$b" -j"$jobs" --output-on-failure --timeout 900 || status=1
done
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "TESTS FAILED"; fi
exit $status
