#!/usr/bin/env bash
# The password prompt of an installer with encrypted files: the right password installs,
# a wrong one shows the damaged-files summary (exit 3);
# Cancel breaks the run before anything is extracted and ends it as a user break (255).
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"
prompt="Enter password"

src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
ZEL_PASSWORD='open sesame' zel_make_installer "$work/setup.exe" "" "$src" --password-env ZEL_PASSWORD

# typed password or "cancel" | exit code | extracted readme
while IFS='|' read -r typed code extracted; do
  [ -n "$typed" ] || continue
  dir=$(zel_tmpdir)
  cp "$work/setup.exe" "$dir/"
  zel_start "$dir" setup.exe /s
  zel_ui wait "$prompt" 30000 >/dev/null
  zel_check "[$typed] prompt shown" "$?" 0
  if [ "$typed" = cancel ]; then
    zel_ui click "$prompt" 2 >/dev/null
  else
    zel_ui type "$prompt" 101 "$typed" click "$prompt" 1 >/dev/null
  fi
  if [ "$code" = 3 ]; then
    # a wrong password: the summary box, then the dialog in its "Close" state
    zel_ui wait Error 30000 >/dev/null
    zel_check "[$typed] summary" "$(zel_ui text Error 65535 | head -1)" "Some installation files are corrupt."
    zel_ui click Error 1 >/dev/null
    zel_check_contains "[$typed] area" "$(zel_ui text "$caption" 103)" "(wrong password ?)"
    zel_ui click "$caption" 1 >/dev/null
  fi
  zel_check "[$typed] exit code" "$(zel_exit_code 60)" "$code"
  zel_check "[$typed] readme" "$(cat "$dir/readme.txt" 2>/dev/null | tr -d '\r')" "$extracted"
done <<'CASES'
open sesame|0|Hello from the installer
wrong|3|
cancel|255|
CASES
zel_done
