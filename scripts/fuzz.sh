#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) in
# build/fuzz and runs each for a while. Usage: scripts/fuzz.sh [SECONDS per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DZEL_FUZZ=ON -DZEL_SANITIZE=ON -DZEL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_WERROR=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"
# Seeds: real packed streams (LZ at two levels, PPM, filtered, switching) made by the host packer.
if [ -x build/host/vekpack ]; then
  seeds=build/fuzz/seed-archives; mkdir -p "$seeds"
  build/host/vekpack create -q -m1 "$seeds/m1.vek" README.md src/unpack >/dev/null 2>&1 || true
  build/host/vekpack create -q -m5 "$seeds/m5.vek" README.md src/unpack >/dev/null 2>&1 || true
  build/host/vekpack create -q -mppm "$seeds/ppm.vek" README.md src/unpack >/dev/null 2>&1 || true
  build/host/vekpack create -q -m3 --filter x86 "$seeds/x86.vek" build/win64/zelmor_sfx.exe >/dev/null 2>&1 || true
  # Text, code, text in one file: LZ and PPM blocks switch inside it.
  cat src/unpack/*.cpp build/win64/zelmor_sfx.exe src/unpack/*.h >"$seeds/mixed.bin" 2>/dev/null || true
  build/host/vekpack create -q -m4 "$seeds/mixed.vek" "$seeds/mixed.bin" >/dev/null 2>&1 || true
  python3 fuzz/make_seeds.py build/fuzz/corpora/lz_decoder_fuzz "$seeds"/*.vek || true
fi
for exe in build/fuzz/*_fuzz; do
  name=$(basename "$exe")
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  mkdir -p "build/fuzz/corpora/$name"
  echo "== $name ($seconds s)"
  "$exe" -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 -timeout=20 "build/fuzz/corpora/$name"
done
