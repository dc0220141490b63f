// Encrypted archives made by the packer and read back by the module's reader and
// extractor: file data, headers and the comment, with either key derivation and salt
// policy, and what a wrong password leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "extract/extract_options.h"
#include "extract/extractor.h"
#include "platform/errors.h"
#include "platform/grow_array.h"
#include "vekpack/archive_writer.h"
#include "vekpack/block_writer.h"
#include "vekpack/crypt/archive_encryption.h"
#include "vekpack/host_fs.h"
#include "vekpack/options.h"
#include "vekpack/source_tree.h"

namespace {

namespace fs = std::filesystem;
using vekpack::PackOptions;

// Every archive is packed with this password. The wrong-password test uses it with only the case
// of its last letter changed.
const char kPassword[] = "open sesame";

struct SourceFile {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Repeats a 15-character phrase and raises each byte by 0, 1 or 2, depending on which 4096-byte
// stretch it lies in. For example, i=5000 takes phrase[5] 'l' plus 1, giving 'm'. The data stays
// compressible, yet the stretches differ.
std::vector<uint8_t> Compressible(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>("installer data "[i % 15] + (i / 4096) % 3);
  return v;
}

class CryptRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, named after the test, so tests never see each other's files.
    root_ = fs::path("crypt_roundtrip_work") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers from an earlier run are removed before the tree is rebuilt.
    fs::remove_all(root_);
    // src/sub must exist before sub/exact16.bin can be written into it.
    fs::create_directories(root_ / "src" / "sub");
    for (const SourceFile& f : files_) vekpack::writeWholeFile((root_ / "src" / f.name).string(), f.data);
    // This file serves as the archive comment in the comment test.
    vekpack::writeWholeFile((root_ / "script.txt").string(), Text("Title=Secret setup\r\nSilent=1\r\n"));
  }
  void TearDown() override { fs::remove_all(root_); }

  // options is taken by value, so forcing quiet and the password leaves the caller's copy alone.
  // An archive of the same name is overwritten on every call.
  std::string pack(PackOptions options, const std::string& name) {
    options.quiet = true;
    options.password = kPassword;
    std::string archive = (root_ / name).string();
    vekpack::SourceList sources = vekpack::collectSources({(root_ / "src").string()});
    vekpack::writeArchive(archive, sources.entries, options);
    return archive;
  }

  // Extracts (or tests) into a fresh folder; returns the recorded exit code.
  int unpack(const std::string& archive, const char* password, char command, const std::string& folder) {
    // The exit code is reset first, so the value read back reflects only this extraction. It is
    // reset again afterwards, so later checks start clean.
    ResetExitCode();
    fs::create_directories(root_ / folder);
    ExtractOptions options;
    options.command = command;
    options.overwriteMode = OverwriteAll;
    options.archiveNames.Add(archive.c_str());
    // The extract path ends in a separator, so entry names are appended straight after it.
    std::string prefix = (root_ / folder).string() + "/";
    std::snprintf(options.extractPath, sizeof options.extractPath, "%s", prefix.c_str());
    // snprintf cuts an over-long password to the buffer size rather than overflowing it.
    std::snprintf(options.password, sizeof options.password, "%s", password);
    Extractor extractor;
    extractor.extractAll(options);
    int code = RecordedExitCode();
    ResetExitCode();
    return code;
  }

  std::vector<uint8_t> extracted(const std::string& folder, const char* name) {
    fs::path p = root_ / folder / name;
    // A missing file reads as empty. No file in files_ is empty, so a missing file still fails the
    // comparison.
    return fs::exists(p) ? vekpack::readWholeFile(p.string()) : std::vector<uint8_t>{};
  }

  fs::path root_;
  // big.bin spans many 4096-byte stretches. exact16.bin is exactly one cipher block, so it has no
  // padding tail.
  const std::vector<SourceFile> files_ = {
      {"readme.txt", Text("Licensed files inside.\r\n")},
      {"big.bin", Compressible(300000)},
      {"sub/exact16.bin", Text("sixteen bytes!!!")},
  };
};

struct Layout {
  const char* name;
  int level;
  bool solid;
  uint8_t unpackVersion;
  bool headers;
  bool saltPerFile;
};

// Between them, the layouts cover stored and packed data, solid packing, both versions, encrypted
// headers and a salt per file.
const Layout kLayouts[] = {
    {"stored, version 29", 0, false, 29, false, false},
    {"packed solid, version 36", 3, true, 36, false, false},
    {"packed, headers, version 29", 3, false, 29, true, false},
    {"stored, headers, version 36, salt per file", 0, false, 36, true, true},
};

PackOptions OptionsFor(const Layout& l) {
  PackOptions o;
  o.level = l.level;
  o.solid = l.solid;
  o.unpackVersion = l.unpackVersion;
  o.encrypt = true;
  o.encryptHeaders = l.headers;
  o.saltPerFile = l.saltPerFile;
  return o;
}

