#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine and returns its exit code.
# Uses a private, disposable WINEPREFIX (default: build/win64/wineprefix), boots it once
# (guarded by a lock so parallel tests share one boot), and starts an Xvfb display for it
# when none is given. Usage: wine-run.sh PROGRAM.exe [ARGS...]
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
WINE=${ZEL_WINE:-/usr/lib/wine/wine64}
[ -x "$WINE" ] || WINE=$(command -v wine64 || command -v wine)
export WINEPREFIX=${WINEPREFIX:-$here/build/win64/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64
# No browser engine or .NET here: never let Wine offer to download them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"

# One virtual display per prefix, kept alive for the rest of the run.
if [ -z "${DISPLAY:-}" ]; then
  dispfile="$WINEPREFIX.display"
  exec 8>"$WINEPREFIX.xlock"
  flock 8
  if [ -f "$dispfile" ]; then
    n=$(cat "$dispfile")
    if ! [ -e "/tmp/.X11-unix/X$n" ] || ! kill -0 "$(cat "$WINEPREFIX.xpid" 2>/dev/null)" 2>/dev/null; then n=""; fi
  else n=""; fi
  if [ -z "$n" ]; then
    n=$(( (RANDOM % 400) + 100 ))
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! > "$WINEPREFIX.xpid"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    echo "$n" > "$dispfile"
  fi
  flock -u 8
  export DISPLAY=":$n"
fi

# First boot of the prefix (about 8 s), once.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.booted" ]; then
  "$WINE" wineboot -i >/dev/null 2>&1
  "${WINE%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null || true
  touch "$WINEPREFIX/.booted"
fi
flock -u 9

"$WINE" "$@"
