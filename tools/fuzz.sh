#!/usr/bin/env bash
# Builds the fuzz build (clang, libFuzzer) and runs one fuzz target for a while.
#   tools/fuzz.sh [target] [seconds]     default: vaneth_fuzz for 300 seconds
# The corpus grows in build/fuzz/corpus/<target> (seeded from the target's seeds); findings land in
# build/fuzz/findings.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-vaneth_fuzz}
seconds=${2:-300}
"$root/tools/build.sh" fuzz
corpus=$root/build/fuzz/corpus/$target
findings=$root/build/fuzz/findings
mkdir -p "$corpus" "$findings"
# Each target's seeds and dictionary, where it has them.
seeds=
dict=
case $target in
  vaneth_fuzz) seeds=$root/engine/fuzz/seeds ;;
  sstp_fuzz) seeds=$root/fuzz/net/seeds dict=$root/fuzz/net/sstp.dict ;;
esac
if [ -n "$seeds" ] && [ -d "$seeds" ]; then
  cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
fi
extra=()
[ -n "$dict" ] && extra+=(-dict="$dict")
# FUZZ_ARGS adds options, e.g. FUZZ_ARGS="-jobs=2 -workers=2".
exec "$root/build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=1024 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" "${extra[@]}" ${FUZZ_ARGS:-} "$corpus"
