#!/usr/bin/env bash
# Builds the fuzz build (clang, libFuzzer) and runs one fuzz target for a while.
#   tools/fuzz.sh [target] [seconds]     default: vaneth_fuzz for 300 seconds
# The corpus grows in build/fuzz/corpus/<target>; findings land in build/fuzz/findings.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-vaneth_fuzz}
seconds=${2:-300}
"$root/tools/build.sh" fuzz
corpus=$root/build/fuzz/corpus/$target
findings=$root/build/fuzz/findings
mkdir -p "$corpus" "$findings"
if [ -d "$root/engine/fuzz/seeds" ] && [ "$target" = vaneth_fuzz ]; then
  cp -n "$root"/engine/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
fi
exec "$root/build/fuzz/bin/$target" -max_total_time="$seconds" -max_len=1024 -rss_limit_mb=2048 \
  -artifact_prefix="$findings/" "$corpus"
