#!/usr/bin/env bash
# Cancel pressed while Install is extracting (no error shown yet): the dialog ends at once,
# the work stops at its next check, the half-written file is removed, exit code 255.
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"

src=$(zel_tmpdir)
printf 'small\n' >"$src/a.txt"
head -c 256M /dev/zero >"$src/big.bin"  # stored: long enough to cancel in the middle
work=$(zel_tmpdir)
zel_make_installer "$work/setup.exe" "" "$src" -m0
rm -rf "$src"

dir=$(zel_tmpdir)
cp "$work/setup.exe" "$dir/"
rm -rf "$work"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui click "$caption" 1 >/dev/null
for _ in $(seq 100); do
  [ -f "$dir/big.bin" ] && break
  sleep 0.1
done
zel_check "Install disabled while extracting" "$(zel_ui enabled "$caption" 1)" 0
zel_ui click "$caption" 2 >/dev/null
zel_check "exit code" "$(zel_exit_code 120)" 255
zel_check "earlier file kept" "$(cat "$dir/a.txt" 2>/dev/null)" small
zel_check "half-written file removed" "$([ -e "$dir/big.bin" ] && echo present || echo removed)" removed
zel_done
