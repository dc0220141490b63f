// Name storage for file headers. The packed form is chosen by a shortest-path search over
// the name: each position is reached by the cheapest operation (a byte, a byte under the
// shared high byte, a full unit, or a run copied or shifted from the narrow name), which
// gives the smallest encoding for the chosen high byte; every high byte seen is tried.
#include "vekpack/name_encoding.h"

#include <algorithm>
#include <limits>
#include <set>

#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Code page 437, bytes 0x80..0xFF.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// These are the 2-bit flags emit() packs four to a flag byte.
enum Op : uint8_t { OpByte = 0, OpHighByte = 1, OpUnit = 2, OpRun = 3 };

struct Step {
  // The maximum marks a position not yet reachable; steps[n] is 0.
  uint32_t bits = std::numeric_limits<uint32_t>::max();  // cost from here to the end
  uint8_t op = 0;
  uint8_t length = 1;  // units covered
  bool shifted = false;
  uint8_t shift = 0;
};

// A run length is stored as length - 2 in 7 bits (bit 7 marks a shifted run), which gives 2..129.
constexpr size_t kMinRun = 2, kMaxRun = 129;

// Shortest encoding of `wide` for high byte `high`: steps[i] describes the best start at i.
std::vector<Step> plan(const std::vector<uint8_t>& narrow, const std::u16string& wide, uint8_t high) {
  size_t n = wide.size();
  std::vector<Step> steps(n + 1);
  steps[n].bits = 0;
  // Each cost is 2 flag bits plus the operation's payload bits.
  auto consider = [&](size_t i, uint32_t cost, uint8_t op, size_t length, bool shifted, uint8_t shift) {
    uint32_t total = cost + steps[i + length].bits;
    if (total < steps[i].bits) steps[i] = Step{total, op, uint8_t(length), shifted, shift};
  };
  // The loop walks backwards, so steps[i + length] is final before position i uses it.
  for (size_t i = n; i-- > 0;) {
    char16_t u = wide[i];
    consider(i, 2 + 16, OpUnit, 1, false, 0);
    if (u < 0x100) consider(i, 2 + 8, OpByte, 1, false, 0);
    if ((u >> 8) == high) consider(i, 2 + 8, OpHighByte, 1, false, 0);
    // Copied run: every unit equals the narrow byte at its position.
    for (size_t len = 1; len <= kMaxRun && i + len <= n && wide[i + len - 1] == narrow[i + len - 1]; ++len)
      if (len >= kMinRun) consider(i, 2 + 8, OpRun, len, false, 0);
    // Shifted run: high byte `high`, low byte = narrow byte + K.
    if ((u >> 8) == high) {
      // The shift is the low byte minus the narrow byte, modulo 256. Every later unit of the run
      // must keep the same high byte and the same shift.
      uint8_t k = uint8_t((u & 0xFF) - narrow[i]);
      for (size_t len = 1; len <= kMaxRun && i + len <= n; ++len) {
        char16_t v = wide[i + len - 1];
        if ((v >> 8) != high || uint8_t(v & 0xFF) != uint8_t(narrow[i + len - 1] + k)) break;
        if (len >= kMinRun) consider(i, 2 + 16, OpRun, len, true, k);
      }
    }
  }
  return steps;
}

std::vector<uint8_t> emit(const std::u16string& wide, uint8_t high, const std::vector<Step>& steps) {
  // The chosen high byte leads the packed form; the decoder applies it to OpHighByte units and
  // shifted runs.
  std::vector<uint8_t> out{high};
  size_t flagAt = 0;
  int flagBits = 0;
  for (size_t i = 0; i < wide.size();) {
    const Step& s = steps[i];
    // A flag byte is reserved before each group of four operations. It is filled from bits 7-6
    // downwards. For example, Byte then Unit gives 0x20.
    if (flagBits == 0) {
      flagAt = out.size();
      out.push_back(0);
      flagBits = 8;
    }
    flagBits -= 2;
    out[flagAt] |= uint8_t(s.op << flagBits);
    char16_t u = wide[i];
    switch (s.op) {
      case OpByte:
      case OpHighByte:
        out.push_back(uint8_t(u & 0xFF));
        break;
      case OpUnit:
        out.push_back(uint8_t(u & 0xFF));
        out.push_back(uint8_t(u >> 8));
        break;
      case OpRun:
        if (s.shifted) {
          out.push_back(uint8_t(0x80 | (s.length - kMinRun)));
          out.push_back(s.shift);
        } else {
          out.push_back(uint8_t(s.length - kMinRun));
        }
        break;
    }
    // Advancing by the step's length follows the cheapest path plan() found from position 0.
    i += s.length;
  }
  return out;
}

}  // namespace

