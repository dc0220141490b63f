#!/usr/bin/env bash
# Installers whose files are PPM-packed: silent installs of -mppm archives (default model,
# a 1 MiB model that restarts many times, a solid archive) and of the automatic choice
# of -m5 (also solid, where text and binary files share one stream and a file of text,
# code and text switches between PPM and LZ inside itself) come out identical; a damaged
# PPM file ends with the CRC error (exit 3).
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"

src=$(zel_tmpdir)
mkdir -p "$src/docs"
cp /usr/share/common-licenses/GPL-3 "$src/docs/licence.txt" 2>/dev/null ||
  seq 1 20000 >"$src/docs/licence.txt"
python3 - "$src/story.txt" <<'PY'
import sys
words = ("the installer reads its archive and writes every file back exactly as it was packed "
         "model order memory restart context symbol escape window match table").split()
s, out, size = 7, [], 0
while size < 1500000:
    s = (s * 1103515245 + 12345) % 2**32
    out.append(words[(s >> 16) % len(words)] + ("\r\n" if (s >> 8) % 13 == 0 else " "))
    if (s >> 4) % 97 == 0:
        out.append("%08x %d\r\n" % (s, s % 100000))
    size += len(out[-1]) + 8
open(sys.argv[1], "w", newline="").write("".join(out))
PY
printf 'notes\n' >"$src/docs/notes.txt"
mkdir -p "$src/bin"
cp "$ZEL_MODULE" "$src/bin/module.exe"
head -c 300000 "$src/story.txt" | cat - "$ZEL_MODULE" "$src/docs/licence.txt" >"$src/bin/mixed.dat"
work=$(zel_tmpdir)

# options | installer
zel_install_cases "$src" "$work" <<'CASES'
-mppm|default.exe
-mppm:8:1|restarts.exe
--solid -mppm:4:2|solid.exe
-m5|auto.exe
--solid -m5|auto-solid.exe
CASES

# One byte of the PPM-packed story changed: the CRC check reports it.
cp "$work/default.exe" "$work/damaged.exe"
python3 - "$work/damaged.exe" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.rfind(b"story.txt")
assert at >= 0
data[at + 4000] ^= 0x55
open(path, "wb").write(data)
PY
dir=$(zel_tmpdir)
cp "$work/damaged.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui click "$caption" 1 >/dev/null
zel_ui wait Error 120000 >/dev/null
zel_check "[damaged] summary box" "$(zel_ui text Error 65535 | head -1)" "Some installation files are corrupt."
zel_ui click Error 1 >/dev/null
zel_ui gone Error >/dev/null
zel_check_contains "[damaged] information area" "$(zel_ui text "$caption" 103)" "CRC failed in story.txt"
zel_ui click "$caption" 1 >/dev/null
zel_check "[damaged] exit code" "$(zel_exit_code 60)" 3
zel_done
