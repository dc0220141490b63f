#!/usr/bin/env bash
# The silent switch of the command line: which command lines run hidden (extract and exit
# 0 on their own) and which show the start dialog (left with Cancel: exit code 255).
. "$(dirname "$0")/lib.sh"
zel_require

src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
zel_make_installer "$work/setup.exe" "" "$src"

caption="Zelmor self-extracting archive"
# command line | hidden?
while IFS='|' read -r line hidden; do
  [ -n "$line" ] || continue
  dir=$(zel_tmpdir)
  cp "$work/setup.exe" "$dir/"
  zel_start "$dir" "$ZEL_UIDRIVER" run "$line"
  if [ "$hidden" = yes ]; then
    zel_check "[$line] exit code" "$(zel_exit_code 60)" 0
    zel_check "[$line] extracted" "$(cat "$dir/docs/notes.txt" 2>/dev/null)" notes
  else
    zel_ui wait "$caption" 30000 >/dev/null
    zel_check "[$line] dialog shown" "$?" 0
    zel_ui click "$caption" 2 >/dev/null
    zel_check "[$line] exit code" "$(zel_exit_code 60)" 255
    zel_check "[$line] nothing extracted" "$(ls "$dir")" setup.exe
  fi
done <<'CASES'
setup.exe /s|yes
setup.exe /S|yes
setup.exe /x -s|yes
setup.exe /s /y|yes
setup.exe /silent|no
setup.exe /x "/s"|no
setup.exe -s|no
CASES
zel_done
