// Extraction of stored files and folders from hand-made archives: what lands
// on disk, what is refused, and that a file whose data fails its check never
// survives. Hostile names must all end up inside the destination.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "ui/prompts.h"

using testarc::Builder;
using testarc::Entry;

namespace {

using zeltest::readFile;

// Every file and folder below `folder`, as program names with '\\'.
void listTree(const std::string& folder, std::vector<std::string>& out) {
  FolderScan scan;
  // Names found by the scan carry the folder prefix. Passing them back down makes the list hold
  // full paths at every depth.
  scan.SetPattern((folder + "\\*").c_str());
  FoundEntry entry;
  while (scan.NextEntry(entry)) {
    out.push_back(entry.name);
    if (entry.isFolder) listTree(entry.name, out);
  }
}

// Clears attributes first, so read-only entries left by an extraction can be deleted. Errors are
// ignored, because the folder may not exist on the first SetUp.
void removeTree(const std::string& folder) {
  std::vector<std::string> all;
  listTree(folder, all);
  for (const std::string& path : all) ClearAttributes(path.c_str(), nullptr);  // read-only entries too
  char host[kMaxPath];
  std::error_code ignored;
  std::filesystem::remove_all(HostPath(folder.c_str(), nullptr, host), ignored);
}

void writeFile(const std::string& name, const std::string& text) {
  char host[kMaxPath];
  // HostPath turns the program's '\\' name into a path the C library can open. A failed open ends
  // the test.
  std::FILE* f = std::fopen(HostPath(name.c_str(), nullptr, host), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

class ExtractStored : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExitCode();
    // The global setting is set to skip existing files, so no run can stop at an overwrite prompt.
    Settings().Overwrite = OverwriteMode::SkipExisting;  // never a prompt in tests
    sandbox_ = std::string("ext_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Any tree left by an earlier failed run is removed, so MakeDirectory must report a fresh
    // folder.
    removeTree(sandbox_);
    ASSERT_EQ(MakeDirectory(sandbox_.c_str(), nullptr, 0), FolderCreated);
    // dest lies inside the sandbox, so anything written outside dest but inside the sandbox can
    // still be seen by the hostile-names test.
    dest_ = sandbox_ + "\\dest";
    ASSERT_EQ(MakeDirectory(dest_.c_str(), nullptr, 0), FolderCreated);
  }
  void TearDown() override {
    removeTree(sandbox_);
    ResetExitCode();
  }

  // Extracts the archive into dest with the options as `tune` leaves them.
  void extract(const Builder& b, const std::function<void(ExtractOptions&)>& tune = nullptr) {
    const std::string archive = sandbox_ + ".vek";
    char host[kMaxPath];
    // If saving fails, the ASSERT returns from extract before any extraction is attempted.
    ASSERT_TRUE(b.save(HostPath(archive.c_str(), nullptr, host)));
    ExtractOptions options;
    options.archiveNames.Add(archive.c_str());
    CopyString(options.extractPath, (dest_ + "\\").c_str());
    options.overwriteMode = OverwriteSkip;
    if (tune) tune(options);
    // The extractor is kept after the run, so its counters can be read by the test.
    extractor_.reset(new Extractor());
    extractor_->extractAll(options);
    // The archive file is deleted once extraction ends.
    std::remove(host);
  }

  std::string at(const std::string& relative) const { return dest_ + "\\" + relative; }
  std::vector<std::string> tree() const {
    std::vector<std::string> all;
    listTree(dest_, all);
    return all;
  }

  std::string sandbox_, dest_;
  std::unique_ptr<Extractor> extractor_;
};

TEST_F(ExtractStored, FilesAndFolders) {
  Builder b;
  b.marker().main().folder("docs").file("docs\\a.txt", "hello").file("empty", "");
  // A name with '/' comes out under '\\' folders, and x and y are created even though no entry
  // names them.
  b.file("x/y/z.bin", std::string("\0\1\2\3", 4)).end();
  extract(b);
  EXPECT_EQ(readFile(at("docs\\a.txt")), "hello");
  EXPECT_EQ(readFile(at("empty")), "");
  EXPECT_EQ(readFile(at("x\\y\\z.bin")), std::string("\0\1\2\3", 4));
  EXPECT_TRUE(IsFolderAttr(ReadAttributes(at("docs").c_str(), nullptr)));
  // Four entries, the docs folder included, so folder entries count as extracted too.
  EXPECT_EQ(extractor_->extractedCount, 4);
  EXPECT_EQ(RecordedExitCode(), 0);
}

// Each entry fails its data check in a different way: a wrong CRC, or fewer packed bytes than the
// header claims. The file before them still extracts.
TEST_F(ExtractStored, DamagedDataLeavesNoFile) {
  Entry badCrc;
  badCrc.name = "bad.txt";
  badCrc.data = "some data";
  badCrc.badDataCrc = true;
  Entry cutShort;  // claims more packed bytes than the archive holds
  cutShort.name = "short.txt";
  cutShort.data = "abc";
  // The CRC is taken over six bytes while only three are stored, so the data cannot pass even if
  // the short read went unnoticed.
  cutShort.crcOf = "abcdef";
  cutShort.packedSize = 6;
  cutShort.unpackedSize = 6;
  Builder b;
  b.marker().main().file("good.txt", "fine").entry(badCrc).entry(cutShort);
  extract(b);
  EXPECT_EQ(readFile(at("good.txt")), "fine");
  EXPECT_FALSE(PathExists(at("bad.txt").c_str(), nullptr));
  EXPECT_FALSE(PathExists(at("short.txt").c_str(), nullptr));
  // Both failures are counted, and the run's exit code becomes ExitCrc.
  EXPECT_EQ(extractor_->crcErrors, 2);
  EXPECT_EQ(RecordedExitCode(), int(ExitCrc));
}

// Test mode ('T') creates nothing, not even the folder entry d. Only d\\a counts as tested; the
// bad entry counts as a CRC error.
TEST_F(ExtractStored, TestModeWritesNothing) {
  Entry bad;
  bad.name = "bad";
  bad.data = "x";
  bad.badDataCrc = true;
  Builder b;
  b.marker().main().folder("d").file("d\\a", "1").entry(bad).end();
  extract(b, [](ExtractOptions& o) { o.command = 'T'; });
  EXPECT_TRUE(tree().empty());
  EXPECT_EQ(extractor_->testedCount, 1);
  EXPECT_EQ(extractor_->crcErrors, 1);
  EXPECT_EQ(RecordedExitCode(), int(ExitCrc));
}

TEST_F(ExtractStored, ExistingFiles) {
  struct Case {
    int mode;
    const char* content;
    int code;
  };
  // The overwrite mode decides the outcome: OverwriteAll replaces "old", while OverwriteSkip keeps
  // it and records ExitWarning.
  const Case cases[] = {{OverwriteAll, "new", 0}, {OverwriteSkip, "old", ExitWarning}};
  for (const Case& c : cases) {
    ResetExitCode();
    // The old file is rewritten before each case, because the first case replaces it.
    writeFile(at("f.txt"), "old");
    Builder b;
    b.marker().main().file("f.txt", "new").end();
    extract(b, [&](ExtractOptions& o) { o.overwriteMode = c.mode; });
    EXPECT_EQ(readFile(at("f.txt")), c.content) << c.mode;
    EXPECT_EQ(RecordedExitCode(), c.code) << c.mode;
  }
}

// With OverwriteAll, a plain file occupying the folder's name is replaced by the folder, and the
// file inside it is extracted.
TEST_F(ExtractStored, FileStandingWhereAFolderGoes) {
  writeFile(at("sub"), "in the way");
  Builder b;
  b.marker().main().folder("sub").file("sub\\inner", "i").end();
  extract(b, [](ExtractOptions& o) { o.overwriteMode = OverwriteAll; });
  EXPECT_TRUE(IsFolderAttr(ReadAttributes(at("sub").c_str(), nullptr)));
  EXPECT_EQ(readFile(at("sub\\inner")), "i");
}

TEST_F(ExtractStored, Selection) {
  struct Case {
    const char* what;
    std::function<void(Builder&)> add;
    std::function<void(ExtractOptions&)> tune;
    std::vector<std::string> present, absent;
    int code;
  };
  Entry versioned;
  versioned.name = "v.txt;2";
  versioned.data = "v";
  versioned.flags = LongDataFlag | FileFlagVersion;
  Entry unknownMethod;
  unknownMethod.name = "packed.bin";
  unknownMethod.data = "zz";
  unknownMethod.version = 20;
  unknownMethod.method = '3';
  Entry oldStored;
  oldStored.name = "old-stored.txt";
  oldStored.data = "s";
  oldStored.version = 20;
  Entry label;
  label.name = "LABEL";
  label.attributes = 0x08;
  const Case cases[] = {
      {"hidden helper names", [](Builder& b) { b.file("d\\__VEK_x", "h").file("keep", "k"); }, nullptr, {"keep"},
       {"d\\__VEK_x"}, 0},
      {"version suffix", [&](Builder& b) { b.entry(versioned).file("keep", "k"); }, nullptr, {"keep"},
       {"v.txt;2", "v.txt"}, 0},
      {"authenticity block stops the walk",
       [](Builder& b) { b.file("before", "1").block(AuthBlock, 0, {0, 0}).file("after", "2"); }, nullptr, {"before"},
       {"after"}, 0},
      {"unknown method, stored of an old version",
       [&](Builder& b) { b.entry(unknownMethod).entry(oldStored); }, nullptr, {"old-stored.txt"}, {"packed.bin"},
       ExitWarning},
      {"volume label", [&](Builder& b) { b.entry(label).file("keep", "k"); }, nullptr, {"keep"}, {"LABEL"}, 0},
      {"masks", [](Builder& b) { b.file("a.txt", "a").file("b.bin", "b").file("s\\c.txt", "c"); },
       [](ExtractOptions& o) { o.fileMasks.Add("*.txt"); }, {"a.txt", "s\\c.txt"}, {"b.bin"}, 0},
      {"exclude masks", [](Builder& b) { b.file("a.txt", "a").file("b.bin", "b"); },
       [](ExtractOptions& o) { o.excludeMasks.Add("*.bin"); }, {"a.txt"}, {"b.bin"}, 0},
      {"nothing to extract", [](Builder& b) { b.block(0x40, 0, {}); }, nullptr, {}, {}, ExitWarning},
  };
  // Each case gets an empty dest and a reset exit code, so no case's files or code leak into the
  // next.
  for (const Case& c : cases) {
    ResetExitCode();
    removeTree(dest_);
    ASSERT_EQ(MakeDirectory(dest_.c_str(), nullptr, 0), FolderCreated);
    Builder b;
    b.marker().main();
    c.add(b);
    b.end();
    extract(b, c.tune);
    // present and absent are relative to dest; absent also covers forms a name could take after
    // processing, such as "v.txt" without its suffix.
    for (const std::string& name : c.present) EXPECT_TRUE(PathExists(at(name).c_str(), nullptr)) << c.what << ": " << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(PathExists(at(name).c_str(), nullptr)) << c.what << ": " << name;
    // Only the unknown-method case and the case with nothing to extract end with ExitWarning.
    EXPECT_EQ(RecordedExitCode(), c.code) << c.what;
  }
}

// Names that try to leave the destination: every file that gets created lies
// below it, and nothing appears anywhere else in the sandbox.
TEST_F(ExtractStored, HostileNamesStayInside) {
  char absolute[kMaxPath];
  // An absolute path into a sibling of dest; it must not be created there.
  FullPathOf((sandbox_ + "\\outside\\abs.txt").c_str(), absolute);
  const std::string names[] = {
      "..\\escape1.txt",
      "..\\..\\..\\escape2.txt",
      "a\\..\\..\\escape3.txt",
      "a/../../escape4.txt",
      absolute,
      "/outside-root.txt",
      "\\outside-root2.txt",
      "C:\\drive.txt",
      "C:..\\drive-relative.txt",
      "\\\\server\\share\\unc.txt",
      "\\\\?\\C:\\long.txt",
      "ads.txt:stream",
      "ctl\x01\x1f.txt",
      "dots\\.. \\..\\up.txt",
      "..",
      "...",
  };
  Builder b;
  b.marker().main();
  int n = 0;
  // Each name gets distinct contents.
  for (const std::string& name : names) b.file(name, "payload " + std::to_string(n++));
  // The Unicode form of a name is made safe the same way.
  Entry wide;
  wide.name = "..\\..\\wide-escape.txt";
  wide.flags = LongDataFlag | FileFlagUnicodeName;
  wide.data = "w";
  b.entry(wide).end();
  extract(b, [](ExtractOptions& o) { o.overwriteMode = OverwriteAll; });

  std::vector<std::string> sandboxTree;
  listTree(sandbox_, sandboxTree);
  int files = 0;
  for (const std::string& path : sandboxTree) {
    // Every path in the sandbox must be dest itself or start with dest plus a separator. A longer
    // sibling such as "dest2" does not pass this prefix test.
    EXPECT_TRUE(path == dest_ || path.compare(0, dest_.size() + 1, dest_ + "\\") == 0) << path;
    if (!IsFolderAttr(ReadAttributes(path.c_str(), nullptr))) files++;
  }
  // The absolute name must not have created its folder outside dest.
  EXPECT_FALSE(PathExists((sandbox_ + "\\outside").c_str(), nullptr));
  // There are 17 entries, and some (such as "..") reduce to nothing usable, so only a lower bound
  // is checked.
  EXPECT_GE(files, 12);  // the entries with a usable name were extracted, inside
  EXPECT_TRUE(PathExists(at("escape1.txt").c_str(), nullptr));
  // The stream colon is replaced, not cut off, so the name keeps its tail.
  EXPECT_TRUE(PathExists(at("ads.txt_stream").c_str(), nullptr));
}

}  // namespace
