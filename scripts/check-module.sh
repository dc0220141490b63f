#!/usr/bin/env bash
# Checks the module of a Windows tree: the right PE image kind (PE32 i386 for the shipped
# win32 build, PE32+ x86-64 for the twin), imports from system DLLs only (it must start on
# a bare Windows), and no archive marker inside the image (the module searches its own file
# for the first marker). Usage: check-module.sh build/win32|build/win64
set -euo pipefail
tree=${1:-build/win32}
exe="$tree/zelmor_sfx.exe"
if [ ! -f "$exe" ]; then echo "check-module: $exe not built"; exit 1; fi
case "$tree" in
  *win64*) kind='PE32\+ executable.*x86-64'; objdump=x86_64-w64-mingw32-objdump ;;
  *)       kind='PE32 executable.*Intel 80386'; objdump=i686-w64-mingw32-objdump ;;
esac
file "$exe" | grep -Eq "$kind" || { echo "check-module: $exe is not the expected image kind"; file "$exe"; exit 1; }
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|ole32|oleaut32|advapi32|msvcrt|riched20|riched32|version|uxtheme)\.dll$'
bad=0
for dll in $($objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
  echo "$dll" | grep -Eq "$allowed" || { echo "check-module: unexpected import $dll"; bad=1; }
done
if LC_ALL=C grep -qaP 'Vek!\x1a\x07\x00' "$exe"; then echo "check-module: $exe contains an archive marker"; bad=1; fi
[ $bad -eq 0 ] || exit 1
echo "check-module: $exe ok ($(stat -c %s "$exe") bytes)"
