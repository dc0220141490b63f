// Text conversions and the UTF-16 routines: capacities, terminators, byte pairs.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/charsets.h"
#include "platform/crc32.h"
#include "platform/grow_array.h"
#include "platform/name_list.h"

namespace {

TEST(PlatformCharsets, WideToBytesWritesTheTerminatorToo) {
  uint8_t bytes[16];
  std::memset(bytes, 0xAA, sizeof(bytes));
  WideToBytes(W16("A\x20AC"), bytes, 8);
  // The two UTF-16 units and the terminator come out as little-endian byte pairs: 'A' gives 'A',0;
  // 0x20AC gives 0xAC,0x20; the terminator gives 0,0. That is six bytes, and byte 6 still holds
  // the 0xAA fill, so nothing past the terminator pair is written even though the call was given
  // 8.
  const uint8_t expected[6] = {'A', 0, 0xAC, 0x20, 0, 0};
  EXPECT_EQ(0, std::memcmp(expected, bytes, 6));
  EXPECT_EQ(0xAA, bytes[6]);
  wchar16 back[8];
  BytesToWide(bytes, back, 8);
  EXPECT_EQ(0, WideCompare(W16("A\x20AC"), back));
}

TEST(PlatformCharsets, AnsiToWideNeedsRoomForTheTerminator) {
  wchar16 w[4];
  // A capacity of 4 holds three characters plus the terminator, so "abcd" does not fit and the
  // call fails rather than writing a partial result.
  EXPECT_TRUE(AnsiToWide("abc", w, 4));
  EXPECT_EQ(0, WideCompare(W16("abc"), w));
  EXPECT_FALSE(AnsiToWide("abcd", w, 4));
  char n[4];
  EXPECT_TRUE(WideToAnsi(W16("xyz"), n, 4));
  EXPECT_STREQ("xyz", n);
  EXPECT_FALSE(WideToAnsi(W16("wxyz"), n, 4));
  // Unlike WideToAnsi, the Cut form truncates to capacity minus one and still terminates, giving
  // "wxy".
  WideToAnsiCut(W16("wxyz"), n, 4);
  EXPECT_STREQ("wxy", n);
}

TEST(PlatformCharsets, WideRoutines) {
  wchar16 buf[16];
  WideCopy(buf, W16("ab;12"));
  EXPECT_EQ(5u, WideLength(buf));
  WideAppend(buf, W16("x;7"));
  EXPECT_EQ(0, WideCompare(W16("ab;12x;7"), buf));
  // In "ab;12x;7" the ';' sits at indexes 2 and 6, the digits '1','2' at 3 and 4, and 'x' at 5.
  EXPECT_EQ(buf + 2, WideFindChar(buf, ';'));
  EXPECT_EQ(buf + 6, WideFindLastChar(buf, ';'));
  EXPECT_EQ(nullptr, WideFindChar(buf, '*'));
  // WideFindAny returns the first position that holds any of the listed characters, so it finds
  // '1' at index 3 before any '2'.
  EXPECT_EQ(buf + 3, WideFindAny(buf, W16("21")));
  // Parsing stops at the first non-digit ('x'), so "12x;7" gives 12; with no leading digit the
  // result is 0.
  EXPECT_EQ(12u, WideToNumber(buf + 3));
  EXPECT_EQ(0u, WideToNumber(W16("x")));
  wchar16 n[4] = {'z', 'z', 'z', 'z'};
  WideCopyN(n, W16("abcdef"), 3);  // no terminator added
  EXPECT_EQ('c', n[2]);
  EXPECT_EQ('z', n[3]);
  WideCopyN(n, W16("q"), 3);
  EXPECT_EQ(0, n[1]);
  EXPECT_EQ('c', n[2]);  // stops after the terminator
}

TEST(PlatformCharsets, OemAndAnsiRoundTripOfPlainText) {
  char buf[kMaxPath];
  OemToAnsi("Readme.TXT", buf);
  EXPECT_STREQ("Readme.TXT", buf);
  AnsiToOem(buf, buf);
  EXPECT_STREQ("Readme.TXT", buf);
  EXPECT_EQ('A', OemUpper('a'));
  EXPECT_EQ('1', OemUpper('1'));
}

TEST(PlatformShared, Crc32) {
  // The standard check value of "123456789" is the complement of the raw result.
  EXPECT_EQ(0xCBF43926u, ~Crc32(0xFFFFFFFFu, "123456789", 9));
  // Chunked and whole runs agree, across every split of the word-wise loop.
  const char text[] = "The quick brown fox jumps over the lazy dog";
  uint32_t whole = Crc32(0xFFFFFFFFu, text, sizeof(text) - 1);
  EXPECT_EQ(0x414FA339u, ~whole);
  // split runs from 0 to the full length, so both an empty first part and an empty second part are
  // covered.
  for (size_t split = 0; split < sizeof(text); split++) {
    EXPECT_EQ(whole, Crc32(Crc32(0xFFFFFFFFu, text, split), text + split, sizeof(text) - 1 - split));
  }
  // A zero-length run leaves the register unchanged.
  EXPECT_EQ(0x12345678u, Crc32(0x12345678u, text, 0));
}

TEST(PlatformShared, GrowArrayGrowthAndNameList) {
  GrowArray<uint32_t> a;
  for (uint32_t i = 0; i < 1000; i++) a.Push(i);
  EXPECT_EQ(1000u, a.Count());
  EXPECT_GE(a.Capacity(), 1000u);
  EXPECT_EQ(999u, a[999]);
  size_t cap = a.Capacity();
  a.Resize(cap + 1);  // past the capacity: old + old/4 + 32
  // For example, a capacity of 1000 would grow to 1000 + 250 + 32 = 1282.
  EXPECT_EQ(cap + cap / 4 + 32, a.Capacity());

  NameList list;
  list.Add("one");
  list.Add("two", W16("tw\x00F6"));
  const char* n;
  const wchar16* w;
  // The second pass checks that Rewind restarts the walk at the first entry; a name added without
  // a UTF-16 form comes back with a null wide pointer.
  for (int pass = 0; pass < 2; pass++) {
    ASSERT_TRUE(list.Next(&n, &w));
    EXPECT_STREQ("one", n);
    EXPECT_EQ(nullptr, w);
    ASSERT_TRUE(list.Next(&n, &w));
    EXPECT_STREQ("two", n);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, WideCompare(W16("tw\x00F6"), w));
    EXPECT_FALSE(list.Next(&n, &w));
    list.Rewind();
  }
  EXPECT_EQ(2u, list.Count());
}

}  // namespace
