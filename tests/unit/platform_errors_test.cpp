// Exit codes and the end of a run: the merge rule, the code the process ends with, and
// what happens to files that are still open when a run ends early.
#include <gtest/gtest.h>

#include <csetjmp>

#include "platform/disk_file.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/native_io.h"

namespace {

std::jmp_buf g_endJump;
int g_endCode = -1;
int g_openAtHook = -1;

// Stands in for the module's finishing step: notes the code and returns to the test
// instead of letting the process end.
void TestEndHook(int code) {
  g_endCode = code;
  g_openAtHook = OpenFileCount();
  std::longjmp(g_endJump, 1);
}

class PlatformErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetExitCode();
    previous_ = SetRunEndHook(TestEndHook);
    g_endCode = -1;
    MakeDirectory("plat_err_tmp", nullptr, 0);
  }
  void TearDown() override {
    SetRunEndHook(previous_);
    ResetExitCode();
  }
  RunEndHook previous_ = nullptr;
};

TEST_F(PlatformErrors, MergeTable) {
  struct Step {
    int before;  // -1: nothing recorded yet
    int code;
    int after;
  };
  const Step steps[] = {
      {3, 1, 3},     // warning after a CRC error
      {1, 2, 2},     // fatal after a warning
      {3, 2, 3},     // fatal after a CRC error
      {2, 3, 3},     // CRC error after a fatal error
      {1, 255, 1},   // user break after a warning
      {-1, 255, 255},
      {-1, 1, 1},
      {255, 2, 255},  // fatal does not replace a break
      {9, 5, 5},     // write error after anything
      {255, 5, 5},
      {8, 6, 6},
      {3, 9, 9},
      {-1, 0, 0},
      {2, 0, 0},     // any other code always replaces
  };
  for (const Step& s : steps) {
    ResetExitCode();
    if (s.before >= 0) RecordExitCode(s.before);
    RecordExitCode(s.code);
    EXPECT_EQ(s.after, RecordedExitCode()) << s.code << " after " << s.before;
  }
}

TEST_F(PlatformErrors, EndRunEndsWithItsOwnCodeAndKeepsTheMergedOne) {
  RecordExitCode(ExitCrc);
  if (setjmp(g_endJump) == 0) EndRun(ExitFatal);
  EXPECT_EQ(ExitFatal, g_endCode);
  EXPECT_EQ(ExitCrc, RecordedExitCode());
}

TEST_F(PlatformErrors, EndRunDeletesUnfinishedOutputsAndKeepsFinishedOnes) {
  const char* finished = "plat_err_tmp\\finished.bin";
  const char* partial = "plat_err_tmp\\partial.bin";
  const char* input = "plat_err_tmp\\input.bin";
  {
    DiskFile f;
    ASSERT_TRUE(f.Create(input, nullptr));
    f.Write("in", 2);
    f.Close();
  }
  static DiskFile done, writing, reading;  // outlive the jump
  ASSERT_TRUE(done.Create(finished, nullptr));
  done.Write("complete", 8);
  ASSERT_TRUE(done.Close());
  ASSERT_TRUE(writing.Create(partial, nullptr));
  writing.Write("half", 4);
  ASSERT_TRUE(reading.Open(input, nullptr));
  EXPECT_EQ(2, OpenFileCount());

  if (setjmp(g_endJump) == 0) FailWrite(partial);
  EXPECT_EQ(ExitWrite, g_endCode);
  EXPECT_EQ(0, g_openAtHook);  // everything closed before the finishing step runs
  EXPECT_FALSE(writing.IsOpen());
  EXPECT_FALSE(reading.IsOpen());
  EXPECT_FALSE(PathExists(partial, nullptr));
  EXPECT_TRUE(PathExists(finished, nullptr));
  EXPECT_TRUE(PathExists(input, nullptr));
  EXPECT_TRUE(DeleteByName(finished, nullptr));
  EXPECT_TRUE(DeleteByName(input, nullptr));
}

// Runs one fatal operation up to its end-of-run hook; the code the hook saw. Its own frame
// keeps setjmp away from the caller's loop variables (which longjmp could clobber).
int EndCodeOf(void (*call)()) {
  g_endCode = -1;
  if (setjmp(g_endJump) == 0) call();
  return g_endCode;
}

TEST_F(PlatformErrors, FatalOperationsEndWithTheirCodes) {
  struct Fatal {
    void (*call)();
    int code;
  };
  const Fatal fatals[] = {
      {[] { FailMemory(); }, ExitMemory},
      {[] { FailRead("x"); }, ExitFatal},
      {[] { FailWrite("x"); }, ExitWrite},
      {[] { FailClose("x"); }, ExitFatal},
      {[] { FailSeek("x"); }, ExitFatal},
  };
  for (const Fatal& f : fatals) {
    ResetExitCode();
    EXPECT_EQ(f.code, EndCodeOf(f.call));
    EXPECT_EQ(f.code, RecordedExitCode());
  }
}

TEST_F(PlatformErrors, FailedReadWithReportingEndsTheRun) {
  static DiskFile f;
  ASSERT_TRUE(f.Create("plat_err_tmp\\r.bin", nullptr));
  f.Close();
  // A closed file cannot be read: with reporting off the caller sees -1 ...
  f.reportErrors = false;
  char b[4];
  EXPECT_EQ(-1, f.Read(b, 4));
  // ... with it on, the run ends with the fatal code.
  f.reportErrors = true;
  if (setjmp(g_endJump) == 0) f.Read(b, 4);
  EXPECT_EQ(ExitFatal, g_endCode);
  EXPECT_TRUE(DeleteByName("plat_err_tmp\\r.bin", nullptr));
}

TEST_F(PlatformErrors, OpenAndCreateReports) {
  DiskFile f;
  EXPECT_FALSE(f.OpenReported("plat_err_tmp\\absent.bin", nullptr));
  EXPECT_EQ(ExitSuccess, RecordedExitCode());  // an open failure only shows its message
  EXPECT_FALSE(f.CreateReported("plat_err_tmp\\absent\\new.bin", nullptr));
  EXPECT_EQ(ExitCreate, RecordedExitCode());
  EXPECT_FALSE(f.IsOpen());
  EXPECT_STREQ("plat_err_tmp\\absent\\new.bin", f.name);  // kept for the messages
}

TEST_F(PlatformErrors, FormatNameMessageNeverReadsMissingArguments) {
  // A translated text may carry any directive; only the first %s takes the name.
  char out[64];
  FormatNameMessage(out, sizeof(out), "Write %d error in %s (%s) 100%%", "f%s.txt");
  EXPECT_STREQ("Write %d error in f%s.txt (%s) 100%", out);
  FormatNameMessage(out, 8, "abc %s", "longname");
  EXPECT_STREQ("abc lon", out);
}

}  // namespace

namespace {

// Without a test hook the run really ends: the process exits with the code given, and an
// output that was still being written is gone.
TEST(PlatformErrorsDeathTest, EndRunEndsTheProcessWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakeDirectory("plat_err_tmp", nullptr, 0);
  const char* partial = "plat_err_tmp\\dying.bin";
  EXPECT_EXIT(
      {
        SetRunEndHook(nullptr);
        RecordExitCode(ExitCrc);
        DiskFile* f = new DiskFile;
        f->Create(partial, nullptr);
        f->Write("half", 4);
        FailWrite(partial);
      },
      ::testing::ExitedWithCode(ExitWrite), "");
  EXPECT_FALSE(PathExists(partial, nullptr));
}

}  // namespace
