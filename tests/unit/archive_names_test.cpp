// Both Unicode name forms of file blocks: the packed form against its narrow
// name, and UTF-8, including hostile inputs that must only end a name early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/unicode_names.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef std::u16string U16;

U16 packed(const std::string& narrow, const Bytes& encoded, size_t capacity = 1024) {
  std::vector<wchar16> out(capacity + 1, 0x7777);
  const size_t n = decodePackedName(reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size(),
                                    encoded.data(), encoded.size(), out.data(), capacity);
  EXPECT_EQ(out[n], 0);
  EXPECT_EQ(out[capacity], 0x7777) << "wrote past the capacity";
  return U16(out.begin(), out.begin() + n);
}

U16 utf8(const Bytes& bytes, size_t capacity = 1023) {
  std::vector<wchar16> out(capacity + 1, 0x7777);
  decodeUtf8Name(bytes.data(), bytes.size(), out.data(), capacity);
  EXPECT_EQ(out[capacity], 0x7777) << "wrote past the capacity";
  size_t n = 0;
  while (out[n] != 0) n++;
  return U16(out.begin(), out.begin() + n);
}

TEST(ArchiveNames, PackedForm) {
  struct Case {
    const char* what;
    std::string narrow;
    Bytes encoded;
    U16 expected;
  };
  const Case cases[] = {
      // flag 0x00: four code-0 operations
      {"plain bytes", "abcd", {0x04, 0x00, 'a', 'b', 'c', 'd'}, u"abcd"},
      // code 1: high byte 0x04 (Cyrillic), code 2: a full unit
      {"high byte and full unit", "??", {0x04, 0x60, 0x10, 0xAC, 0x20}, U16{0x0410, 0x20AC}},
      // code 3 without 0x80: copy 2 + 1 narrow bytes at the same positions
      {"run copies narrow", "xyz", {0x00, 0xC0, 0x01}, u"xyz"},
      // code 3 with 0x80, K = 0: high byte over each narrow byte
      {"run with high byte", "AB", {0x04, 0xC0, 0x80, 0x00}, U16{0x0441, 0x0442}},
      // code 3 with K = 1 shifts each narrow byte
      {"run shifted", "AB", {0x00, 0xC0, 0x80, 0x01}, U16{'B', 'C'}},
      // operands missing at the end: the name ends where they are missing
      {"code 2 cut short", "a", {0x00, 0x20, 'a', 0x41}, u"a"},
      {"shift byte missing", "ab", {0x00, 0xC0, 0x80}, u""},
      {"empty encoding", "a", {}, u""},
      // a run past the narrow name reads zeros, never outside its buffer
      {"run longer than narrow", "a", {0x00, 0xC0, 0x02}, U16(u"a\0\0\0", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(packed(c.narrow, c.encoded), c.expected) << c.what;
}

TEST(ArchiveNames, PackedFormIsCutAtCapacity) {
  // A run of 0x7F + 2 = 129 units into room for 10: 9 units and the terminator.
  const std::string narrow(200, 'q');
  EXPECT_EQ(packed(narrow, {0x00, 0xC0, 0xFF, 0x00}, 10), U16(9, u'q'));
}

TEST(ArchiveNames, Utf8Form) {
  struct Case {
    const char* what;
    Bytes bytes;
    U16 expected;
  };
  const Case cases[] = {
      {"ascii", {'a', '/', 'b'}, u"a/b"},
      {"two and three bytes", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, U16{0xE9, 0x20AC}},
      {"four bytes make a pair", {0xF0, 0x9F, 0x98, 0x80}, U16{0xD83D, 0xDE00}},
      {"stray continuation", {'a', 0x80, 'b'}, u"a"},
      {"missing continuation", {'a', 0xE2, 0x82}, u"a"},
      {"bad continuation", {'a', 0xC3, 'b'}, u"a"},
      {"lead 11111xxx", {'a', 0xF8, 0x88, 0x80, 0x80, 0x80}, u"a"},
      {"above 0x10FFFF", {'a', 0xF4, 0x90, 0x80, 0x80}, u"a"},
      {"zero byte ends", {'a', 0, 'b'}, u"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8(c.bytes), c.expected) << c.what;
}

TEST(ArchiveNames, Utf8Capacity) {
  // Room for 1,022 characters: the 1,023rd is dropped, and a pair that does not fit too.
  EXPECT_EQ(utf8(Bytes(1022, 'a')), U16(1022, u'a'));
  EXPECT_EQ(utf8(Bytes(1023, 'a')), U16(1022, u'a'));
  Bytes nearlyFull(1021 + 4, 'a');
  const uint8_t pair[4] = {0xF0, 0x9F, 0x98, 0x80};
  for (size_t i = 0; i < 4; i++) nearlyFull[1021 + i] = pair[i];
  EXPECT_EQ(utf8(nearlyFull), U16(1021, u'a'));
}

}  // namespace
