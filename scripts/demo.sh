#!/usr/bin/env bash
# The main job: installs what is needed, builds the three trees, packs demo/files with the
# demo script into installers (the shipped 32-bit one and its 64-bit twin), runs the twin
# under Wine (it shows its start dialog and installs by itself) and checks what it installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh host win32 win64
out=build/demo
rm -rf "$out"; mkdir -p "$out"
pack() { build/host/vekpack create -m3 --sfx "$1" --script demo/script.txt "$2" demo/files; }
pack build/win32/zelmor_sfx.exe "$out/demo-setup.exe"
pack build/win64/zelmor_sfx.exe "$out/demo-setup64.exe"
ls -l "$out"
export WINEPREFIX="$root/build/demo/wineprefix"
rm -rf "$WINEPREFIX/drive_c/ZelmorDemo" 2>/dev/null || true
set +e
bash scripts/wine-run.sh "$out/demo-setup64.exe"
rc=$?
set -e
echo "installer exit code: $rc"
installed="$WINEPREFIX/drive_c/ZelmorDemo"
diff -r demo/files "$installed" && echo "demo: installed files match demo/files ($installed)"
[ "$rc" -eq 0 ]
