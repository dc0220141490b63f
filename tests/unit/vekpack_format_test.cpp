// The packer's block writer and name encoder, read back by the module's own reader and
// name decoders: what vekpack writes must be exactly what an installer reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/unicode_names.h"
#include "platform/errors.h"
#include "vekpack/block_writer.h"
#include "vekpack/host_fs.h"
#include "vekpack/name_encoding.h"
#include "vekpack/pack_error.h"

namespace {

using namespace vekpack;
typedef std::vector<uint8_t> Bytes;

std::u16string wide(const std::string& utf8) {
  std::u16string w;
  EXPECT_TRUE(utf8ToUtf16(utf8, w));
  return w;
}

// Decodes a stored name the way the reader does: UTF-8 when there is no zero byte,
// otherwise narrow name + packed form.
std::u16string decodeStored(const Bytes& stored) {
  std::vector<wchar16> out(1025, 0);
  size_t zero = 0;
  while (zero < stored.size() && stored[zero] != 0) zero++;
  if (zero == stored.size()) {
    decodeUtf8Name(stored.data(), stored.size(), out.data(), 1023);
  } else {
    decodePackedName(stored.data(), zero, stored.data() + zero + 1, stored.size() - zero - 1, out.data(), 1024);
  }
  std::u16string w;
  for (size_t i = 0; out[i] != 0; i++) w.push_back(char16_t(out[i]));
  return w;
}

TEST(VekpackNames, BothFormsRoundTripThroughTheReadersDecoders) {
  const std::string names[] = {
      "résumé.txt",
      "Документы\\отчёт 2024.doc",
      "Ελληνικά\\αβγ.txt",
      "文件夹\\数据.bin",
      "emoji \xF0\x9F\x98\x80 and more \xF0\x9F\x8E\x89.txt",
      "Mixed ÄÖÜ äöü ß – “quotes” ЖЖЖЖЖЖ 文.txt",
      std::string(600, 'a') + "é" + std::string(400, 'b'),
      "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ",
  };
  for (const std::string& name : names) {
    for (UnicodeNameForm form : {UnicodeNameForm::Packed, UnicodeNameForm::Utf8}) {
      StoredName stored = encodeStoredName(name, form);
      EXPECT_TRUE(stored.unicode) << name;
      EXPECT_EQ(decodeStored(stored.bytes), wide(name)) << name << (form == UnicodeNameForm::Utf8 ? " utf8" : " packed");
    }
  }
}

TEST(VekpackNames, PackedFormPicksTheCheapestOperations) {
  struct Case {
    const char* what;
    std::string name;
    size_t encodedSize;  // bytes after the narrow name's zero
  };
  const Case cases[] = {
      // high byte, one flag byte, byte operand for 'é', one copied run for ".txt"
      {"byte + copied run", "é.txt", 4},
      // nine units under the shared high byte 0x04: three flag bytes, nine operands
      {"shared high byte", "Документы", 13},
      // the narrow name is "_____"; every unit is '_' shifted by the same amount
      {"shifted run", "ЖЖЖЖЖ", 4},
      // one unit under the high byte, one full unit with another high byte
      {"full unit", "Ж文", 5},
  };
  for (const Case& c : cases) {
    StoredName stored = encodeStoredName(c.name, UnicodeNameForm::Packed);
    size_t narrowLength = wide(c.name).size();
    ASSERT_GT(stored.bytes.size(), narrowLength) << c.what;
    EXPECT_EQ(stored.bytes[narrowLength], 0) << c.what;
    EXPECT_EQ(stored.bytes.size() - narrowLength - 1, c.encodedSize) << c.what;
  }
}

TEST(VekpackNames, PlainAsciiHasNoUnicodeFormAndLimitsAreEnforced) {
  StoredName plain = encodeStoredName("dir\\file.txt", UnicodeNameForm::Packed);
  EXPECT_FALSE(plain.unicode);
  EXPECT_EQ(std::string(plain.bytes.begin(), plain.bytes.end()), "dir\\file.txt");

  EXPECT_NO_THROW(encodeStoredName(std::string(kMaxNameUnits, 'x'), UnicodeNameForm::Packed));
  EXPECT_THROW(encodeStoredName(std::string(kMaxNameUnits + 1, 'x'), UnicodeNameForm::Packed), PackError);
  EXPECT_THROW(encodeStoredName("bad \xC3(", UnicodeNameForm::Packed), PackError);
  EXPECT_THROW(encodeStoredName("", UnicodeNameForm::Packed), PackError);
}

TEST(VekpackBlocks, ExtendedTimesStoreOnlyTheNeededRemainderBytes) {
  struct Case {
    uint32_t remainder;
    bool odd;
    Bytes expected;  // flag word (modification group in the top four bits), then the stored bytes
  };
  const Case cases[] = {
      {0, false, {0x00, 0x80}},
      {0, true, {0x00, 0xC0}},
      {0x120000, false, {0x00, 0x90, 0x12}},
      {0x123400, true, {0x00, 0xE0, 0x34, 0x12}},
      {0x123456, false, {0x00, 0xB0, 0x56, 0x34, 0x12}},
  };
  for (const Case& c : cases) {
    EntryTime t;
    t.remainder = c.remainder;
    t.oddSecond = c.odd;
    EXPECT_EQ(encodeExtendedTimes(t, nullptr, nullptr), c.expected) << c.remainder;
  }
}

class VekpackReadBack : public ::testing::Test {
 protected:
  // Marker, main block, the given headers (no data), end block; then the reader's view.
  void writeArchive(const std::vector<Bytes>& headers, uint16_t mainFlags = 0) {
    Bytes archive(vek::Marker, vek::Marker + vek::MarkerSize);
    Bytes main = buildMainHeader(mainFlags);
    archive.insert(archive.end(), main.begin(), main.end());
    for (const Bytes& h : headers) archive.insert(archive.end(), h.begin(), h.end());
    Bytes end = buildEndHeader();
    archive.insert(archive.end(), end.begin(), end.end());
    writeWholeFile(path_, archive);
  }
  const char* path() const { return path_.c_str(); }
  std::string path_ = "vekpack_format_test.vek";
  void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(VekpackReadBack, FileHeaderFieldsComeBackExactly) {
  // 2024-02-29 13:45:59.1234567: DOS time keeps 13:45:58, the odd second and the
  // remainder travel in the extended times.
  EntryTime modified;
  modified.dosTime = uint32_t(2024 - 1980) << 25 | 2u << 21 | 29u << 16 | 13u << 11 | 45u << 5 | 29u;
  modified.oddSecond = true;
  modified.remainder = 1234567;
  EntryTime created = modified;
  created.oddSecond = false;
  created.remainder = 0x120000;

  FileHeader h;
  StoredName name = encodeStoredName("Папка\\файл é.txt", UnicodeNameForm::Packed);
  h.name = name.bytes;
  h.unicodeName = true;
  h.largeSizes = true;
  h.packedSize = 0x123456789ull;
  h.unpackedSize = 0x223456789ull;
  h.dataCrc = 0xDEADBEEF;
  h.dosTime = modified.dosTime;
  h.attributes = 0x21;
  h.hasSalt = true;
  for (int i = 0; i < 8; i++) h.salt[i] = uint8_t(0xA0 + i);
  h.extendedTimes = encodeExtendedTimes(modified, &created, nullptr);
  writeArchive({buildFileHeader(h)});

  ResetExitCode();
  ArchiveReader reader;
  ASSERT_TRUE(reader.openAndCheck(path(), nullptr));
  ASSERT_NE(reader.readBlockHeader(), 0u);
  ASSERT_EQ(reader.lastHeaderType, FileBlock);
  const FileRecord& r = reader.fileRecord;
  EXPECT_EQ(reader.computedHeaderCrc, r.HeaderCrc);
  EXPECT_FALSE(reader.brokenHeader);
  EXPECT_EQ(r.TotalPackedSize, 0x123456789ull);
  EXPECT_EQ(r.TotalUnpackedSize, 0x223456789ull);
  EXPECT_EQ(r.DataCrc, 0xDEADBEEFu);
  EXPECT_EQ(r.Attributes, 0x21u);
  EXPECT_EQ(r.HostSystem, kHostWindows);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r.WideName)), wide("Папка\\файл é.txt"));
  EXPECT_EQ(Bytes(r.KeySalt, r.KeySalt + 8), Bytes(h.salt, h.salt + 8));
  EXPECT_EQ(r.ModificationTime.year, 2024);
  EXPECT_EQ(r.ModificationTime.second, 59);
  EXPECT_EQ(r.ModificationTime.remainder, 1234567);
  EXPECT_EQ(r.CreationTime.second, 58);
  EXPECT_EQ(r.CreationTime.remainder, 0x120000);
  EXPECT_EQ(r.AccessTime.year, 0);
}

