// The archive reader on hand-made archives: finding the marker, the main
// block checks, and headers that are short, cut off, of unknown types or with
// wrong CRCs. Each case shows what the walk returns and which code is left.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "archive/archive_reader.h"
#include "platform/charsets.h"
#include "platform/errors.h"
#include "support/archive_builder.h"

using testarc::Builder;
using testarc::Bytes;
using testarc::Entry;

namespace {

class ArchiveReaderTest : public ::testing::Test {
 protected:
  // The recorded exit code lives outside the reader, so it is cleared before and after each test
  // so that a test only sees the codes its own steps recorded.
  void SetUp() override { ResetExitCode(); }
  void TearDown() override { ResetExitCode(); }

  // Saves the archive and opens a reader on it (not yet checked).
  void open(const Builder& b) {
    // Each test gets a file named after itself, so tests that use the fixture never overwrite one
    // another's archive.
    path_ = std::string("arc_reader_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vek";
    ASSERT_TRUE(b.save(path_));
    ASSERT_TRUE(reader_.Open(path_.c_str(), nullptr));
  }

  std::string path_;
  ArchiveReader reader_;
};

// Builds a minimal archive behind `leading` filler bytes of 0x55: marker, main block, one file
// "a.txt" holding "abc", then the end block.
Builder plainArchive(size_t leading) {
  Builder b;
  b.fill(leading, 0x55).marker().main().file("a.txt", "abc").end();
  return b;
}

TEST_F(ArchiveReaderTest, MarkerIsFoundInTheWindowOnly) {
  struct Case {
    size_t leading;
    bool found;
  };
  // 524272 is the largest leading count whose marker is still found; one more filler byte puts it
  // out of reach and the check fails.
  const Case cases[] = {{0, true}, {100, true}, {524272, true}, {524273, false}};
  for (const Case& c : cases) {
    ArchiveReader reader;
    const std::string path = "arc_reader_marker.vek";
    ASSERT_TRUE(plainArchive(c.leading).save(path));
    ASSERT_TRUE(reader.Open(path.c_str(), nullptr));
    ASSERT_EQ(reader.checkArchive(false), c.found) << c.leading;
    if (!c.found) continue;
    // markerOffset counts the filler bytes, so it equals `leading` for every found case.
    EXPECT_EQ(reader.markerOffset, c.leading);
    // The check leaves the file on the first block after the main block.
    EXPECT_GT(reader.readBlockHeader(), 0u);
    EXPECT_EQ(reader.lastHeaderType, FileBlock);
    EXPECT_STREQ(reader.fileRecord.Name, "a.txt");
  }
  EXPECT_EQ(RecordedExitCode(), 0);
}

TEST_F(ArchiveReaderTest, LowerOfTwoMarkersWins) {
  Builder b;
  // Two complete archives in one file, the second behind 20 more filler bytes; the reader must
  // settle on the first marker at offset 50.
  b.fill(50).marker().main().file("first", "1").end().fill(20).marker().main().file("second", "2");
  open(b);
  ASSERT_TRUE(reader_.checkArchive(false));
  EXPECT_EQ(reader_.markerOffset, 50u);
}

TEST_F(ArchiveReaderTest, FileShorterThanAMarker) {
  Builder b;
  // Three bytes cannot hold a marker, so the check fails even in the extraction mode that
  // tolerates a bad main block.
  b.raw({'V', 'e', 'k'});
  open(b);
  EXPECT_FALSE(reader_.checkArchive(true));
}

TEST_F(ArchiveReaderTest, MainBlockCrc) {
  Builder b;
  // The second argument of main() corrupts the main block's CRC, which the non-extraction check
  // rejects.
  b.marker().main(0, true).file("a", "x").end();
  open(b);
  EXPECT_FALSE(reader_.checkArchive(false));
  // The failed check moved the file position, so the file is rewound before the second check.
  reader_.Seek(0, SeekBegin);
  EXPECT_TRUE(reader_.checkArchive(true));  // the extraction walk goes on
  EXPECT_EQ(RecordedExitCode(), 0);

  ArchiveReader other;
  // openAndCheck runs the strict check, and on failure it leaves the reader closed rather than
  // open on a bad archive.
  EXPECT_FALSE(other.openAndCheck(path_.c_str(), nullptr));
  EXPECT_FALSE(other.IsOpen());
}

TEST_F(ArchiveReaderTest, CryptVersionLimit) {
  // Version 36 is the highest accepted; 37 fails the check and records a warning, not an error.
  for (uint8_t version : {uint8_t(36), uint8_t(37)}) {
    ResetExitCode();
    ArchiveReader reader;
    Builder b;
    b.marker().main(MainFlagCryptVersion, false, version).end();
    ASSERT_TRUE(b.save("arc_reader_crypt.vek"));
    ASSERT_TRUE(reader.Open("arc_reader_crypt.vek", nullptr));
    EXPECT_EQ(reader.checkArchive(true), version == 36);
    EXPECT_EQ(RecordedExitCode(), version == 36 ? 0 : int(ExitWarning));
  }
}

// One block after the main block; what readBlockHeader makes of it.
TEST_F(ArchiveReaderTest, DamagedHeaders) {
  // One damaged-header scenario: `add` appends the block after the main block, and the remaining
  // fields give the expected return, brokenHeader flag and recorded exit code.
  struct Case {
    const char* what;
    std::function<void(Builder&)> add;
    bool returned;  // a header came back
    bool broken;
    int code;
  };
  const Case cases[] = {
      {"HeaderSize 6", [](Builder& b) { b.block(FileBlock, 0, {}, {}, false, 6); }, false, true, ExitCrc},
      {"file header shorter than its fields",
       [](Builder& b) {
         Entry e;
         e.name = "a.txt";
         e.headerSize = 20;
         b.entry(e);
       },
       false, true, ExitCrc},
      {"name longer than the header",
       [](Builder& b) {
         Entry e;
         e.name = "abcdefgh";
         // The declared size leaves 4 bytes past the first 32, fewer than the 8 name bytes, so the
         // name would overrun the header.
         e.headerSize = 32 + 4;
         b.entry(e);
       },
       false, true, ExitCrc},
      {"prefix cut off by the end of the file", [](Builder& b) { b.raw({0x12, 0x34, FileBlock}); }, false, true,
       ExitCrc},
      {"long-data size missing", [](Builder& b) { b.block(0x40, LongDataFlag, {1, 2}); }, false, true, ExitCrc},
      {"wrong file header CRC",
       [](Builder& b) {
         Entry e;
         e.name = "a.txt";
         e.data = "abc";
         e.badHeaderCrc = true;
         b.entry(e);
       },
       true, true, ExitWarning},
      {"sizes that wrap around",
       [](Builder& b) {
         Entry e;
         e.name = "a";
         e.flags = LongDataFlag | FileFlagLargeSizes;
         e.packedSize = 0xFFFFFFFFFFFFFFD7ull;  // header (41 bytes) + this = 2^64
         b.entry(e);
       },
       false, true, ExitCrc},
      {"end of file right after the main block", [](Builder&) {}, false, false, 0},
  };
  // Each case gets a fresh builder, reader and exit code; the main block must pass the check so
  // that readBlockHeader reads exactly the added block.
  for (const Case& c : cases) {
    ResetExitCode();
    Builder b;
    b.marker().main();
    c.add(b);
    ArchiveReader reader;
    ASSERT_TRUE(b.save("arc_reader_damaged.vek"));
    ASSERT_TRUE(reader.Open("arc_reader_damaged.vek", nullptr));
    ASSERT_TRUE(reader.checkArchive(false)) << c.what;
    EXPECT_EQ(reader.readBlockHeader() != 0, c.returned) << c.what;
    EXPECT_EQ(reader.brokenHeader, c.broken) << c.what;
    EXPECT_EQ(RecordedExitCode(), c.code) << c.what;
  }
}

TEST_F(ArchiveReaderTest, UnknownBlocksAreSkipped) {
  // Type 0x40 carries 5 data bytes behind a long-data size, while 0x41 has only header bytes. In
  // both cases skipToNextBlock must land on the following file header without marking anything
  // broken.
  for (bool longData : {true, false}) {
    Builder b;
    b.marker().main();
    if (longData) {
      Bytes size;
      testarc::Put32(size, 5);
      b.block(0x40, LongDataFlag, size, {'x', 'x', 'x', 'x', 'x'});
    } else {
      b.block(0x41, 0, {9, 9, 9});
    }
    b.file("next", "n").end();
    ArchiveReader reader;
    ASSERT_TRUE(b.save("arc_reader_unknown.vek"));
    ASSERT_TRUE(reader.Open("arc_reader_unknown.vek", nullptr));
    ASSERT_TRUE(reader.checkArchive(false));
    ASSERT_GT(reader.readBlockHeader(), 0u);
    EXPECT_EQ(reader.lastHeaderType, HeaderType(longData ? 0x40 : 0x41));
    reader.skipToNextBlock();
    ASSERT_GT(reader.readBlockHeader(), 0u);
    EXPECT_EQ(reader.lastHeaderType, FileBlock) << longData;
    EXPECT_STREQ(reader.fileRecord.Name, "next");
    EXPECT_FALSE(reader.brokenHeader);
  }
}

// The file block comes first, so findBlock must step past it to reach the service block.
TEST_F(ArchiveReaderTest, WrongHeaderCrcOfAServiceBlockMarksItsName) {
  Entry e;
  e.type = ServiceBlock;
  e.name = "STM";
  e.flags = 0;
  e.badHeaderCrc = true;
  Builder b;
  b.marker().main().file("a", "1").entry(e).end();
  open(b);
  ASSERT_TRUE(reader_.checkArchive(false));
  ASSERT_EQ(reader_.findBlock(ServiceBlock) != 0, true);
  EXPECT_STREQ(reader_.serviceRecord.Name, "STM- ???");
}

TEST_F(ArchiveReaderTest, FileRecordFields) {
  Entry unknownSize;
  unknownSize.name = "unknown";
  // An unpacked size of 0xFFFFFFFF is expected back as TotalUnpackedSize 0x7FFFFFFF00000000.
  unknownSize.unpackedSize = 0xFFFFFFFF;

  // 5,000 name bytes, then a salt: the salt is read from behind the whole name.
  Entry longName;
  longName.name = std::string(5000, 'n');
  longName.flags = LongDataFlag | FileFlagSalt;
  // The eight bytes behind the name are the salt the reader must find.
  longName.afterName = {1, 2, 3, 4, 5, 6, 7, 8};

  Entry utf8Name;
  utf8Name.name = "dir/\xC3\xA9t\xC3\xA9.txt";
  utf8Name.flags = LongDataFlag | FileFlagUnicodeName;

  Entry packedName;  // narrow "ab", then: high 0x04, flags 01 01 .., operands 0x41 0x42
  // Flag byte 0x50 holds two code-1 operations, each putting high byte 0x04 over its operand: 0x41
  // becomes 0x0441 and 0x42 becomes 0x0442.
  packedName.name = std::string("ab\0\x04\x50\x41\x42", 7);
  packedName.flags = LongDataFlag | FileFlagUnicodeName;

  Entry emptyWide;  // a zero byte but nothing decodable behind it
  emptyWide.name = std::string("plain\0", 6);
  emptyWide.flags = LongDataFlag | FileFlagUnicodeName;

  Builder b;
  b.marker().main().entry(unknownSize).entry(longName).entry(utf8Name).entry(packedName).entry(emptyWide).end();
  open(b);
  ASSERT_TRUE(reader_.checkArchive(false));
  FileRecord& r = reader_.fileRecord;

  ASSERT_GT(reader_.readBlockHeader(), 0u);
  EXPECT_EQ(r.TotalUnpackedSize, 0x7FFFFFFF00000000ull);
  reader_.skipToNextBlock();

  ASSERT_GT(reader_.readBlockHeader(), 0u);
  // The 5,000-byte name is cut to 1,023 characters, yet the salt behind it is still read from the
  // right place.
  EXPECT_EQ(std::string(r.Name), std::string(1023, 'n'));
  EXPECT_EQ(std::memcmp(r.KeySalt, "\1\2\3\4\5\6\7\x8", 8), 0);
  EXPECT_FALSE(reader_.brokenHeader);
  reader_.skipToNextBlock();

  ASSERT_GT(reader_.readBlockHeader(), 0u);
  // The '/' in the UTF-8 name comes back as '\\' in the wide name.
  const wchar16 expectedWide[] = {'d', 'i', 'r', '\\', 0xE9, 't', 0xE9, '.', 't', 'x', 't', 0};
  EXPECT_EQ(WideCompare(r.WideName, expectedWide), 0);
  char ansi[kMaxPath], oem[kMaxPath];
  ASSERT_TRUE(WideToAnsi(expectedWide, ansi, kMaxPath));
  AnsiToOem(ansi, oem);
  // The narrow name is derived from the wide one by converting it to ANSI and then to OEM.
  EXPECT_STREQ(r.Name, oem);
  reader_.skipToNextBlock();

  ASSERT_GT(reader_.readBlockHeader(), 0u);
  EXPECT_STREQ(r.Name, "ab");
  const wchar16 packedWide[] = {0x0441, 0x0442, 0};
  EXPECT_EQ(WideCompare(r.WideName, packedWide), 0);
  EXPECT_TRUE(r.has(FileFlagUnicodeName));
  reader_.skipToNextBlock();

  ASSERT_GT(reader_.readBlockHeader(), 0u);
  EXPECT_STREQ(r.Name, "plain");
  // With nothing decodable after the zero byte, the wide name stays empty and the Unicode flag is
  // cleared.
  EXPECT_EQ(r.WideName[0], 0);
  EXPECT_FALSE(r.has(FileFlagUnicodeName));
  EXPECT_FALSE(reader_.brokenHeader);
}

TEST_F(ArchiveReaderTest, ExtendedTimes) {
  Entry e;
  e.name = "t";
  e.flags = LongDataFlag | FileFlagExtTime;
  e.dosTime = (45u << 25) | (4u << 21) | (15u << 16) | (23u << 11) | (59u << 5) | (58u / 2);  // 2025-04-15 23:59:58
  // modification: present, +1 s, 3 remainder bytes; creation: present, 1 byte; access: absent
  Bytes ext;
  // After this flags word come the modification time's 3 remainder bytes, then the creation time's
  // own DOS time and its single remainder byte; the access time has nothing.
  testarc::Put16(ext, 0xF000 | 0x0900);
  ext.insert(ext.end(), {0x01, 0x02, 0x03});
  testarc::Put32(ext, (44u << 25) | (1u << 21) | (2u << 16));  // 2024-01-02 00:00:00
  ext.push_back(0x7F);
  e.afterName = ext;
  Builder b;
  b.marker().main().entry(e).end();
  open(b);
  ASSERT_TRUE(reader_.checkArchive(false));
  ASSERT_GT(reader_.readBlockHeader(), 0u);
  const FileRecord& r = reader_.fileRecord;
  // The DOS time holds second 58, and the extra second from the flags makes it 59.
  EXPECT_EQ(r.ModificationTime.second, 59);
  // The three remainder bytes are read little-endian: 01 02 03 becomes 0x030201.
  EXPECT_EQ(r.ModificationTime.remainder, 0x030201);
  EXPECT_EQ(r.CreationTime.year, 2024);
  EXPECT_EQ(r.CreationTime.day, 2);
  // A single remainder byte lands in the highest of the three remainder bytes, so 0x7F gives
  // 0x7F0000.
  EXPECT_EQ(r.CreationTime.remainder, 0x7F0000);
  EXPECT_EQ(r.AccessTime.year, 0);
  EXPECT_FALSE(reader_.brokenHeader);
}

// Builds a "CMT" service block whose data is the comment text; attributes value 1 marks the text
// as UTF-16, as the "hi" case shows.
Entry comment(const std::string& text, uint32_t attributes = 0) {
  Entry e;
  e.type = ServiceBlock;
  e.name = "CMT";
  e.flags = 0;
  e.data = text;
  e.attributes = attributes;
  return e;
}

TEST_F(ArchiveReaderTest, CommentAmongLeadingServiceBlocks) {
  struct Case {
    const char* what;
    std::function<void(Builder&)> add;
    bool hasComment;
    const char* text;  // null: none read
    int code;
  };
  // Same comment, but its data CRC is wrong, so reading it must fail with a CRC code.
  Entry badCrc = comment("Setup=x");
  badCrc.badDataCrc = true;
  Entry other = comment("ignored");
  // A service block with another name must be passed over, not taken as the comment.
  other.name = "XYZ";
  // Only comments among the service blocks before the first file count. An empty comment sets
  // hasComment but readComment returns false, and a UTF-16 comment comes back narrowed ("h\0i\0"
  // gives "hi").
  const Case cases[] = {
      {"stored comment", [](Builder& b) { b.entry(comment("Path=x\r\nSilent=1")); }, true, "Path=x\r\nSilent=1", 0},
      {"after another service block",
       [&](Builder& b) { b.entry(other).entry(comment("Title=t")); }, true, "Title=t", 0},
      {"UTF-16 comment", [](Builder& b) { b.entry(comment(std::string("h\0i\0", 4), 1)); }, true, "hi", 0},
      {"data CRC wrong", [&](Builder& b) { b.entry(badCrc); }, true, nullptr, ExitCrc},
      {"empty comment", [](Builder& b) { b.entry(comment("")); }, true, nullptr, 0},
      {"comment after the first file", [](Builder& b) { b.file("f", "1").entry(comment("late")); }, false, nullptr,
       0},
  };
  for (const Case& c : cases) {
    ResetExitCode();
    Builder b;
    b.marker().main();
    c.add(b);
    b.file("last", "z").end();
    ArchiveReader reader;
    ASSERT_TRUE(b.save("arc_reader_comment.vek"));
    ASSERT_TRUE(reader.Open("arc_reader_comment.vek", nullptr));
    ASSERT_TRUE(reader.checkArchive(false)) << c.what;
    EXPECT_EQ(reader.hasComment, c.hasComment) << c.what;
    // readComment must restore the file position, so later block reading continues where the check
    // left off.
    const int64_t before = reader.Tell();
    GrowArray<uint8_t> text;
    const bool read = reader.readComment(text);
    EXPECT_EQ(read, c.text != nullptr) << c.what;
    if (c.text != nullptr) {
      EXPECT_EQ(std::string(text.Data(), text.Data() + text.Count()), c.text) << c.what;
    }
    EXPECT_EQ(reader.Tell(), before) << c.what;
    EXPECT_EQ(RecordedExitCode(), c.code) << c.what;
  }
}

// A file block placed after the end block must never be reached.
TEST_F(ArchiveReaderTest, FindBlockStopsAtTheEndBlock) {
  Builder b;
  b.marker().main().file("a", "1").end().file("after-end", "2");
  open(b);
  ASSERT_TRUE(reader_.checkArchive(false));
  // The search returns 0 at the end block and leaves its type as the last header read.
  EXPECT_EQ(reader_.findBlock(ServiceBlock), 0u);
  EXPECT_EQ(reader_.lastHeaderType, EndBlock);
}

}  // namespace
