// How an archived name is stored: the narrow name in code page 437 (one byte per UTF-16
// unit, '_' where 437 has no character), and, for names that are not plain ASCII, a
// Unicode form after it: the packed form (operations against the narrow name, chosen for
// the fewest bytes) or plain UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vekpack/options.h"

namespace vekpack {

// Longest name in UTF-16 units the reader keeps whole in either form.
constexpr size_t kMaxNameUnits = 1022;

// False on malformed UTF-8 (the output is then incomplete).
bool utf8ToUtf16(const std::string& in, std::u16string& out);
std::string utf16ToUtf8(const std::u16string& in);

// The code page 437 byte of a UTF-16 unit, or 0 when it has none.
uint8_t toCp437(char16_t unit);
// The UTF-16 unit of a code page 437 byte.
char16_t fromCp437(uint8_t byte);
// Code page 437 text as UTF-8.
std::string cp437ToUtf8(const char* text);
// One narrow byte per unit.
std::vector<uint8_t> narrowName(const std::u16string& name);

// The packed Unicode form of `wide` against `narrow` (same length): high byte, then flag
// bytes and operands. Chooses operations and the high byte for the smallest result.
std::vector<uint8_t> encodePackedName(const std::vector<uint8_t>& narrow, const std::u16string& wide);

struct StoredName {
  std::vector<uint8_t> bytes;  // exactly what goes into the header
  bool unicode = false;        // FileFlagUnicodeName
};

// The stored bytes for an archived name ('\' separated, UTF-8). Throws PackError when the
// name is malformed or too long.
StoredName encodeStoredName(const std::string& utf8Name, UnicodeNameForm form);

}  // namespace vekpack
