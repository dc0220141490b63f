#!/usr/bin/env bash
# The licence dialog: its caption and plain text from the script; Accept installs, Decline,
# Escape and the close box end the run with exit code 255 and extract nothing.
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"

src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
cat >"$work/script.txt" <<'SCRIPT'
Title=Demo Setup
License=Demo licence
{
Terms of use:

You may use this demo freely.
}
SCRIPT
zel_make_installer "$work/setup.exe" "$work/script.txt" "$src"

# how the licence is left | exit code | extracted?
while IFS='|' read -r how code extracted; do
  [ -n "$how" ] || continue
  dir=$(zel_tmpdir)
  cp "$work/setup.exe" "$dir/"
  zel_start "$dir" setup.exe
  zel_ui wait "Demo licence" 30000 >/dev/null
  zel_check "[$how] licence shown" "$?" 0
  if [ "$how" = accept ]; then
    zel_check_contains "licence text" "$(zel_ui text "Demo licence" 101)" "You may use this demo freely."
    zel_shot license-dialog
  fi
  case $how in
    accept) zel_ui click "Demo licence" 1 ;;
    decline) zel_ui click "Demo licence" 2 ;;
    escape) zel_ui escape "Demo licence" ;;
    closebox) zel_ui close "Demo licence" ;;
  esac >/dev/null
  if [ "$how" = accept ]; then
    zel_ui wait "Demo Setup" 30000 >/dev/null
    zel_ui click "Demo Setup" 1 >/dev/null
  fi
  zel_check "[$how] exit code" "$(zel_exit_code 60)" "$code"
  zel_check "[$how] extracted" "$([ -f "$dir/readme.txt" ] && echo yes || echo no)" "$extracted"
done <<'CASES'
accept|0|yes
decline|255|no
escape|255|no
closebox|255|no
CASES
zel_done
