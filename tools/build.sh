#!/usr/bin/env bash
# Configures (once) and builds the named builds: win64, win32, native (default: all three).
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(win64 win32 native)
for b in "${builds[@]}"; do
  dir=$root/build/$b
  args=(-G Ninja -S "$root" -B "$dir")
  case $b in
    win64) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-win64.cmake") ;;
    win32) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-win32.cmake") ;;
    native) args+=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
    # The native build optimised and without the sanitizers, for the benchmarks' figures.
    bench) args+=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DCMAKE_BUILD_TYPE=Release -DVELMOR_SANITIZE=OFF -DVELMOR_TESTS=OFF) ;;
    fuzz) args+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVELMOR_FUZZ=ON -DVELMOR_TESTS=OFF) ;;
    *) echo "unknown build: $b (win64, win32, native, bench, fuzz)" >&2; exit 2 ;;
  esac
  # Configuring again is cheap and picks up folders that gained a CMakeLists.txt.
  cmake "${args[@]}" >/dev/null
  echo "== building $b"
  cmake --build "$dir"
done