TEST_F(CryptRoundTrip, EveryLayoutExtractsWithTheRightPassword) {
  for (const Layout& l : kLayouts) {
    std::string archive = pack(OptionsFor(l), "good.vek");
    // The layout's index picks the folder, out0 to out3, so each layout extracts into a fresh
    // folder.
    std::string folder = std::string("out") + std::to_string(&l - kLayouts);
    EXPECT_EQ(ExitSuccess, unpack(archive, kPassword, 'X', folder)) << l.name;
    for (const SourceFile& f : files_) EXPECT_EQ(f.data, extracted(folder, f.name)) << l.name << ": " << f.name;
  }
}

TEST_F(CryptRoundTrip, WrongPasswordLeavesNoFileAndReportsCrc) {
  for (const Layout& l : kLayouts) {
    std::string archive = pack(OptionsFor(l), "wrong.vek");
    std::string folder = std::string("wrong") + std::to_string(&l - kLayouts);
    // A wrong password must be reported as a checksum failure.
    EXPECT_EQ(ExitCrc, unpack(archive, "open sesamE", 'X', folder)) << l.name;
    // With encrypted headers nothing at all may be created. Without them, folders such as sub may
    // appear, so only the files are checked below.
    EXPECT_TRUE(fs::is_empty(root_ / folder) || !l.headers) << l.name;
    // No file may remain, even partly written, after its check has failed.
    for (const SourceFile& f : files_) EXPECT_FALSE(fs::exists(root_ / folder / f.name)) << l.name << ": " << f.name;
  }
}

TEST_F(CryptRoundTrip, EncryptedCommentReadsOnlyWithThePassword) {
  struct Case {
    const Layout& layout;
    const char* password;
    bool readable;
  } cases[] = {
      {kLayouts[2], kPassword, true},  // headers encrypted too: the check itself needs the password
      {kLayouts[1], kPassword, true},
      {kLayouts[1], "", false},  // no password yet: no comment, and no prompt
  };
  for (const Case& c : cases) {
    PackOptions o = OptionsFor(c.layout);
    o.commentFile = (root_ / "script.txt").string();
    std::string archive = pack(o, "comment.vek");
    ResetExitCode();
    ExtractOptions settings;
    std::snprintf(settings.password, sizeof settings.password, "%s", c.password);
    // The reader picks up the password from settings; it is not passed to openAndCheck.
    ArchiveReader reader(&settings);
    ASSERT_TRUE(reader.openAndCheck(archive.c_str(), nullptr)) << c.layout.name;
    // The comment's presence is known without the password; only its text needs it.
    EXPECT_TRUE(reader.hasComment) << c.layout.name;
    GrowArray<uint8_t> text;
    // With an empty password, readComment returns false rather than prompting.
    EXPECT_EQ(c.readable, reader.readComment(text)) << c.layout.name;
    if (c.readable) {
      EXPECT_EQ(Text("Title=Secret setup\r\nSilent=1\r\n"), std::vector<uint8_t>(text.Data(), text.Data() + text.Count()));
    }
  }
  // readComment with no password may have recorded an exit code, so it is cleared for the next
  // test.
  ResetExitCode();
}

// A header that decrypts to something unparsable is what a wrong password produces; it is
// reported like a checksum mismatch of an encrypted header, and the archive is closed.
TEST_F(CryptRoundTrip, UnparsableEncryptedHeaderCountsAsWrongPassword) {
  struct Case {
    const char* name;
    std::vector<uint8_t> header;
  } cases[] = {
      {"size below the prefix", {0x12, 0x34, 0x74, 0x00, 0x80, 0x05, 0x00}},
      {"file fields cut short", {0x12, 0x34, 0x74, 0x00, 0x80, 0x0C, 0x00, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    auto session = std::make_shared<vekpack::CryptSession>(kPassword, false);
    auto sealer = vekpack::makeCbcHeaderEncryptor(session);
    // The archive is assembled by hand: marker, a main header flagged for encrypted headers, then
    // one sealed header and nothing after it.
    std::vector<uint8_t> bytes(vek::Marker, vek::Marker + vek::MarkerSize);
    std::vector<uint8_t> main = vekpack::buildMainHeader(MainFlagEncryptedHeaders);
    bytes.insert(bytes.end(), main.begin(), main.end());
    // The header bytes are sealed with the right password, so decryption succeeds and only the
    // parsing fails.
    std::vector<uint8_t> sealed = sealer->seal(c.header);
    bytes.insert(bytes.end(), sealed.begin(), sealed.end());
    std::string archive = (root_ / "unparsable.vek").string();
    vekpack::writeWholeFile(archive, bytes);

    ResetExitCode();
    ExtractOptions settings;
    std::snprintf(settings.password, sizeof settings.password, "%s", kPassword);
    ArchiveReader reader(&settings);
    // Open alone succeeds; the failure shows only once checkArchive reads the sealed header.
    ASSERT_TRUE(reader.Open(archive.c_str(), nullptr));
    reader.checkArchive(true);
    // After the failure the reader has closed the archive, marked the header broken and recorded
    // ExitCrc.
    EXPECT_FALSE(reader.IsOpen()) << c.name;
    EXPECT_TRUE(reader.brokenHeader) << c.name;
    EXPECT_EQ(ExitCrc, RecordedExitCode()) << c.name;
  }
  // Clears the code recorded by the last case, so it does not leak into other tests.
  ResetExitCode();
}

}  // namespace
