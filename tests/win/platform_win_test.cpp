// Windows-only behaviour of the platform layer: the NT check and the wide-or-ANSI rule,
// the locale's name comparison, devices, and the system's OEM and ANSI code pages.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/charsets.h"
#include "platform/disk_file.h"
#include "platform/paths.h"

namespace {

// The reported major version must be positive and the same on a second call. Wide calls are chosen
// only for a non-empty wide name, never for null or "".
TEST(PlatformWin, WideCallsOnlyOnNtWithAWideName) {
  int major = NtMajorVersion();
  EXPECT_GT(major, 0);  // Wine reports an NT system
  EXPECT_EQ(major, NtMajorVersion());
  EXPECT_FALSE(UseWide(nullptr));
  EXPECT_FALSE(UseWide(W16("")));
  EXPECT_TRUE(UseWide(W16("x")));
}

// Case is ignored both in equality and in ordering ("a" sorts before "B"). The N form compares
// only the first n characters, so a difference at index 3 matters only when n is 4.
TEST(PlatformWin, NamesCompareAsTheLocaleSeesThem) {
  EXPECT_EQ(0, CompareNoCase("Readme.TXT", "README.txt"));
  EXPECT_LT(CompareNoCase("a", "B"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_EQ(0, CompareNoCaseN("abcX", "ABCy", 3));
  EXPECT_NE(0, CompareNoCaseN("abcX", "ABCy", 4));
  EXPECT_TRUE(ExtensionIs("dir\\SETUP.EXE", "exe"));
}

// A pipe's read end, wrapped in a DiskFile, is reported as a device. ReadRaw with a 64 KiB buffer
// returns just the 5 bytes that were written.
TEST(PlatformWin, PipesAreDevices) {
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(writeEnd, "hello", 5, &put, nullptr));
  DiskFile pipe;
  pipe.handle = reinterpret_cast<FileHandle>(readEnd);
  EXPECT_TRUE(pipe.IsDevice());
  static char big[65536];
  EXPECT_EQ(5, pipe.ReadRaw(big, int32_t(sizeof(big))));
  EXPECT_EQ(0, memcmp("hello", big, 5));
  pipe.handle = kNoHandle;
  CloseHandle(readEnd);
  CloseHandle(writeEnd);

  DiskFile disk;
  EXPECT_FALSE(disk.IsDevice());  // nothing open
}

// The expected bytes hold only for these two code pages, so any other system skips the test.
// Conversion must work both ways, including in place with the same buffer. OEM upper-casing maps
// 0x81 to 0x9A, and a drive letter must be a letter.
TEST(PlatformWin, OemAndAnsiCodePages) {
  if (GetOEMCP() != 437 || GetACP() != 1252) GTEST_SKIP() << "needs OEM 437 and ANSI 1252";
  EXPECT_FALSE(g_dbcs.inUse);
  char buf[kMaxPath];
  OemToAnsi("\x81" "ber", buf);  // u with diaeresis
  EXPECT_STREQ("\xFC" "ber", buf);
  AnsiToOem(buf, buf);
  EXPECT_STREQ("\x81" "ber", buf);
  EXPECT_STREQ("\xFC" "ber", OemToAnsiShown("\x81" "ber"));
  EXPECT_EQ(0x9A, OemUpper(0x81));
  EXPECT_EQ('Z', OemUpper('z'));
  EXPECT_TRUE(IsDriveLetter("c:\\x"));
  EXPECT_FALSE(IsDriveLetter("1:\\x"));
  wchar16 wide[8];
  ASSERT_TRUE(AnsiToWide("\xFC", wide, 8));
  EXPECT_EQ(0x00FC, wide[0]);
}

}  // namespace
