// Windows form of the system secrets: RtlGenRandom for salts, and a console prompt with
// echo switched off through the console mode.
#ifdef _WIN32

#include <windows.h>
#include <ntsecapi.h>

#include <cstdio>

#include "crypt/secure_wipe.h"
#include "vekpack/crypt/system_secrets.h"
#include "vekpack/pack_error.h"

namespace vekpack {

void fillRandom(uint8_t* out, size_t size) {
  while (size > 0) {
    ULONG n = size > 0x10000000u ? 0x10000000u : ULONG(size);
    if (!RtlGenRandom(out, n)) throw PackError("The system's random source is not available", ExitFatal);
    out += n;
    size -= n;
  }
}

bool terminalAvailable() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::string readHiddenLine(const char* prompt) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved;
  if (!GetConsoleMode(in, &saved))
    throw PackError("No console to ask for the password: use --password-file or --password-env", ExitFatal);
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  SetConsoleMode(in, (saved & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  // Read UTF-16 and hand out UTF-8, as the rest of the packer expects.
  std::wstring typed;
  wchar_t c;
  DWORD n;
  bool ok = false;
  while (ReadConsoleW(in, &c, 1, &n, nullptr) && n == 1) {
    if (c == L'\n') {
      ok = true;
      break;
    }
    if (c != L'\r') typed.push_back(c);
  }
  SetConsoleMode(in, saved);
  std::fputs("\n", stderr);
  std::string line;
  if (ok && !typed.empty()) {
    int size = WideCharToMultiByte(CP_UTF8, 0, typed.data(), int(typed.size()), nullptr, 0, nullptr, nullptr);
    line.assign(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, typed.data(), int(typed.size()), &line[0], size, nullptr, nullptr);
  }
  SecureWipe(&typed[0], typed.size() * sizeof(wchar_t));
  if (!ok) throw PackError("The password prompt was closed without an answer", ExitUserBreak);
  return line;
}

}  // namespace vekpack

#endif
