#!/usr/bin/env bash
# Checks the shipped module of a win32 tree: a PE32 i386 image that imports only
# system DLLs (it must start on a bare Windows). Usage: check-module.sh build/win32
set -euo pipefail
tree=${1:-build/win32}
exe="$tree/zelmor_sfx.exe"
if [ ! -f "$exe" ]; then echo "check-module: $exe not built yet (skipped)"; exit 0; fi
file "$exe" | grep -q 'PE32 executable.*Intel 80386' || { echo "check-module: $exe is not a PE32 i386 image"; file "$exe"; exit 1; }
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|ole32|oleaut32|advapi32|msvcrt|riched20|riched32|version|uxtheme)\.dll$'
bad=0
for dll in $(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
  echo "$dll" | grep -Eq "$allowed" || { echo "check-module: unexpected import $dll"; bad=1; }
done
# The module finds the first archive marker in its own file: the image must not hold one.
if LC_ALL=C grep -qaP 'Vek!\x1a\x07\x00' "$exe"; then echo "check-module: $exe contains an archive marker"; bad=1; fi
[ $bad -eq 0 ] || exit 1
echo "check-module: $exe ok ($(stat -c %s "$exe") bytes)"
