# Shared helpers of the end-to-end tests: build installers with the host packer, run them
# under Wine in the background, drive their dialogs with the ui driver, take screenshots.
# Source it from a test script; the environment comes from CTest (see cmake/tests.cmake):
# ZEL_BUILD (win64 tree), ZEL_SOURCE, ZEL_HOST_BUILD (tree with vekpack), ZEL_WINE_RUN.
set -u

: "${ZEL_BUILD:?set ZEL_BUILD to the win64 build tree}"
: "${ZEL_SOURCE:?set ZEL_SOURCE to the source tree}"
: "${ZEL_HOST_BUILD:?set ZEL_HOST_BUILD to the host build tree}"
: "${ZEL_WINE_RUN:=$ZEL_SOURCE/scripts/wine-run.sh}"
export WINEPREFIX=${WINEPREFIX:-$ZEL_BUILD/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}

ZEL_MODULE=${ZEL_MODULE:-$ZEL_BUILD/zelmor_sfx.exe}
ZEL_VEKPACK=${ZEL_VEKPACK:-$ZEL_HOST_BUILD/vekpack}
ZEL_UIDRIVER=${ZEL_UIDRIVER:-$ZEL_BUILD/uidriver.exe}
ZEL_SHOTS=${ZEL_SHOTS:-/tmp/shots}
ZEL_FAILURES=0
ZEL_PIDS=()

zel_log() { printf '%s\n' "$*" >&2; }

# Skips the whole script (exit 0 with a note) when a needed program is missing.
zel_require() {
  local f
  for f in "$ZEL_MODULE" "$ZEL_VEKPACK" "$ZEL_UIDRIVER"; do
    if [ ! -x "$f" ] && [ ! -f "$f" ]; then
      zel_log "SKIP: $f is not built"
      exit 0
    fi
  done
}

# Every work folder of a script lives below one root, removed at exit (also when the
# folders were made inside command substitutions).
ZEL_TMPROOT=$(mktemp -d "$ZEL_BUILD/e2e.XXXXXX")

# A fresh work folder for one case.
zel_tmpdir() { mktemp -d "$ZEL_TMPROOT/case.XXXXXX"; }

# zel_kill_tree PID: stops a process started here and everything it started.
zel_kill_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do zel_kill_tree "$child"; done
  kill "$1" 2>/dev/null
}

zel_cleanup() {
  local p
  for p in "${ZEL_PIDS[@]}"; do zel_kill_tree "$p"; done
  [ -n "${ZEL_KEEP:-}" ] || rm -rf "$ZEL_TMPROOT"
}
trap zel_cleanup EXIT

# zel_make_installer OUT.exe SCRIPT|"" DIR [PACKER OPTIONS...]: packs the contents of DIR
# (names relative to it) into an installer with SCRIPT as its comment.
zel_make_installer() {
  local out=$1 script=$2 dir=$3
  shift 3
  local args=(create -q --sfx "$ZEL_MODULE")
  [ -n "$script" ] && args+=(--comment "$script")
  if ! (cd "$dir" && "$ZEL_VEKPACK" "${args[@]}" "$@" "$out" .) >/dev/null; then
    zel_log "FAIL: vekpack could not make $out"
    exit 1
  fi
}

# zel_start DIR INSTALLER [ARGS...]: starts the installer in DIR in the background; its
# exit code will be written to the file named in ZEL_EXITFILE.
zel_start() {
  local dir=$1
  shift
  ZEL_EXITFILE=$(mktemp "$ZEL_TMPROOT/exit.XXXXXX")
  rm -f "$ZEL_EXITFILE"
  (
    cd "$dir" || exit
    "$ZEL_WINE_RUN" "$@" >/dev/null 2>&1
    echo $? >"$ZEL_EXITFILE.part" && mv "$ZEL_EXITFILE.part" "$ZEL_EXITFILE"
  ) &
  ZEL_PID=$!
  ZEL_PIDS+=("$ZEL_PID")
}

# zel_exit_code [SECONDS]: waits for the installer started last and prints its exit code
# ("timeout" when it does not end in time; it is then stopped).
zel_exit_code() {
  local limit=${1:-60} start=$SECONDS
  while [ ! -f "$ZEL_EXITFILE" ]; do
    if [ $((SECONDS - start)) -ge "$limit" ]; then
      zel_kill_tree "$ZEL_PID"
      echo timeout
      return
    fi
    sleep 0.1
  done
  cat "$ZEL_EXITFILE"
}

