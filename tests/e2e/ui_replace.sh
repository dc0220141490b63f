#!/usr/bin/env bash
# The replace prompt: each answer's effect on the existing files, and Cancel (exit 255).
. "$(dirname "$0")/lib.sh"
zel_require
prompt="Confirm file replace"

src=$(zel_tmpdir)
printf 'new a' >"$src/a.txt"
printf 'new b' >"$src/b.txt"
work=$(zel_tmpdir)
zel_make_installer "$work/setup.exe" "" "$src" -m0

# answers (one per prompt; 110:NAME renames) | a.txt | b.txt | renamed | exit code
# (nothing extracted at all ends with the warning code 1)
while IFS='|' read -r answers a b renamed code; do
  [ -n "$answers" ] || continue
  dir=$(zel_tmpdir)
  cp "$work/setup.exe" "$dir/"
  printf 'old a' >"$dir/a.txt"
  printf 'old b' >"$dir/b.txt"
  zel_start "$dir" setup.exe /s
  files=(a.txt b.txt)
  n=0
  for answer in $answers; do
    if ! zel_wait_text "$prompt" 101 "${files[$n]}"; then
      zel_check "[$answers] prompt for ${files[$n]}" missing shown
      break
    fi
    if [ "$n" -eq 0 ] && [ "$answers" = "108 109" ]; then
      zel_check_contains "existing size shown" "$(zel_ui text "$prompt" 104)" "5 bytes"
      zel_check_contains "new date shown" "$(zel_ui text "$prompt" 107)" "modified on"
      zel_shot replace-dialog
    fi
    case $answer in
      110:*)
        zel_ui click "$prompt" 110 >/dev/null
        zel_ui wait Rename 30000 >/dev/null
        zel_check "rename shows the old name" "$(zel_ui text Rename 101)" a.txt
        zel_ui type Rename 102 "${answer#110:}" click Rename 1 >/dev/null
        ;;
      *) zel_ui click "$prompt" "$answer" >/dev/null ;;
    esac
    n=$((n + 1))
  done
  if [ "$answers" = 113 ]; then
    # A cancel ends the run through its fatal path: the hidden dialog shows with "Close".
    zel_ui wait "Zelmor self-extracting archive" 30000 >/dev/null
    zel_check "[$answers] button reads Close" "$(zel_ui text "Zelmor self-extracting archive" 1)" Close
    zel_ui click "Zelmor self-extracting archive" 1 >/dev/null
  fi
  zel_check "[$answers] exit code" "$(zel_exit_code 60)" "$code"
  zel_check "[$answers] a.txt" "$(cat "$dir/a.txt")" "$a"
  zel_check "[$answers] b.txt" "$(cat "$dir/b.txt")" "$b"
  [ "$renamed" = - ] || zel_check "[$answers] renamed file" "$(cat "$dir/$renamed" 2>&1)" "new a"
done <<'CASES'
108 109|new a|old b|-|0
109 108|old a|new b|-|0
111|new a|new b|-|0
112|old a|old b|-|1
110:renamed.txt 109|old a|old b|renamed.txt|0
113|old a|old b|-|255
CASES
zel_done
