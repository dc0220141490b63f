#!/usr/bin/env bash
# Installing through the start dialog: the dialog's texts, Install clicked at level 0, a
# level-2 script that installs by itself, and Cancel before Install (exit code 255).
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"

src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
zel_make_installer "$work/plain.exe" "" "$src"
printf 'Title=Demo Setup\r\nText=Welcome to the <b>demo</b>.\r\nSilent=2\r\n' >"$work/level2.txt"
zel_make_installer "$work/level2.exe" "$work/level2.txt" "$src"

# Level 0, no script: the help text, the current folder as destination, Install.
dir=$(zel_tmpdir)
cp "$work/plain.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_check "help text shown" "$(zel_ui text "$caption" 103 | head -1)" " Press Install button to start extraction."
zel_check "destination is the current folder" "$(zel_ui text "$caption" 101)" "Z:${dir//\//\\}"
zel_check "Install enabled" "$(zel_ui enabled "$caption" 1)" 1
zel_shot start-dialog
zel_ui click "$caption" 1 >/dev/null
zel_check "Install clicked: exit code" "$(zel_exit_code 60)" 0
zel_check "Install clicked: files" "$(cat "$dir/readme.txt" "$dir/docs/notes.txt" | tr -d '\r')" "Hello from the installer
notes"
zel_check "Install clicked: data intact" "$(cmp "$src/data.txt" "$dir/data.txt" && echo same)" same

# Level 2: the dialog appears with the script's caption and installs by itself.
dir=$(zel_tmpdir)
cp "$work/level2.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_check "level 2: exit code" "$(zel_exit_code 60)" 0
zel_check "level 2: files" "$(cat "$dir/docs/notes.txt")" notes

# Cancel before Install.
dir=$(zel_tmpdir)
cp "$work/plain.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui click "$caption" 2 >/dev/null
zel_check "Cancel: exit code" "$(zel_exit_code 60)" 255
zel_check "Cancel: nothing extracted" "$(ls "$dir")" setup.exe

# The close box counts as Cancel.
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui close "$caption" >/dev/null
zel_check "close box: exit code" "$(zel_exit_code 60)" 255
zel_done
