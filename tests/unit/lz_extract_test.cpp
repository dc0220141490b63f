// Compressed entries through the real extraction path: hand-made archives whose data the
// packer's LZ encoder wrote, extracted by the Extractor (files) and the archive reader
// (the comment). Damaged or unreadable data must never leave an output file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "extract/extractor.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "sfx/settings.h"
#include "support/archive_builder.h"
#include "support/host_files.h"
#include "vekpack/lz/lz_encoder.h"

using testarc::Builder;
using testarc::Entry;

namespace {

// Builds the same text for the same seed: each step of a linear congruential generator picks one
// of the twelve pieces from its bits 16 and up (mod 12), and whole pieces are appended until size
// is reached, so the last one may be cut off.
std::string Text(size_t size, uint32_t seed) {
  static const char* words[] = {"Setup", "Path", "the ", "program ", "files ", "folder ",
                                "install ", "=", "\r\n", "Silent", "Title ", "licence "};
  std::string s;
  while (s.size() < size) {
    seed = seed * 1103515245u + 12345u;
    s += words[(seed >> 16) % 12];
  }
  s.resize(size);
  return s;
}

// Compresses the whole text in one call; the packed bytes go into a string so they can serve
// directly as an entry's data.
std::string Packed(const std::string& text, int level = 3) {
  auto p = vekpack::lz::CompressBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size(), level);
  return std::string(p.begin(), p.end());
}

// Marks the entry as method '3', version 29, with the unpacked size taken from the text, not from
// the packed bytes; crcOf stays null here and WithText fills it in.
Entry Compressed(const std::string& name, const std::string& text, const std::string& packed) {
  Entry e;
  e.name = name;
  e.data = packed;
  e.method = '3';
  e.version = 29;
  e.unpackedSize = text.size();
  e.crcOf = nullptr;
  return e;
}

