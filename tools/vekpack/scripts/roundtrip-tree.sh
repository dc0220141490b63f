#!/usr/bin/env bash
# Round trip of a real folder tree through vekpack: create, test, extract, compare.
# Usage: roundtrip-tree.sh VEKPACK TREE [WORKDIR] [create options...]
# Prints files, bytes and the time of each step. Links to folders and special files are
# left out by vekpack (it says so); the comparison skips them the same way.
set -eu
vek=$1 tree=$2 work=${3:-$(mktemp -d)}
shift $(( $# >= 3 ? 3 : $# ))
mkdir -p "$work"
arc="$work/tree.vek" out="$work/out"
rm -rf "$arc" "$out"
now() { date +%s.%N; }
t0=$(now); rc=0; "$vek" create -q "$@" "$arc" "$tree" 2> "$work/create.err" || rc=$?; [ "$rc" -le 1 ] || { cat "$work/create.err"; exit 1; }
t1=$(now); "$vek" test -q "$arc"
t2=$(now); "$vek" extract -q "$arc" -o "$out"
t3=$(now)
files=$(find "$tree" -type f | wc -l)
linked=$(find "$tree" -type l -xtype f | wc -l)
bytes=$(find "$tree" \( -type f -o \( -type l -xtype f \) \) -print0 | xargs -0 stat -L -c %s | awk '{s+=$1} END {print s+0}')
diff -r --no-dereference "$tree" "$out" > "$work/diff.txt" 2>&1 || true
# Links to files are stored as the files they point to; links to folders are left out.
differences=$(grep -v -E '^(Only in .*|File .* is a symbolic link while file .* is a regular file|Symbolic links .*)' "$work/diff.txt" | wc -l)
echo "tree:        $tree"
echo "files:       $files regular + $linked links to files; $bytes bytes"
echo "archive:     $(stat -c %s "$arc") bytes; warnings: $(grep -c warning "$work/create.err" || true)"
printf 'create:      %.2f s\ntest:        %.2f s\nextract:     %.2f s\n' "$(echo "$t1 - $t0" | bc)" "$(echo "$t2 - $t1" | bc)" "$(echo "$t3 - $t2" | bc)"
echo "differences: $differences (see $work/diff.txt)"
# Every extracted file must equal its source.
mismatch=0
while IFS= read -r -d '' f; do cmp -s "$tree/$f" "$out/$f" || mismatch=$((mismatch + 1)); done < <(cd "$out" && find . -type f -print0)
echo "extracted:   $(find "$out" -type f | wc -l) files, $(find "$out" -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}') bytes; content mismatches: $mismatch"
