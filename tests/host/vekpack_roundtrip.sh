#!/usr/bin/env bash
# vekpack end to end on the host: create -> list/test/extract over a tree with nested and
# empty folders, empty files, Unicode names, a read-only file and exact times; both Unicode
# name forms; deterministic output; installers (--sfx) and the marker window; the script
# as comment; and failures that must leave nothing behind.
set -u
build=${ZEL_BUILD:?ZEL_BUILD not set}
vek="$build/vekpack"
work=$(mktemp -d "${TMPDIR:-/tmp}/vekpack_rt.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export TZ=UTC
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" >/dev/null 2>&1 || fail "$what"; }

# ---- the tree ----
src="$work/src"
mkdir -p "$src/nested/deeper/deepest" "$src/empty folder" "$src/Документы" "$src/文件夹"
printf 'hello\n' > "$src/hello.txt"
: > "$src/empty.bin"
: > "$src/nested/deeper/deepest/also empty"
head -c 300000 /dev/urandom > "$src/nested/deeper/random.bin"
printf 'report' > "$src/Документы/отчёт 2024.txt"
printf 'data' > "$src/文件夹/数据 😀.bin"
printf 'latin' > "$src/résumé – ÄÖÜ.txt"
printf 'locked' > "$src/read-only.txt"
touch -d '2021-03-04 05:06:07.123456789' "$src/hello.txt"
touch -d '2019-12-31 23:59:59.5' "$src/nested/deeper/random.bin"
touch -d '1975-06-01 12:00:00' "$src/empty.bin"
chmod a-w "$src/read-only.txt"

# mtime of a file to 100 ns, as stored in archives
stamp() { stat -c '%y' "$1" | sed -E 's/([0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{7})[0-9]*/\1/'; }

for form in packed utf8; do
  arc="$work/tree-$form.vek"
  out="$work/out-$form"
  check "create ($form)" "$vek" create -q --names "$form" "$arc" "$src"
  check "test ($form)" "$vek" test -q "$arc"
  check "extract ($form)" "$vek" extract -q "$arc" -o "$out"
  diff -r "$src" "$out" >/dev/null || fail "extracted tree differs ($form)"
  for f in hello.txt nested/deeper/random.bin "Документы/отчёт 2024.txt" "文件夹/数据 😀.bin"; do
    [ "$(stamp "$src/$f")" = "$(stamp "$out/$f")" ] || fail "time of $f ($form): $(stamp "$src/$f") -> $(stamp "$out/$f")"
  done
  [ -d "$out/empty folder" ] || fail "empty folder missing ($form)"
  [ "$(stat -c %A "$out/read-only.txt")" = "-r--r--r--" ] || fail "read-only lost ($form): $(stat -c %A "$out/read-only.txt")"
  case "$(stat -c %y "$out/empty.bin")" in 1980-01-01*) ;; *) fail "time before 1980 not clamped ($form)";; esac
done

# Same input, same bytes; the two name forms differ only where names are not ASCII.
check "second create" "$vek" create -q "$work/again.vek" "$src"
cmp -s "$work/tree-packed.vek" "$work/again.vek" || fail "output not deterministic"

# list: every name shown, in the JSON form too.
"$vek" list "$work/tree-packed.vek" > "$work/list.txt" || fail "list"
for name in 'nested\deeper\random.bin' 'Документы\отчёт 2024.txt' 'résumé – ÄÖÜ.txt' 'empty folder'; do
  grep -qF "$name" "$work/list.txt" || fail "list lacks $name"
done
"$vek" list --json "$work/tree-utf8.vek" > "$work/list.json" || fail "list --json"
python3 - "$work/list.json" <<'PY' || fail "list --json content"
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
names = {e["name"]: e for e in doc["entries"]}
assert "文件夹\\数据 😀.bin" in names, names.keys()
assert names["read-only.txt"]["attributes"] & 1
assert names["empty folder"]["folder"]
assert names["hello.txt"]["modified"] == "2021-03-04T05:06:07.1234567", names["hello.txt"]["modified"]
assert doc["markerOffset"] == 0 and not doc["comment"]
PY

