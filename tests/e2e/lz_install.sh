#!/usr/bin/env bash
# Installers packed at every LZ level, solid and not, install silently under Wine with
# every file identical: text, a sub-folder, an empty file, a file larger than the 4 MiB
# window (so matches reach far back and the window wraps), and incompressible data.
. "$(dirname "$0")/lib.sh"
zel_require

src=$(zel_tmpdir)
zel_demo_files "$src"
: >"$src/empty.bin"
cat /usr/share/common-licenses/* >"$src/docs/licences.txt" 2>/dev/null
head -c 300000 /dev/urandom >"$src/noise.bin"
python3 - "$src/big.bin" <<'PY'
import random, sys
r = random.Random(7)
block = bytes(r.getrandbits(8) for _ in range(700000))
# 6 MiB: the same 700 KB block again and again, so matches reach ~700 KB back and the
# output wraps the window.
with open(sys.argv[1], 'wb') as f:
    while f.tell() < 6 << 20:
        f.write(block[: r.randrange(200000, 700000)])
PY
work=$(zel_tmpdir)

# options | installer
zel_install_cases "$src" "$work" <<'CASES'
-m1|m1.exe
-m2|m2.exe
-m3|m3.exe
-m4|m4.exe
-m5|m5.exe
-m3 --solid|m3-solid.exe
-m5 --solid|m5-solid.exe
CASES
zel_log "installer sizes: $(cd "$work" && stat -c '%n %s' ./*.exe | tr '\n' ' ')"
zel_done
