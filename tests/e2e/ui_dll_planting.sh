#!/usr/bin/env bash
# A DLL planted beside a downloaded installer must not be loaded into it: the module loads
# its user-interface libraries from the system folder only. Wine prefers its own DLLs
# unless told otherwise, so the test asks for native ones first; a bare LoadLibraryA
# from the same folder (the driver) shows that the planted DLL would be taken.
. "$(dirname "$0")/lib.sh"
zel_require
cc=${ZEL_MINGW_CC:-x86_64-w64-mingw32-gcc}
command -v "$cc" >/dev/null || { zel_log "SKIP: no $cc"; exit 0; }

src=$(zel_tmpdir)
zel_demo_files "$src"
dir=$(zel_tmpdir)
zel_make_installer "$dir/setup.exe" "" "$src"
cat >"$dir/planted.c" <<'C'
#include <windows.h>
BOOL WINAPI DllMain(HINSTANCE h, DWORD why, LPVOID r) {
  (void)h; (void)r;
  if (why == DLL_PROCESS_ATTACH) {
    HANDLE f = CreateFileA("planted-was-loaded", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  return TRUE;
}
C
for name in riched20 riched32; do
  "$cc" -shared -o "$dir/$name.dll" "$dir/planted.c"
done
export WINEDLLOVERRIDES="riched20,riched32=n,b;mscoree,mshtml="

# Control: a program that loads by bare name picks up the planted DLL.
cp "$ZEL_UIDRIVER" "$dir/driver.exe"
zel_check "bare LoadLibraryA takes the planted DLL" "$(cd "$dir" && "$ZEL_WINE_RUN" ./driver.exe loadlib riched20.dll | tr -d '\r'; ls "$dir" | grep -c planted-was-loaded)" "1
1"
rm -f "$dir/planted-was-loaded"

zel_start "$dir" setup.exe /s
zel_check "silent run: exit code" "$(zel_exit_code 60)" 0
zel_check "silent run: extracted" "$(cat "$dir/docs/notes.txt")" notes
zel_check "planted DLL not loaded" "$(ls "$dir" | grep -c planted-was-loaded)" 0
zel_done
