// Extraction of archives written by the packer, and the exact texts the
// reader and extractor show: a solid archive whose unselected entries are
// decoded without output, a compressed comment, and the damaged-archive
// messages as the user sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "extract/extractor.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "support/archive_builder.h"
#include "ui/console/console_ui.h"
#include "vekpack/archive_writer.h"
#include "vekpack/source_tree.h"

namespace fs = std::filesystem;

namespace {

// Every line the console shows during a test, in order, filled by the hook installed in SetUp.
std::vector<std::string> g_lines;
void collectLine(bool, const char* text) { g_lines.push_back(text); }

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// True when a collected line equals `line` exactly.
bool shown(const std::string& line) {
  for (const std::string& l : g_lines)
    if (l == line) return true;
  return false;
}

class ExtractRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExitCode();
    g_lines.clear();
    SetConsoleLineHook(collectLine);
    // One work folder per test name, emptied first so that files from an earlier run cannot
    // satisfy a check.
    work_ = fs::absolute(std::string("extract_rt_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_ / "src");
    fs::create_directories(work_ / "out");
  }
  void TearDown() override {
    SetConsoleLineHook(nullptr);
    fs::remove_all(work_);
    ResetExitCode();
  }

  // Packs everything under work_/src into work_/a.vek with the given options, with quiet forced
  // on.
  std::string pack(vekpack::PackOptions options) {
    options.quiet = true;
    const std::string archive = (work_ / "a.vek").string();
    vekpack::writeArchive(archive, vekpack::collectSources({(work_ / "src").string()}).entries, options);
    return archive;
  }

  void extract(const std::string& archive, const char* mask = nullptr) {
    ExtractOptions options;
    options.archiveNames.Add(archive.c_str());
    if (mask != nullptr) options.fileMasks.Add(mask);
    const std::string dest = (work_ / "out").string() + "/";
    CopyString(options.extractPath, dest.c_str());
    // Overwrite-all lets a second extraction into the same folder replace the earlier files.
    options.overwriteMode = OverwriteAll;
    Extractor extractor;
    extractor.extractAll(options);
  }

  fs::path work_;
};

// Three files share 2000 lines of text in one solid stream; only c.txt is chosen, yet the other
// two must be reported as skipped.
TEST_F(ExtractRoundTrip, SolidArchiveSkipsUnselectedEntriesAndStillDecodesTheRest) {
  std::string common;
  // i * 7919 % 1000 repeats values (i = 1 gives 919), so the text has much to match.
  for (int i = 0; i < 2000; i++) common += "line " + std::to_string(i * 7919 % 1000) + " of shared text\n";
  spit(work_ / "src" / "a.txt", common);
  spit(work_ / "src" / "b.txt", common + "b only\n");
  spit(work_ / "src" / "c.txt", "c starts\n" + common);
  vekpack::PackOptions options;
  options.solid = true;
  options.level = 3;
  const std::string archive = pack(options);

  extract(archive, "c.txt");
  EXPECT_EQ(slurp(work_ / "out" / "c.txt"), "c starts\n" + common);
  EXPECT_FALSE(fs::exists(work_ / "out" / "a.txt"));
  EXPECT_FALSE(fs::exists(work_ / "out" / "b.txt"));
  EXPECT_TRUE(shown("Skipping a.txt"));
  EXPECT_TRUE(shown("Skipping b.txt"));
  EXPECT_TRUE(shown("Extracting c.txt"));
  EXPECT_EQ(RecordedExitCode(), 0);
}

// -m5 solid: text goes to PPM and binary data to LZ inside one stream (the middle file
// switches twice). Extracting only the last file still decodes the unselected ones.
TEST_F(ExtractRoundTrip, SolidArchiveMixingPpmAndLzBlocks) {
  std::string text, noise;
  for (int i = 0; i < 30000; i++) text += "word" + std::to_string(i * 7919 % 977) + (i % 11 ? " " : ".\n");
  uint32_t s = 1;
  // Top bytes of a linear congruential generator seeded with 1 give hard-to-compress noise.
  for (int i = 0; i < 150000; i++) noise += char((s = s * 1103515245u + 12345u) >> 24);
  const std::map<std::string, std::string> files = {
      {"1.txt", text},
      {"2.bin", text.substr(0, 70000) + noise + text.substr(70000, 80000)},
      {"3.bin", noise.substr(0, 90000)},
      {"4.txt", text.substr(1000, 120000)},
  };
  for (const auto& [name, data] : files) spit(work_ / "src" / name, data);
  vekpack::PackOptions options;
  options.solid = true;
  options.level = 5;
  const std::string archive = pack(options);

  // First only the last file: its output must match, and the mixed file must not be written.
  extract(archive, "4.txt");
  EXPECT_EQ(slurp(work_ / "out" / "4.txt"), files.at("4.txt"));
  EXPECT_FALSE(fs::exists(work_ / "out" / "2.bin"));
  EXPECT_EQ(RecordedExitCode(), 0);
  // Then a full extraction into the same folder checks every file byte for byte.
  extract(archive);
  for (const auto& [name, data] : files) EXPECT_EQ(slurp(work_ / "out" / name), data) << name;
  EXPECT_EQ(RecordedExitCode(), 0);
}

TEST_F(ExtractRoundTrip, CompressedComment) {
  spit(work_ / "src" / "f.txt", "x");
  // CRLF lines: a script header and 50 repeated blocks, about a kilobyte in all, stored as the
  // archive comment.
  std::string script = ";The comment below contains SFX script commands\r\n\r\nPath=Program\r\n";
  for (int i = 0; i < 50; i++) script += "Text\r\n{\r\nline " + std::to_string(i) + "\r\n}\r\n";
  spit(work_ / "script.txt", script);
  vekpack::PackOptions options;
  options.commentFile = (work_ / "script.txt").string();
  const std::string archive = pack(options);

  ArchiveReader reader;
  ASSERT_TRUE(reader.openAndCheck(archive.c_str(), nullptr));
  EXPECT_TRUE(reader.hasComment);
  GrowArray<uint8_t> text;
  ASSERT_TRUE(reader.readComment(text));
  // The comment must come back byte for byte, CRLFs included.
  EXPECT_EQ(std::string(text.Data(), text.Data() + text.Count()), script);
}

// The texts of damaged archives, as shown.
TEST_F(ExtractRoundTrip, DamagedArchiveMessages) {
  // Each case holds a label, a hand-built archive, the exact console lines in order, and the
  // expected exit code.
  struct Case {
    const char* what;
    testarc::Builder archive;
    std::vector<std::string> lines;
    int code;
  };
  testarc::Entry badData;
  badData.name = "data.bin";
  badData.data = "12345";
  badData.badDataCrc = true;
  testarc::Entry badHeader;
  // The %s in the name must be printed literally in every message.
  badHeader.name = "x%s.txt";
  badHeader.data = "1";
  badHeader.badHeaderCrc = true;
  testarc::Entry pastEnd;
  pastEnd.name = "cut.bin";
  pastEnd.data = "abc";
  // Only three bytes are stored, but the CRC and both sizes describe six, so reading the data runs
  // past the archive's end.
  pastEnd.crcOf = "abcdef";
  pastEnd.packedSize = 6;
  pastEnd.unpackedSize = 6;
  std::vector<Case> cases;
  // The check's first pass over the leading blocks meets the first block too,
  // so a damaged first block is reported by the check and again by the walk.
  cases.push_back({"HeaderSize 6", testarc::Builder(),
                   {"The file \"???\" header is corrupt", "The file \"???\" header is corrupt"}, ExitCrc});
  cases.back().archive.marker().main().block(FileBlock, 0, {}, {}, false, 6);
  cases.push_back({"data CRC", testarc::Builder(), {"Extracting data.bin", "CRC failed in data.bin"}, ExitCrc});
  cases.back().archive.marker().main().entry(badData).end();
  cases.push_back({"file header CRC, a name with a format in it", testarc::Builder(),
                   {"The file \"x%s.txt\" header is corrupt", "The file \"x%s.txt\" header is corrupt",
                    "Extracting x%s.txt"},
                   ExitWarning});
  cases.back().archive.marker().main().entry(badHeader).end();
  cases.push_back({"data beyond the end", testarc::Builder(),
                   {"Extracting cut.bin", "CRC failed in cut.bin", "Unexpected end of archive"}, ExitCrc});
  // No end() here, so the archive stops right after this entry.
  cases.back().archive.marker().main().entry(pastEnd);
  cases.push_back({"main block CRC: the walk goes on", testarc::Builder(),
                   {"The archive header is corrupt", "Extracting f"}, 0});
  // main(0, true) gives a main block with a bad CRC; extraction warns and goes on, with exit code
  // 0.
  cases.back().archive.marker().main(0, true).file("f", "1").end();
  // The exit code and the lines are reset for each case, and every case rewrites the same
  // hand.vek.
  for (Case& c : cases) {
    ResetExitCode();
    g_lines.clear();
    const std::string archive = (work_ / "hand.vek").string();
    ASSERT_TRUE(c.archive.save(archive));
    extract(archive);
    // The whole list is compared, so an extra or repeated message also fails the case.
    EXPECT_EQ(g_lines, c.lines) << c.what;
    EXPECT_EQ(RecordedExitCode(), c.code) << c.what;
  }

  // The module's own check of its archive is strict about the main block.
  g_lines.clear();
  testarc::Builder broken;
  broken.marker().main(0, true).end();
  const std::string archive = (work_ / "hand.vek").string();
  ASSERT_TRUE(broken.save(archive));
  ArchiveReader reader;
  // openAndCheck refuses the same damage that the extraction walks past, showing two messages.
  EXPECT_FALSE(reader.openAndCheck(archive.c_str(), nullptr));
  EXPECT_EQ(g_lines, (std::vector<std::string>{"The archive header is corrupt",
                                               "The archive is either in unknown format or damaged"}));
}

}  // namespace
