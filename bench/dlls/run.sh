#!/usr/bin/env bash
# Builds the benchmark archives and runs the archiver benchmark under wine (win64 build).
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cmake --build "$root/build/win64" --target bench_archives archivers_bench
cd "$root/build/win64/bin"
"$root/tools/wine-run.sh" ./archivers_bench.exe
