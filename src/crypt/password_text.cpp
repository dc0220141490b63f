// Narrow password to hashed bytes through the platform's ANSI conversion.
#include "crypt/password_text.h"

#include "crypt/key_cache.h"
#include "crypt/secure_wipe.h"
#include "platform/charsets.h"

uint32_t PasswordToUtf16Bytes(const char* password, uint8_t out[2 * kMaxPasswordUnits]) {
  // Passwords live in 128-byte buffers; a longer text is taken as its first 127 bytes.
  char narrow[kKeyCachePasswordSize] = {};
  for (int i = 0; i < kKeyCachePasswordSize - 1 && password[i] != 0; ++i) narrow[i] = password[i];
  // 127 bytes never need more than 127 units, so the conversion does not fail for want
  // of room and the cut to kMaxPasswordUnits below is the only limit.
  wchar16 wide[kKeyCachePasswordSize];
  if (!AnsiToWide(narrow, wide, kKeyCachePasswordSize)) wide[0] = 0;
  uint32_t units = 0;
  while (units < static_cast<uint32_t>(kMaxPasswordUnits) && wide[units] != 0) {
    out[2 * units] = static_cast<uint8_t>(wide[units]);
    out[2 * units + 1] = static_cast<uint8_t>(wide[units] >> 8);
    ++units;
  }
  SecureWipe(narrow, sizeof narrow);
  SecureWipe(wide, sizeof wide);
  return 2 * units;
}
