#!/usr/bin/env bash
# Benchmark (not a test): time from starting an installer under Wine until its start dialog
# is visible, next to a bare dialog program started the same way. Both times include the
# dialog driver's own start, so the difference is what the installer adds.
# Usage: ZEL_BUILD=build/win64 ZEL_SOURCE=. ZEL_HOST_BUILD=build/host bash bench/ui_startup_time.sh [ROUNDS]
. "$(dirname "$0")/../tests/e2e/lib.sh"
zel_require
rounds=${1:-5}
src=$(zel_tmpdir)
zel_demo_files "$src"
work=$(zel_tmpdir)
zel_make_installer "$work/setup.exe" "" "$src"
cp "$ZEL_BUILD/bare_dialog.exe" "$work/"
zel_start "$work" bare_dialog.exe  # warm-up: the first Wine start pays for loading
zel_ui wait "Bare dialog" 30000 close "Bare dialog" >/dev/null
zel_exit_code 30 >/dev/null
for ((round = 1; round <= rounds; round++)); do
  for prog in "bare_dialog.exe:Bare dialog" "setup.exe:Zelmor self-extracting archive"; do
    exe=${prog%%:*}
    caption=${prog#*:}
    t0=$(date +%s%N)
    zel_start "$work" "$exe"
    zel_ui wait "$caption" 30000 >/dev/null
    t1=$(date +%s%N)
    echo "$exe $(((t1 - t0) / 1000000))"
    zel_ui close "$caption" >/dev/null
    zel_exit_code 30 >/dev/null
  done
done >"$work/times"
for exe in bare_dialog.exe setup.exe; do
  runs=$(awk -v e="$exe" '$1 == e {print $2}' "$work/times" | sort -n | tr '\n' ' ')
  set -- $runs
  shift $(($# / 2))
  printf '%-16s median %5d ms  (runs: %s)\n' "$exe" "$1" "$runs"
done
