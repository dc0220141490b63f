// Password sources of the packer and the checks every password passes.
#include "vekpack/crypt/password_input.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "crypt/key_derivation.h"
#include "crypt/secure_wipe.h"
#include "vekpack/crypt/system_secrets.h"
#include "vekpack/pack_error.h"

namespace vekpack {
namespace {

// Overwrites the characters before clearing, so the secret does not stay in the string's buffer;
// an empty string has no element whose address could be taken.
void wipe(std::string& s) {
  if (!s.empty()) SecureWipe(&s[0], s.size());
  s.clear();
}

// Decodes UTF-8 into code points; false for malformed input.
bool decodeUtf8(const std::string& s, std::vector<uint32_t>& points) {
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    // The lead byte gives the count of continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx
    // two, 11110xxx three; a stray continuation byte or 0xF8 and above gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || s.size() - i - 1 < size_t(extra)) return false;
    // 0x3F >> extra keeps the payload bits of the lead byte, 5, 4 or 3 of them; for "é", C3 A9, cp
    // starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
      uint8_t c = uint8_t(s[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the 0x80 minimum), values past U+10FFFF
    // and surrogate code points, so each code point is accepted in one byte form only.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    points.push_back(cp);
    i += size_t(extra) + 1;
  }
  return true;
}

std::string prompted() {
  std::string first = readHiddenLine("Password: ");
  std::string again = readHiddenLine("Repeat password: ");
  // Both copies are wiped: the second at once, the first only when it is not returned.
  bool same = first == again;
  wipe(again);
  if (!same) {
    wipe(first);
    throw PackError("The two passwords differ", ExitFatal);
  }
  return first;
}

}  // namespace

std::string passwordFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("Cannot open the password file " + path, ExitOpen);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without a line end, npos makes substr take the whole text; an empty file gives an empty line,
  // which resolvePassword rejects.
  size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  wipe(text);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::vector<uint8_t> passwordUtf16(const std::string& utf8) {
  std::vector<uint32_t> points;
  if (!decodeUtf8(utf8, points)) throw PackError("The password is not valid UTF-8 text", ExitFatal);
  std::vector<uint8_t> bytes;
  auto unit = [&bytes](uint32_t u) {
    bytes.push_back(uint8_t(u));
    bytes.push_back(uint8_t(u >> 8));
  };
  for (uint32_t cp : points) {
    if (cp >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600, giving the units D83D and DE00; each unit is
      // stored low byte first.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  SecureWipe(points.data(), points.size() * sizeof(uint32_t));
  return bytes;
}

std::string resolvePassword(const PackOptions& options) {
  std::string password;
  // Fixed precedence: an already-set password, then the file, then the environment variable, and
  // the prompt only when none of them is given.
  if (!options.password.empty()) {
    password = options.password;
  } else if (!options.passwordFile.empty()) {
    password = passwordFromFile(options.passwordFile);
  } else if (!options.passwordEnv.empty()) {
    const char* value = std::getenv(options.passwordEnv.c_str());
    if (value == nullptr) throw PackError("The environment variable " + options.passwordEnv + " is not set", ExitFatal);
    password = value;
  } else {
    password = prompted();
  }
  // An environment variable that is set but empty also ends here.
  if (password.empty()) throw PackError("The password is empty", ExitFatal);
  std::vector<uint8_t> units = passwordUtf16(password);
  // The limit counts UTF-16 units, so a character beyond U+FFFF counts as two.
  size_t count = units.size() / 2;
  SecureWipe(units.data(), units.size());
  if (count > size_t(kMaxPasswordUnits)) {
    wipe(password);
    throw PackError("The password is longer than the " + std::to_string(kMaxPasswordUnits) +
                        " characters an installer can take",
                    ExitFatal);
  }
  // Any byte of 0x80 or above belongs to a non-ASCII character; one warning is enough, hence the
  // break.
  for (char c : password) {
    if (uint8_t(c) >= 0x80) {
      std::fprintf(stderr,
                   "vekpack: warning: the password has non-ASCII characters; the installer's prompt "
                   "takes them only on systems whose code page has them\n");
      break;
    }
  }
  return password;
}

}  // namespace vekpack