class LzExtract : public ::testing::Test {
 protected:
  // Each test gets its own directory, "lzx_" plus the test's name. It is cleared before being
  // created, so leftovers from an earlier run cannot stop MakeDirectory from reporting
  // FolderCreated.
  void SetUp() override {
    ResetExitCode();
    Settings().Overwrite = OverwriteMode::SkipExisting;
    dest_ = std::string("lzx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    clear();
    ASSERT_EQ(MakeDirectory(dest_.c_str(), nullptr, 0), FolderCreated);
  }
  void TearDown() override {
    clear();
    ResetExitCode();
  }
  void clear() {
    char host[kMaxPath];
    std::error_code ignored;
    std::filesystem::remove_all(HostPath(dest_.c_str(), nullptr, host), ignored);
  }
  // Extracts everything, or only the names given.
  void extract(const Builder& b, const std::vector<std::string>& only = {}) {
    const std::string archive = dest_ + ".vek";
    char host[kMaxPath];
    ASSERT_TRUE(b.save(HostPath(archive.c_str(), nullptr, host)));
    ExtractOptions options;
    options.archiveNames.Add(archive.c_str());
    for (const std::string& name : only) options.fileMasks.Add(name.c_str());
    CopyString(options.extractPath, (dest_ + "\\").c_str());
    options.overwriteMode = OverwriteSkip;
    Extractor extractor;
    extractor.extractAll(options);
    std::remove(host);
  }
  // The tests expect "<missing>" from this for a file that extraction did not write.
  std::string at(const std::string& name) const { return zeltest::readFile(dest_ + "\\" + name); }

  std::string dest_;
};

// The CRC of an entry comes from its unpacked text, whatever the packed bytes are.
Entry WithText(Entry e, const std::string& text) {
  // Each text is kept for the whole run, so the entry's crcOf pointer still refers to a live
  // string when the builder saves the archive.
  static std::vector<std::string> keep;  // crcOf needs a C string that outlives the builder
  keep.push_back(text);
  e.crcOf = keep.back().c_str();
  return e;
}

// Damage is eight bytes XORed with 0x5A in the middle of the packed data. The cut case keeps only
// the first third. In the failing cases a.txt must be absent, and after.txt must still be
// extracted.
TEST_F(LzExtract, GoodDamagedAndUnsupportedEntries) {
  const std::string text = Text(200000, 1);
  const std::string packed = Packed(text);
  std::string damaged = packed;
  for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 8; i++) damaged[i] = char(damaged[i] ^ 0x5A);
  std::string cut = packed.substr(0, packed.size() / 3);
  struct Case {
    const char* what;
    std::string packed;
    uint8_t version;
    const char* result;  // null: the file's text
    int code;
  };
  const Case cases[] = {
      {"good, version 29", packed, 29, nullptr, 0},
      {"good, version 36", packed, 36, nullptr, 0},
      {"damaged in the middle", damaged, 29, "<missing>", ExitCrc},
      {"cut short", cut, 29, "<missing>", ExitCrc},
      {"unsupported version", packed, 20, "<missing>", ExitWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with an empty directory and a reset exit code, so a file or code left by
    // the previous case cannot pass for this one.
    clear();
    ASSERT_EQ(MakeDirectory(dest_.c_str(), nullptr, 0), FolderCreated);
    ResetExitCode();
    Entry e = WithText(Compressed("a.txt", text, c.packed), text);
    e.version = c.version;
    Builder b;
    b.marker().main().entry(e).file("after.txt", "next").end();
    extract(b);
    EXPECT_EQ(at("a.txt"), c.result ? std::string(c.result) : text);
    EXPECT_EQ(at("after.txt"), "next");
    EXPECT_EQ(RecordedExitCode(), c.code);
  }
}

// Twelve texts of 3000 to 14000 bytes, with seeds alternating between 7 and 8. A single encoder
// packs them all, and every file after the first continues the previous stream. f5 is left out of
// the masks, yet the later files, which may refer to its data, must still come out whole.
TEST_F(LzExtract, SolidArchiveWithAnUnselectedFileInTheMiddle) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < 12; i++) texts.push_back(Text(3000 + 1000 * i, 7 + i % 2));
  vekpack::lz::LzEncoder encoder(3);
  Builder b;
  b.marker().main(MainFlagSolid);
  for (size_t i = 0; i < texts.size(); i++) {
    std::vector<uint8_t> p;
    encoder.beginFile(i > 0);
    encoder.write(reinterpret_cast<const uint8_t*>(texts[i].data()), texts[i].size(), p);
    encoder.endFile(p);
    Entry e = WithText(Compressed("f" + std::to_string(i), texts[i], std::string(p.begin(), p.end())), texts[i]);
    if (i > 0) e.flags |= FileFlagSolid;
    b.entry(e);
  }
  b.end();
  std::vector<std::string> selected;
  for (size_t i = 0; i < texts.size(); i++)
    if (i != 5) selected.push_back("f" + std::to_string(i));
  extract(b, selected);
  for (size_t i = 0; i < texts.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at("f" + std::to_string(i)), i == 5 ? std::string("<missing>") : texts[i]);
  }
  EXPECT_EQ(RecordedExitCode(), 0);
}

// The comment is a service entry named CMT, packed at level 5. It is read back through
// ArchiveReader, where checkArchive must succeed before readComment. The archive lies inside
// dest_, so TearDown removes it.
TEST_F(LzExtract, CompressedComment) {
  const std::string script = "Setup=setup.exe\r\nTitle=Compressed script\r\n" + Text(5000, 3);
  Entry cmt = WithText(Compressed("CMT", script, Packed(script, 5)), script);
  cmt.type = ServiceBlock;
  cmt.flags = 0;
  Builder b;
  b.marker().main().entry(cmt).file("x", "1").end();
  const std::string archive = dest_ + "\\c.vek";
  char host[kMaxPath];
  ASSERT_TRUE(b.save(HostPath(archive.c_str(), nullptr, host)));
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(archive.c_str(), nullptr));
  ASSERT_TRUE(reader.checkArchive(false));
  GrowArray<uint8_t> text;
  ASSERT_TRUE(reader.readComment(text));
  EXPECT_EQ(std::string(text.Data(), text.Data() + text.Count()), script);
  EXPECT_EQ(RecordedExitCode(), 0);
}

}  // namespace
