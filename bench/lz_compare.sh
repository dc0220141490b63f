#!/bin/bash
# Builds the LZ benchmark in a Release tree, runs it once and prints the comparison tables:
# decode speed against zlib inflate, bzip2, xz and memcpy, packed sizes at every level
# against gzip -9, bzip2 -9 and xz -6, and compression speed against zlib -6 and xz -6.
# Usage: bench/lz_compare.sh [build-dir]   (default build/lz-bench)
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build/lz-bench}"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEL_BENCH=ON -DZEL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target lz_codec_bench >/dev/null
json="$build/lz_codec_bench.json"
"$build/lz_codec_bench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
names = ["pe", "text", "tables"]
def get(prefix):
    out = {}
    for b in runs:
        parts = b["name"].split("/")
        if parts[0] != prefix: continue
        out[tuple(int(p) for p in parts[1:] if p.isdigit())] = b
    return out
mb = lambda b: b["bytes_per_second"] / 1e6
lz, zl, bz, xz, mc = get("BM_DecodeLz"), get("BM_DecodeZlib"), get("BM_DecodeBzip2"), get("BM_DecodeXz"), get("BM_Memcpy")
print("Decode speed, MB/s of output (LZ data packed at -m3 / -m5)")
print("%-7s %9s %9s %9s %9s %9s %9s %12s" % ("corpus", "lz -m3", "lz -m5", "zlib", "bzip2", "xz", "memcpy", "lz3/zlib"))
for c, n in enumerate(names):
    print("%-7s %9.0f %9.0f %9.0f %9.0f %9.0f %9.0f %11.2fx" % (n, mb(lz[(c, 3)]), mb(lz[(c, 5)]), mb(zl[(c,)]),
          mb(bz[(c,)]), mb(xz[(c,)]), mb(mc[(c,)]), mb(lz[(c, 3)]) / mb(zl[(c,)])))
comp, ref = get("BM_CompressLz"), get("BM_SizeReference")
print("\nPacked size, bytes (ratio to gzip -9 in brackets)")
print("%-7s %10s " % ("corpus", "raw") + " ".join("%17s" % h for h in ["-m1", "-m2", "-m3", "-m4", "-m5", "gzip -9", "bzip2 -9", "xz -6"]))
for c, n in enumerate(names):
    g = ref[(c, 0)]["packed"]
    cells = [comp[(c, l)]["packed"] for l in range(1, 6)] + [ref[(c, k)]["packed"] for k in range(3)]
    print("%-7s %10d " % (n, ref[(c, 0)]["raw"]) + " ".join("%9d (%5.3f)" % (v, v / g) for v in cells))
z6, x6 = get("BM_CompressZlib6"), get("BM_CompressXz6")
print("\nCompression speed, MB/s of input")
print("%-7s " % "corpus" + " ".join("%8s" % h for h in ["-m1", "-m2", "-m3", "-m4", "-m5", "zlib -6", "xz -6"]))
for c, n in enumerate(names):
    cells = [mb(comp[(c, l)]) for l in range(1, 6)] + [mb(z6[(c,)]), mb(x6[(c,)])]
    print("%-7s " % n + " ".join("%8.1f" % v for v in cells))
PY
