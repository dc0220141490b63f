// Files, searches, folders and times against the real system (the host's, and Windows'
// when run under Wine): positions, repeated closes, the open-file table, folder scans,
// folder creation, read-only folders and times that keep their 100-ns part.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/charsets.h"
#include "platform/disk_file.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace {

void RemoveTree(const std::string& path) {
  {
    // The scan lives in its own block so that it is finished before the folder itself is removed.
    FolderScan scan;
    scan.SetPattern((path + "\\*").c_str());
    FoundEntry e;
    while (scan.NextEntry(e)) {
      if (e.isFolder) {
        // Found names are full paths built from the pattern's folder, so they can be passed
        // straight back in.
        RemoveTree(e.name);
      } else {
        // Attributes are cleared first so that a read-only flag does not block the delete.
        ClearAttributes(e.name, e.wideName);
        DeleteByName(e.name, e.wideName);
      }
    }
  }
  ClearAttributes(path.c_str(), nullptr);
  RemoveFolder(path.c_str(), nullptr);
}

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::string("plat_fs_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears anything left from an earlier run, which MakeDirectory needs in order to report
    // FolderCreated rather than FolderFailed.
    RemoveTree(dir_);
    ASSERT_EQ(FolderCreated, MakeDirectory(dir_.c_str(), nullptr, 0));
  }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const char* name) const { return dir_ + "\\" + name; }
  // Writes the text without its terminator; the default "x" is one byte, which is the size the
  // scan test expects.
  void MakeFile(const char* name, const char* text = "x") {
    DiskFile f;
    ASSERT_TRUE(f.Create(Path(name).c_str(), nullptr));
    f.Write(text, uint32_t(std::string(text).size()));
    ASSERT_TRUE(f.Close());
  }
  std::string dir_;
};

// remainder counts 100-ns units within the second, so it ranges from 0 to 9999999.
TimeStamp Make(int y, int mo, int d, int h, int mi, int s, int rem) {
  TimeStamp t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.remainder = rem;
  return t;
}

TEST_F(PlatformFiles, PositionsAndBackwardSeeks) {
  DiskFile f;
  ASSERT_TRUE(f.Create(Path("data.bin").c_str(), nullptr));
  char block[100];
  for (int i = 0; i < 100; i++) block[i] = char(i);
  f.Write(block, 100);
  // On the 100-byte file this lands at 90, and since block[i] == i, the byte read there is 90.
  f.Seek(-10, SeekEnd);
  EXPECT_EQ(90, f.Tell());
  EXPECT_EQ(90, f.ReadByte());
  f.Seek(50, SeekBegin);
  // Relative to position 50, this gives 40.
  f.Seek(-10, SeekCurrent);
  EXPECT_EQ(40, f.Tell());
  EXPECT_EQ(100, f.Length());
  EXPECT_EQ(40, f.Tell());  // Length keeps the position
  f.Seek(0, SeekEnd);
  EXPECT_EQ(0, f.Read(block, 10));  // end of file is 0, not a failure
  // Preallocate grows the file to 1000 bytes and leaves the position at 0.
  f.Preallocate(1000);
  EXPECT_EQ(0, f.Tell());
  EXPECT_EQ(1000, f.Length());
  EXPECT_TRUE(f.Close());
}

TEST_F(PlatformFiles, ClosedFilesAndTheirGuards) {
  DiskFile f;
  ASSERT_TRUE(f.Create(Path("g.bin").c_str(), nullptr));
  f.Write("0123456789abcdefghijklmnopqrstuvwxyz", 36);
  ASSERT_TRUE(f.Close());
  EXPECT_TRUE(f.Close());  // a second close is fine and still counted
  EXPECT_EQ(2u, f.closeCount);
  EXPECT_TRUE(f.SeekRaw(5, SeekBegin));  // nothing open: nothing to do
  f.Write("x", 0);                       // zero bytes: no system call, so no failure either

  ASSERT_TRUE(f.Open(Path("g.bin").c_str(), nullptr));
  f.Seek(30, SeekBegin);
  {
    // The guard puts the position back to 30 when it goes out of scope.
    FilePositionGuard guard(f);
    f.Seek(3, SeekBegin);
  }
  EXPECT_EQ(30, f.Tell());
  {
    // This time the file is closed and reopened inside the guard, and the guard leaves the new
    // file's position at 5.
    FilePositionGuard guard(f);
    f.Close();
    ASSERT_TRUE(f.Open(Path("g.bin").c_str(), nullptr));
    f.Seek(5, SeekBegin);
  }
  EXPECT_EQ(5, f.Tell());  // the reopened file is left alone
  EXPECT_EQ('5', f.ReadByte());
}

