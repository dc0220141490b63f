#!/usr/bin/env bash
# The Windows build of vekpack under Wine: it reads archives made by the host packer
# (test, extract, compare with the source tree) and, given the same tree, writes the very
# same bytes as the host packer (stored, LZ, and the LZ/PPM choice of -m5).
set -u
: "${ZEL_BUILD:?}" "${ZEL_HOST_BUILD:?}" "${ZEL_SOURCE:?}"
: "${ZEL_WINE_RUN:=$ZEL_SOURCE/scripts/wine-run.sh}"
export WINEPREFIX=${WINEPREFIX:-$ZEL_BUILD/wineprefix}
host="$ZEL_HOST_BUILD/vekpack"
win="$ZEL_BUILD/vekpack.exe"
for f in "$host" "$win"; do [ -f "$f" ] || { echo "SKIP: $f is not built"; exit 0; }; done

work=$(mktemp -d "$ZEL_BUILD/vekpack_wine.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p tree/nested/deeper "tree/empty folder" "tree/Документы"
printf 'hello\r\n' > tree/hello.txt
: > tree/empty.bin
head -c 200000 /dev/urandom > tree/nested/deeper/random.bin
seq 1 20000 > tree/nested/numbers.txt
printf 'report' > "tree/Документы/отчёт.txt"
printf 'locked' > tree/read-only.txt
chmod a-w tree/read-only.txt
touch -d '2021-03-04 05:06:07.1234567' tree/hello.txt

for method in -m0 -m3 -m5; do
  "$host" create -q "$method" host.vek tree || fail "host create $method"
  "$ZEL_WINE_RUN" "$win" test -q host.vek || fail "wine test $method"
  rm -rf out
  "$ZEL_WINE_RUN" "$win" extract -q host.vek -o out || fail "wine extract $method"
  diff -r tree out >/dev/null || fail "tree extracted under Wine differs ($method)"
  "$ZEL_WINE_RUN" "$win" create -q "$method" win.vek tree || fail "wine create $method"
  cmp -s host.vek win.vek || fail "host and Windows builds wrote different bytes ($method)"
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "vekpack under Wine OK"