TEST_F(VekpackReadBack, FolderAndCommentBlocksAreRecognised) {
  FileHeader folder;
  folder.name = {'s', 'u', 'b'};
  folder.flags = FileFlagDirectory;
  folder.attributes = 0x10;
  FileHeader comment;
  comment.type = ServiceBlock;
  comment.name = {'C', 'M', 'T'};
  writeArchive({buildFileHeader(comment), buildFileHeader(folder)}, MainFlagSolid);

  ResetExitCode();
  ArchiveReader reader;
  ASSERT_TRUE(reader.openAndCheck(path(), nullptr));
  EXPECT_TRUE(reader.hasComment);
  EXPECT_TRUE(reader.isSolid);
  ASSERT_NE(reader.readBlockHeader(), 0u);
  EXPECT_EQ(reader.lastHeaderType, ServiceBlock);
  EXPECT_EQ(reader.serviceRecord.ServiceData.Count(), 0u);  // nothing mistaken for service data
  reader.skipToNextBlock();
  ASSERT_NE(reader.readBlockHeader(), 0u);
  EXPECT_TRUE(reader.isDirectoryEntry());
  EXPECT_EQ(reader.computedHeaderCrc, reader.fileRecord.HeaderCrc);
  reader.skipToNextBlock();
  ASSERT_NE(reader.readBlockHeader(), 0u);
  EXPECT_EQ(reader.lastHeaderType, EndBlock);
  EXPECT_EQ(RecordedExitCode(), ExitSuccess);
}

TEST(VekpackBlocks, OversizedEntriesNeedLargeSizes) {
  FileHeader h;
  h.name = {'x'};
  h.unpackedSize = 0xFFFFFFFFull;  // would read back as "size unknown"
  EXPECT_THROW(buildFileHeader(h), PackError);
  h.largeSizes = true;
  EXPECT_NO_THROW(buildFileHeader(h));
}

}  // namespace
