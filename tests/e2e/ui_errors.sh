#!/usr/bin/env bash
# Errors at the end of Install: damaged data (text 132, exit 3), a file that cannot be
# created (text 131, exit 9), and a destination that cannot be entered (exit 1).
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"

src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
zel_make_installer "$work/damaged.exe" "" "$src" -m0
zel_patch_byte "$work/damaged.exe" "2999"
printf 'Overwrite=1\r\n' >"$work/overwrite.txt"
zel_make_installer "$work/overwrite.exe" "$work/overwrite.txt" "$src"

# installer | started | how the destination is prepared | summary text | line in the area | exit code
# (a silent run shows its dialog only once the summary box has been answered)
while IFS='|' read -r exe started prepare summary line code; do
  [ -n "$exe" ] || continue
  dir=$(zel_tmpdir)
  cp "$work/$exe" "$dir/setup.exe"
  [ "$prepare" = folder ] && mkdir "$dir/readme.txt"
  if [ "$started" = silent ]; then
    zel_start "$dir" setup.exe /s
  else
    zel_start "$dir" setup.exe
    zel_ui wait "$caption" 30000 >/dev/null
    zel_ui click "$caption" 1 >/dev/null
  fi
  zel_ui wait Error 60000 >/dev/null
  zel_check "[$exe] summary box" "$(zel_ui text Error 65535 | head -1)" "$summary"
  [ "$started" = silent ] || zel_shot "close-state-$exe"
  zel_ui click Error 1 >/dev/null
  zel_ui gone Error >/dev/null
  zel_check "[$exe] button reads Close" "$(zel_ui text "$caption" 1)" Close
  zel_check_contains "[$exe] information area" "$(zel_ui text "$caption" 103)" "$line"
  zel_ui click "$caption" 1 >/dev/null
  zel_check "[$exe] exit code" "$(zel_exit_code 60)" "$code"
done <<'CASES'
damaged.exe|click|-|Some installation files are corrupt.|CRC failed in data.txt|3
overwrite.exe|click|folder|Some files could not be created.|Cannot create readme.txt|9
damaged.exe|silent|-|Some installation files are corrupt.|CRC failed in data.txt|3
CASES

# A destination that cannot be created or entered.
dir=$(zel_tmpdir)
cp "$work/overwrite.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui type "$caption" 101 'Q:\nowhere\app' click "$caption" 1 >/dev/null
zel_ui wait Error 30000 >/dev/null
zel_check "inaccessible: box text" "$(zel_ui text Error 65535)" '"Q:\nowhere\app"
folder is not accessible'
zel_ui click Error 1 >/dev/null
zel_check "inaccessible: exit code" "$(zel_exit_code 60)" 1
zel_check "inaccessible: nothing extracted" "$(ls "$dir")" setup.exe
zel_done