# ---- installers: module + archive, the marker window ----
head -c 1000 /dev/zero > "$work/module.exe"
check "sfx create" "$vek" create -q --sfx "$work/module.exe" "$work/setup.exe" "$src"
check "sfx test" "$vek" test -q "$work/setup.exe"
"$vek" list --json "$work/setup.exe" | grep -q '"markerOffset": 1000' || fail "marker offset after a 1000-byte module"
cmp -s -n 1000 "$work/module.exe" "$work/setup.exe" || fail "module not copied in front"

head -c 524272 /dev/zero > "$work/largest.exe"
check "module of 524,272 bytes accepted" "$vek" create -q --sfx "$work/largest.exe" "$work/edge.exe" "$src/hello.txt"
check "archive at 524,272 found" "$vek" test -q "$work/edge.exe"
head -c 524273 /dev/zero > "$work/toolarge.exe"
"$vek" create -q --sfx "$work/toolarge.exe" "$work/refused.exe" "$src/hello.txt" 2> "$work/err.txt" && fail "module of 524,273 bytes accepted"
grep -q 'too large' "$work/err.txt" || fail "no clear message for a too large module"
[ -e "$work/refused.exe" ] && fail "refused installer left behind"
cp "$work/setup.exe" "$work/has-marker.exe"
"$vek" create -q --sfx "$work/has-marker.exe" "$work/twice.exe" "$src/hello.txt" 2>/dev/null && fail "module with a marker accepted"

# ---- the installation script as comment ----
printf ';Setup script\nPath=Program Files\\Demo\nSilent=1\n' > "$work/script.txt"
printf 'Title=Übersicht – Demo\n' > "$work/script-utf8.txt"
for i in $(seq 60); do printf 'Text=Line %d of a long licence-like script that packs well\n' "$i"; done > "$work/script-long.txt"
for script in script.txt script-utf8.txt script-long.txt; do
  check "create with $script" "$vek" create -q --script "$work/$script" "$work/c.vek" "$src/hello.txt"
  "$vek" list --comment "$work/c.vek" > "$work/comment.out" || fail "list --comment ($script)"
  cmp -s "$work/$script" "$work/comment.out" || fail "comment differs ($script)"
  check "test with comment" "$vek" test -q "$work/c.vek"
done
# a script that compresses is stored packed: the whole archive is smaller than the script
[ "$(stat -c %s "$work/c.vek")" -lt "$(stat -c %s "$work/script-long.txt")" ] || fail "long script stored unpacked"

# ---- failures leave nothing half-written ----
printf 'old' > "$work/keep.vek"
"$vek" create -q "$work/keep.vek" "$src/hello.txt" "$work/does-not-exist" 2>/dev/null && fail "missing input accepted"
[ "$(cat "$work/keep.vek")" = old ] || fail "existing archive damaged by a failed create"
ls "$work" | grep -q 'tmp-' && fail "temporary file left behind"
"$vek" create -q "$work/dup.vek" "$src/hello.txt" "$src/hello.txt" 2>/dev/null && fail "duplicate names accepted"
"$vek" create -q -m9 "$work/bad.vek" "$src" 2>/dev/null && fail "bad level accepted"
"$vek" frobnicate 2>/dev/null && fail "unknown command accepted"
# Names Windows cannot hold as given: archived, with a warning and exit code 1.
mkdir -p "$work/win" && : > "$work/win/README" && : > "$work/win/readme" && : > "$work/win/a:b" && : > "$work/win/con.txt"
"$vek" create -q "$work/win.vek" "$work/win" 2> "$work/warn.txt"; rc=$?
[ "$rc" -eq 1 ] || fail "names Windows cannot hold: exit code $rc, expected 1"
for name in readme a:b con.txt; do grep -q "warning: .*$name" "$work/warn.txt" || fail "no warning for $name"; done
check "archive with warnings still tests" "$vek" test -q "$work/win.vek"
mkdir -p "$work/odd" && : > "$work/odd/back\\slash"
"$vek" create -q "$work/odd.vek" "$work/odd" 2>/dev/null && fail "name with a backslash accepted"
for c in create list test extract; do check "$c --help" "$vek" "$c" --help; done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "vekpack round trips OK"