TEST_F(PlatformFiles, DeleteNeedsPermissionAndDestructorDeletesUnfinishedOutputs) {
  {
    DiskFile f;
    ASSERT_TRUE(f.Create(Path("kept.bin").c_str(), nullptr));
    // With deleteAllowed cleared, Delete refuses and the file stays open.
    f.deleteAllowed = false;
    EXPECT_FALSE(f.Delete());
    EXPECT_TRUE(f.IsOpen());
  }  // closed, not deleted
  EXPECT_TRUE(PathExists(Path("kept.bin").c_str(), nullptr));
  {
    DiskFile f;
    ASSERT_TRUE(f.Create(Path("dropped.bin").c_str(), nullptr));
    f.Write("partial", 7);
  }
  EXPECT_FALSE(PathExists(Path("dropped.bin").c_str(), nullptr));
  {
    DiskFile f;
    ASSERT_TRUE(f.Open(Path("kept.bin").c_str(), nullptr));
  }  // an opened input is only closed
  EXPECT_TRUE(PathExists(Path("kept.bin").c_str(), nullptr));
}

TEST_F(PlatformFiles, OpeningAgainKeepsOneSlot) {
  MakeFile("twice.bin");
  DiskFile f;
  ASSERT_TRUE(f.Open(Path("twice.bin").c_str(), nullptr));
  // Opened again without a close (callers should close first; the old handle is lost).
  FileHandle first = f.handle;
  ASSERT_TRUE(f.Open(Path("twice.bin").c_str(), nullptr));
  DiskFile g;
  ASSERT_TRUE(g.Open(Path("twice.bin").c_str(), nullptr));
  // The count is 2, not 3: opening f again reuses f's slot.
  EXPECT_EQ(2, OpenFileCount());
  f.Close();
  g.Close();
  EXPECT_EQ(0, OpenFileCount());  // no stale entry left behind for CloseAll
  // The lost first handle is closed through a fresh DiskFile so that it does not stay open after
  // the test.
  DiskFile old;
  old.handle = first;
  old.Close();
}

TEST_F(PlatformFiles, TheTableHolds256FilesAndCloseAllSkipsTheRest) {
  // One more file than the table has slots: f0 through f255 fill the table and f256 is the extra
  // one.
  const int extra = kOpenFileSlots + 1;
  ASSERT_EQ(0, OpenFileCount());
  std::unique_ptr<DiskFile[]> files(new DiskFile[extra]);
  for (int i = 0; i < extra; i++) {
    std::string n = Path(("f" + std::to_string(i)).c_str());
    // Creating the extra file still succeeds; it is only left out of the table.
    ASSERT_TRUE(files[i].Create(n.c_str(), nullptr)) << i;
  }
  EXPECT_EQ(kOpenFileSlots, OpenFileCount());
  files[extra - 1].Write("still works", 11);
  // CloseAll closes and deletes the outputs in the table, which is why f0 and f255 are gone
  // afterwards.
  EXPECT_TRUE(CloseAll());
  EXPECT_EQ(0, OpenFileCount());
  EXPECT_FALSE(PathExists(Path("f0").c_str(), nullptr));
  EXPECT_FALSE(PathExists(Path("f255").c_str(), nullptr));
  EXPECT_TRUE(files[extra - 1].IsOpen());  // never entered, never seen
  EXPECT_EQ(11, files[extra - 1].Length());
  EXPECT_TRUE(files[extra - 1].Close());
  EXPECT_TRUE(PathExists(Path("f256").c_str(), nullptr));
}

