#!/usr/bin/env bash
# Encrypted installers under Wine beyond the basic prompt cases of ui_password.sh: files
# with the newer key derivation, a wrong password that leaves no file at all, and
# encrypted headers, where the password is asked once before the start dialog (the
# script itself is encrypted), a wrong one stops with text 112 and Cancel ends the run
# as a user break (exit 255).
. "$(dirname "$0")/lib.sh"
zel_require
caption="Zelmor self-extracting archive"
prompt="Enter password"
secret="open sesame"

src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
printf '%s\n' "$secret" >"$work/password.txt"
printf 'Title=Secret setup\r\n' >"$work/script.txt"
zel_make_installer "$work/files36.exe" "" "$src" -m0 --new-key --password-file "$work/password.txt"
zel_make_installer "$work/headers.exe" "$work/script.txt" "$src" --encrypt-headers \
  --password-file "$work/password.txt"

# zel_answer_prompt ANSWER: waits for the password prompt; types ANSWER and presses OK, or
# presses Cancel when ANSWER is "cancel".
zel_answer_prompt() {
  zel_ui wait "$prompt" 30000 >/dev/null || { zel_log "no password prompt"; return 1; }
  if [ "$1" == cancel ]; then
    zel_ui click "$prompt" 2 >/dev/null
  else
    zel_ui type "$prompt" 101 "$1" click "$prompt" 1 >/dev/null
  fi
}

# Files encrypted with the newer key derivation: the prompt names the first file, and the
# right password installs everything.
dir=$(zel_tmpdir)
cp "$work/files36.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui click "$caption" 1 >/dev/null
zel_ui wait "$prompt" 30000 >/dev/null
zel_check "version 36: prompt names the first file" "$(zel_ui text "$prompt" 102)" data.txt
zel_shot crypt-prompt
zel_answer_prompt "$secret"
zel_check "version 36: exit code" "$(zel_exit_code 90)" 0
zel_check "version 36: data intact" "$(cmp "$src/data.txt" "$dir/data.txt" && echo same)" same

# A wrong password: every encrypted file fails its check (text 112) and no file is left.
dir=$(zel_tmpdir)
cp "$work/files36.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$caption" 30000 >/dev/null
zel_ui click "$caption" 1 >/dev/null
zel_answer_prompt "open sesamE"
zel_ui wait Error 60000 >/dev/null
zel_ui click Error 1 >/dev/null
zel_ui gone Error >/dev/null
zel_check_contains "wrong password: text 112" "$(zel_ui text "$caption" 103)" \
  "CRC failed in the encrypted file data.txt (wrong password ?)"
zel_ui click "$caption" 1 >/dev/null
zel_check "wrong password: exit code" "$(zel_exit_code 60)" 3
zel_check "wrong password: no file left" "$(zel_files_in "$dir")" "./setup.exe "

# Encrypted headers: asked once, before the start dialog (the script itself is encrypted),
# and never again for the files.
dir=$(zel_tmpdir)
cp "$work/headers.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_ui wait "$prompt" 30000 >/dev/null
zel_check_contains "headers: prompt names the installer" "$(zel_ui text "$prompt" 102)" setup.exe
zel_answer_prompt "$secret"
zel_ui wait "Secret setup" 30000 >/dev/null
zel_check "headers: the encrypted script was read" "$(zel_ui text "Secret setup" 0)" "Secret setup"
zel_ui click "Secret setup" 1 >/dev/null
zel_check "headers: exit code" "$(zel_exit_code 90)" 0
zel_check "headers: data intact" "$(cmp "$src/data.txt" "$dir/data.txt" && echo same)" same

# Encrypted headers and a wrong password: text 112 names the installer, the script stays
# unread, Install asks no more and ends with exit 3 and nothing extracted.
dir=$(zel_tmpdir)
cp "$work/headers.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_answer_prompt "open sesamE"
zel_ui wait "$caption" 30000 >/dev/null
zel_check_contains "headers, wrong: text 112" "$(zel_ui text "$caption" 103)" "setup.exe (wrong password ?)"
zel_ui click "$caption" 1 >/dev/null
zel_ui wait Error 60000 >/dev/null
zel_check "headers, wrong: summary box" "$(zel_ui text Error 65535 | head -1)" "Some installation files are corrupt."
zel_ui click Error 1 >/dev/null
zel_ui gone Error >/dev/null
zel_ui click "$caption" 1 >/dev/null
zel_check "headers, wrong: exit code" "$(zel_exit_code 60)" 3
zel_check "headers, wrong: no file" "$(zel_files_in "$dir")" "./setup.exe "

# Encrypted headers and Cancel at the first prompt.
dir=$(zel_tmpdir)
cp "$work/headers.exe" "$dir/setup.exe"
zel_start "$dir" setup.exe
zel_answer_prompt cancel
zel_check "headers, cancel: exit code" "$(zel_exit_code 60)" 255
zel_check "headers, cancel: no file" "$(zel_files_in "$dir")" "./setup.exe "
zel_done
