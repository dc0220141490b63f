#!/usr/bin/env bash
# Installers of a folder of PE files with filters: made with the automatic filter choice
# and with filters off, both install silently with identical files, and the filtered one
# is the smaller (PPM packing sends filter records; so does LZ once its encoder does).
. "$(dirname "$0")/lib.sh"
zel_require

src=$(zel_tmpdir)
dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
for f in win32u.dll glu32.dll bluetoothapis.dll wintypes.dll; do
  cp "$dlls/$f" "$src/" 2>/dev/null
done
if [ -z "$(ls "$src")" ]; then
  zel_log "SKIP: no PE files found in $dlls"
  exit 0
fi
work=$(zel_tmpdir)

# options | installer
zel_install_cases "$src" "$work" <<'CASES'
-mppm --filter=auto|ppm-filtered.exe
-mppm --filter=off|ppm-plain.exe
-m3 --filter=auto|lz-filtered.exe
--solid -mppm --filter=x86|ppm-solid-x86.exe
CASES

filtered=$(stat -c %s "$work/ppm-filtered.exe")
plain=$(stat -c %s "$work/ppm-plain.exe")
zel_log "PPM installer: $filtered bytes with filters, $plain without"
[ "$filtered" -lt "$plain" ]
zel_check "filtered installer is smaller" "$?" 0
zel_done