TEST_F(PlatformFiles, ScansNeverYieldDotEntries) {
  MakeFile("ab.txt");
  MakeFile("b.txt");
  ASSERT_EQ(FolderCreated, MakeDirectory(Path("sub").c_str(), nullptr, 0));
  std::set<std::string> names;
  FolderScan scan;
  scan.SetPattern(Path("*").c_str());
  FoundEntry e;
  while (scan.NextEntry(e)) {
    names.insert(e.name);
    EXPECT_EQ(e.isFolder, std::string(e.name) == Path("sub")) << e.name;
    EXPECT_EQ(0, e.wideName[0]) << "plain names travel narrow only";
  }
  // The set holds exactly these three names, so neither "." nor ".." was returned.
  EXPECT_EQ((std::set<std::string>{Path("ab.txt"), Path("b.txt"), Path("sub")}), names);

  FolderScan none;
  none.SetPattern(Path("*.none").c_str());
  EXPECT_FALSE(none.NextEntry(e));
  // A second call on a finished scan still returns false.
  EXPECT_FALSE(none.NextEntry(e));

  FolderScan one;
  // '?' matches one character, so "ab.txt" matches and "b.txt" does not; its size is 1 from
  // MakeFile's default.
  one.SetPattern(Path("a?.txt").c_str());
  ASSERT_TRUE(one.NextEntry(e));
  EXPECT_EQ(Path("ab.txt"), e.name);
  EXPECT_EQ(1u, e.size);
  EXPECT_FALSE(one.NextEntry(e));

  // FindOne treats the name literally, so "a*.txt" matches no file.
  EXPECT_FALSE(FindOne(Path("a*.txt").c_str(), nullptr, e));  // wildcards find nothing
  ASSERT_TRUE(FindOne(Path("sub").c_str(), nullptr, e));
  EXPECT_TRUE(e.isFolder);
}

TEST_F(PlatformFiles, NameGivenOnlyInUtf16) {
  // An empty name leaves the folder path with a trailing backslash, ready for the UTF-16 name to
  // be appended.
  std::string base = Path("");
  wchar16 wide[kMaxPath];
  ASSERT_TRUE(AnsiToWide(base.c_str(), wide, kMaxPath));
  WideAppend(wide, W16("\x00FC" "ber.txt"));
  DiskFile f;
  ASSERT_TRUE(f.Create(nullptr, wide));
  EXPECT_EQ(0, WideCompare(wide, f.wideName));
  wchar16 back[kMaxPath];
  ASSERT_TRUE(AnsiToWide(f.name, back, kMaxPath));  // the narrow name is its ANSI form
  EXPECT_EQ(0, WideCompare(wide, back));
  ASSERT_TRUE(f.Close());
  FoundEntry e;
  ASSERT_TRUE(FindOne(nullptr, wide, e));
  EXPECT_EQ(0, WideCompare(wide, e.wideName));  // not plain ASCII: the UTF-16 form is kept
  EXPECT_TRUE(DeleteByName(nullptr, wide));
}

TEST_F(PlatformFiles, FoldersAlongAPath) {
  EXPECT_EQ(FolderFailed, MakeDirectory(dir_.c_str(), nullptr, 0));  // exists
  EXPECT_EQ(FolderMissingPath, MakeDirectory(Path("missing\\child").c_str(), nullptr, 0));

  // Each missing level is created in turn.
  CreateFolders(Path("a\\b\\c").c_str(), nullptr, false);
  EXPECT_TRUE(IsFolderAttr(ReadAttributes(Path("a\\b\\c").c_str(), nullptr)));
  // With true, the last part is not created: x and x\y are made but z is not.
  CreateFolders(Path("x\\y\\z").c_str(), nullptr, true);
  EXPECT_TRUE(IsFolderAttr(ReadAttributes(Path("x\\y").c_str(), nullptr)));
  EXPECT_FALSE(PathExists(Path("x\\y\\z").c_str(), nullptr));
  // A trailing backslash still creates q.
  CreateFolders(Path("p\\q\\").c_str(), nullptr, false);
  EXPECT_TRUE(IsFolderAttr(ReadAttributes(Path("p\\q").c_str(), nullptr)));
  // The UTF-16 walk.
  wchar16 wide[kMaxPath];
  ASSERT_TRUE(AnsiToWide(Path("w\\\x00E9t\x00E9\\f").c_str(), wide, kMaxPath));
  char narrow[kMaxPath];
  // The narrow form is passed alongside the UTF-16 one, and the folders are checked through both.
  WideToAnsiCut(wide, narrow, kMaxPath);
  CreateFolders(narrow, wide, false);
  EXPECT_TRUE(IsFolderAttr(ReadAttributes(narrow, wide)));
}