# zel_ui ARGS...: runs the dialog driver (see tests/tools/uidriver.cpp); output has the
# line ends of Windows removed.
zel_ui() { "$ZEL_WINE_RUN" "$ZEL_UIDRIVER" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# zel_shot NAME: screenshot of the whole virtual display into $ZEL_SHOTS/NAME.png.
zel_shot() {
  local n
  n=$(cat "$WINEPREFIX.display" 2>/dev/null) || return 0
  command -v import >/dev/null || return 0
  mkdir -p "$ZEL_SHOTS"
  DISPLAY=":$n" import -window root "$ZEL_SHOTS/$1.png" 2>/dev/null || true
}

# zel_check NAME ACTUAL EXPECTED: records a failure when they differ.
zel_check() {
  if [ "$2" == "$3" ]; then
    zel_log "ok   $1"
  else
    zel_log "FAIL $1: got [$2], expected [$3]"
    ZEL_FAILURES=$((ZEL_FAILURES + 1))
  fi
}

# zel_check_contains NAME TEXT PART
zel_check_contains() {
  if [[ "$2" == *"$3"* ]]; then
    zel_log "ok   $1"
  else
    zel_log "FAIL $1: [$2] does not contain [$3]"
    ZEL_FAILURES=$((ZEL_FAILURES + 1))
  fi
}

# zel_done: the script's exit status.
zel_done() {
  [ "$ZEL_FAILURES" -eq 0 ] || { zel_log "$ZEL_FAILURES check(s) failed"; exit 1; }
  exit 0
}

# zel_install_cases SRC WORK: for every line "PACKER OPTIONS|INSTALLER" on standard input,
# packs SRC into WORK/INSTALLER with those options, installs it silently in a fresh folder
# and checks its exit code and that every file of SRC came out identical. The installers
# stay in WORK.
zel_install_cases() {
  local src=$1 work=$2 options exe dir
  while IFS='|' read -r options exe; do
    [ -n "$exe" ] || continue
    # shellcheck disable=SC2086
    zel_make_installer "$work/$exe" "" "$src" $options
    dir=$(zel_tmpdir)
    cp "$work/$exe" "$dir/setup.exe"
    zel_start "$dir" setup.exe /s
    zel_check "[$options] exit code" "$(zel_exit_code 180)" 0
    zel_check "[$options] files identical" "$(zel_differing_files "$src" "$dir")" ""
  done
}

# zel_files_in DIR: the files below DIR (./name), sorted, each followed by a space.
zel_files_in() {
  (cd "$1" && find . -type f | sort | tr '\n' ' ')
}

# zel_differing_files SRC DIR: the files of SRC (./name) missing from DIR or different there.
zel_differing_files() {
  local f
  (cd "$1" && find . -type f | sort) | while read -r f; do
    cmp -s "$1/$f" "$2/$f" || echo "$f"
  done
}

# zel_demo_files DIR: a few small files in DIR (text, a sub-folder, some compressible data).
zel_demo_files() {
  mkdir -p "$1/docs"
  printf 'Hello from the installer\r\n' >"$1/readme.txt"
  printf 'notes\n' >"$1/docs/notes.txt"
  seq 1 3000 >"$1/data.txt"
}

# zel_wait_text CAPTION ID EXPECTED [SECONDS]: waits until control ID of the window shows
# EXPECTED (prompts that follow each other share a caption); false on time-out.
zel_wait_text() {
  local limit=${4:-30} start=$SECONDS
  while [ $((SECONDS - start)) -lt "$limit" ]; do
    [ "$(zel_ui text "$1" "$2" 2>/dev/null)" == "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

# zel_patch_byte FILE TEXT: flips the first byte of the first occurrence of TEXT in FILE
# (damages stored data so that its CRC no longer matches).
zel_patch_byte() {
  python3 - "$1" "$2" <<'PY'
import sys
path, text = sys.argv[1], sys.argv[2].encode()
data = bytearray(open(path, 'rb').read())
at = data.find(text)
assert at >= 0, 'text not found'
data[at] ^= 0x01
open(path, 'wb').write(data)
PY
}
