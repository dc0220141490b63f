#!/usr/bin/env bash
# Configures and builds the three trees: build/host (Linux, sanitizers), build/win32
# (the shipped 32-bit module) and build/win64 (the 64-bit twin used under Wine).
# Usage: scripts/build.sh [host] [win32] [win64]   (default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
trees=("$@"); [ ${#trees[@]} -eq 0 ] && trees=(host win32 win64)
jobs=${ZEL_JOBS:-$(nproc)}
for t in "${trees[@]}"; do
  case "$t" in
    host)  cmake -S . -B build/host -DZEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ;;
    win32) cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DZEL_TESTS=OFF >/dev/null ;;
    win64) cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=MinSizeRel -DZEL_HOST_BUILD="$root/build/host" >/dev/null ;;
    *) echo "unknown tree: $t" >&2; exit 2 ;;
  esac
  cmake --build "build/$t" -j "$jobs"
done