TEST_F(PlatformFiles, FolderTimesKeepReadOnly) {
  // The read-only flag has to be lifted for the time change and put back afterwards. A
  // read-only file goes the same way, and shows it where folders keep no such flag.
  ASSERT_EQ(FolderCreated, MakeDirectory(Path("ro").c_str(), nullptr, 0));
  MakeFile("ro.txt");
  bool checked = false;
  for (const char* name : {"ro", "ro.txt"}) {
    std::string p = Path(name);
    // The read-only flag is set on the folder in one pass and on the file in the next.
    ASSERT_TRUE(WriteAttributes(p.c_str(), nullptr, kAttrReadOnly));
    uint32_t before = ReadAttributes(p.c_str(), nullptr);
    if ((before & kAttrReadOnly) == 0) continue;  // Wine accepts the flag on a folder but does not keep it
    TimeStamp when = Make(2001, 2, 3, 4, 5, 6, 0);
    SetFolderTimes(p.c_str(), &when, nullptr, nullptr);
    // SetFolderTimes must leave the attributes exactly as they were before the call.
    EXPECT_EQ(before, ReadAttributes(p.c_str(), nullptr)) << name;
    FoundEntry e;
    ASSERT_TRUE(FindOne(p.c_str(), nullptr, e));
    EXPECT_TRUE(SameTime(when, e.modified)) << name;
    ClearAttributes(p.c_str(), nullptr);
    checked = true;
  }
  // Fails if neither entry kept the flag, since then nothing was tested.
  EXPECT_TRUE(checked);
}

TEST_F(PlatformFiles, FileTimesKeepTheirHundredNanoseconds) {
  DiskFile f;
  ASSERT_TRUE(f.Create(Path("t.bin").c_str(), nullptr));
  // 1234567 hundred-nanosecond units means 30.1234567 seconds.
  TimeStamp modified = Make(2004, 3, 1, 10, 20, 30, 1234567);
  TimeStamp accessed = Make(2005, 7, 8, 9, 10, 11, 9999999);
  TimeStamp empty;  // year 0: left alone
  f.SetTimes(&modified, &empty, &accessed);
  ASSERT_TRUE(f.Close());
  FoundEntry e;
  ASSERT_TRUE(FindOne(Path("t.bin").c_str(), nullptr, e));
  EXPECT_TRUE(SameTime(modified, e.modified)) << e.modified.second << "." << e.modified.remainder;
  EXPECT_TRUE(SameTime(accessed, e.accessed)) << e.accessed.second << "." << e.accessed.remainder;
  // 2004 is a leap year, so 31 days of January plus 29 of February make March 1 day 60.
  EXPECT_EQ(60, e.modified.dayOfYear);
  FileTime ft;
  ToUtcFileTime(modified, ft);
  // The UTC conversion of the stamp must match the stored write time exactly, remainder included,
  // and so must the DOS time.
  EXPECT_EQ(FileTimeValue(ft), FileTimeValue(e.writeTime));
  EXPECT_EQ(ToDosTime(modified), e.dosTime);
}

TEST_F(PlatformFiles, FullPathInPlace) {
  char path[kMaxPath] = "rel_name";
  // Source and destination may be the same buffer; the result matches a call that uses separate
  // buffers.
  FullPathOf(path, path);
  std::string full = path;
  EXPECT_GT(full.size(), 8u);
  EXPECT_EQ("rel_name", full.substr(full.size() - 8));
  char copy[kMaxPath];
  FullPathOf("rel_name", copy);
  EXPECT_STREQ(path, copy);
}

}  // namespace