bool utf8ToUtf16(const std::string& in, std::u16string& out) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    uint8_t b = uint8_t(in[i]);
    uint32_t c;
    size_t extra;
    if (b < 0x80) {
      c = b, extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, extra = 3;
    } else {
      // Anything that is not ASCII or a lead byte of a 2-, 3- or 4-byte sequence is rejected, as
      // are truncated sequences.
      return false;
    }
    if (i + extra >= in.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t t = uint8_t(in[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms, values beyond 0x10FFFF and surrogate code points are rejected.
    if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // A code point above the BMP becomes a surrogate pair. For example, U+1F600 becomes D83D DE00.
    if (c >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
    i += extra + 1;
  }
  return true;
}

std::string utf16ToUtf8(const std::u16string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    uint32_t c = in[i];
    // Only a valid high/low pair is combined. A lone surrogate is written as a 3-byte sequence.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

uint8_t toCp437(char16_t unit) {
  // Only printable ASCII passes through; control characters and unmapped units return 0.
  if (unit >= 0x20 && unit < 0x80) return uint8_t(unit);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == unit) return uint8_t(0x80 + i);
  return 0;
}

char16_t fromCp437(uint8_t byte) { return byte < 0x80 ? char16_t(byte) : kCp437High[byte - 0x80]; }

std::string cp437ToUtf8(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p; ++p) wide.push_back(fromCp437(uint8_t(*p)));
  return utf16ToUtf8(wide);
}

std::vector<uint8_t> narrowName(const std::u16string& name) {
  std::vector<uint8_t> narrow;
  narrow.reserve(name.size());
  for (char16_t u : name) {
    uint8_t b = toCp437(u);
    // Units without a code page 437 byte become '_'.
    narrow.push_back(b ? b : uint8_t('_'));
  }
  return narrow;
}

std::vector<uint8_t> encodePackedName(const std::vector<uint8_t>& narrow, const std::u16string& wide) {
  // High byte 0 is always tried, then every high byte present in the name. With ties, the lowest
  // high byte wins, because only a strictly shorter result replaces the best.
  std::set<uint8_t> highs{0};
  for (char16_t u : wide) highs.insert(uint8_t(u >> 8));
  std::vector<uint8_t> best;
  for (uint8_t high : highs) {
    std::vector<uint8_t> candidate = emit(wide, high, plan(narrow, wide, high));
    if (best.empty() || candidate.size() < best.size()) best.swap(candidate);
  }
  return best;
}

StoredName encodeStoredName(const std::string& utf8Name, UnicodeNameForm form) {
  std::u16string wide;
  if (!utf8ToUtf16(utf8Name, wide)) throw PackError("Name is not valid UTF-8: " + utf8Name, ExitFatal);
  if (wide.empty()) throw PackError("Empty name", ExitFatal);
  if (wide.size() > kMaxNameUnits)
    throw PackError("Name longer than " + std::to_string(kMaxNameUnits) + " characters: " + utf8Name, ExitFatal);
  StoredName stored;
  // A name made only of printable ASCII is stored as-is, with `unicode` left false.
  bool ascii = std::all_of(wide.begin(), wide.end(), [](char16_t u) { return u >= 0x20 && u < 0x80; });
  if (ascii) {
    stored.bytes.assign(utf8Name.begin(), utf8Name.end());
    return stored;
  }
  stored.unicode = true;
  if (form == UnicodeNameForm::Utf8) {
    stored.bytes.assign(utf8Name.begin(), utf8Name.end());
  } else {
    // The packed form is computed against the narrow name. The stored bytes are then the narrow
    // name, a zero byte and the packed form.
    stored.bytes = narrowName(wide);
    std::vector<uint8_t> packed = encodePackedName(stored.bytes, wide);
    stored.bytes.push_back(0);
    stored.bytes.insert(stored.bytes.end(), packed.begin(), packed.end());
  }
  return stored;
}

}  // namespace vekpack
