// Messages, texts, progress and the run-wide prompt answers, through the console form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sfx/settings.h"
#include "ui/console/console_ui.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/run_state.h"

namespace {
// One console line, and whether it went out as an error.
struct Line {
  bool error;
  std::string text;
};
std::vector<Line> g_lines;
// Installed as the console line hook in SetUp, so every shown line lands in g_lines.
void Capture(bool error, const char* text) { g_lines.push_back({error, text}); }

class UiMessages : public ::testing::Test {
 protected:
  // The run state, the overwrite mode, the stored password and the preset console answer are
  // reset, so no case inherits an answer or a break from the case before it.
  void SetUp() override {
    g_lines.clear();
    SetConsoleLineHook(Capture);
    SetConsoleAnswer(0);
    TheRun() = SfxRun{};
    Settings().Overwrite = OverwriteMode::Ask;
    WipeRunPassword();
  }
  void TearDown() override { SetConsoleLineHook(nullptr); }
};

// An id with no text gives an empty string, not a null pointer.
TEST_F(UiMessages, StringTableTexts) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {100, "Select destination folder"},
      {104, "The file \"%s\" header is corrupt"},
      {127, "Errors encountered while performing the operation\nLook at the information window "
            "for more details"},
      {153, "manually.</lI><br><br>"},
      {122, ""},  // no such id
      {516, ""}, {835, ""}, {996, ""}, {1030, ""}, {1110, ""}, {1135, ""}, {1136, ""}, {1137, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(LoadText(c.id), c.text) << c.id;
}

// LoadText rotates through eight buffers, so the ninth call returns the first buffer again and
// overwrites it with the text of 125. A caller must copy a text before it makes eight more calls.
TEST_F(UiMessages, NinthLoadTextReusesTheFirstBuffer) {
  const char* first = LoadText(101);
  for (int i = 0; i < 7; i++) EXPECT_NE(LoadText(102), first);
  EXPECT_EQ(LoadText(125), first);
  EXPECT_STREQ(first, "Close");
}

// A total of 0 gives 0, done above total is capped at 100, and the share rounds down (999999 of
// 1000000 gives 99). The math uses the full 64 bits: 6 << 32 of 8 << 32 gives 75.
TEST_F(UiMessages, PercentTable) {
  struct Case {
    uint64_t done, total;
    unsigned percent;
  } cases[] = {
      {5000000, 10000000, 50}, {10, 0, 0},   {11, 10, 100}, {0, 10, 0}, {3, 10, 30},
      {999999, 1000000, 99},   {10, 10, 100},
      // beyond 4 GiB the true share, not the low 32 bits
      {uint64_t(6) << 32, uint64_t(8) << 32, 75}, {UINT64_MAX / 2, UINT64_MAX, 49},
  };
  for (const Case& c : cases) EXPECT_EQ(Percent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// Digits are grouped in threes from the right, with the sign in front. A separator of 0 leaves the
// digits ungrouped, and INT64_MIN comes out in full. FormatNumber uses ',' here.
TEST_F(UiMessages, DigitGroupingTable) {
  struct Case {
    int64_t value;
    char separator;
    const char* text;
  } cases[] = {
      {1234567, ',', "1,234,567"}, {0, ',', "0"},       {999, ',', "999"},
      {1000, '.', "1.000"},        {-1234, ',', "-1,234"}, {1234567, 0, "1234567"},
      {INT64_MIN, ',', "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) {
    char out[kNumberBufferSize];
    GroupDigits(c.value, c.separator, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  char out[kNumberBufferSize];
  FormatNumber(1234567, out, sizeof out);
  EXPECT_STREQ(out, "1,234,567");
}

// Names are passed as arguments, so "%s" inside a name is printed literally. Only the CRC message
// counts as an error; the Extracting and Skipping notices do not.
TEST_F(UiMessages, NamesAreNeverFormats) {
  MessageSink(LoadText(TextCrcFailed), "odd %s %d %n name");
  ASSERT_TRUE(FileNotice("100%s.txt", false));
  FileNotice("x", true);
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_TRUE(g_lines[0].error);
  EXPECT_EQ(g_lines[0].text, "CRC failed in odd %s %d %n name");
  EXPECT_FALSE(g_lines[1].error);
  EXPECT_EQ(g_lines[1].text, "Extracting 100%s.txt");
  EXPECT_EQ(g_lines[2].text, "Skipping x");
  EXPECT_EQ(TheRun().ErrorMessages, 1);
}

// An empty text is neither shown nor counted, while a null format is counted without a line.
TEST_F(UiMessages, SinkRules) {
  MessageSink(LoadText(TextSilentSeek), "name");  // an id without text shows nothing
  MessageSink("");
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(TheRun().ErrorMessages, 0);
  ShowError(nullptr);  // a missing format only counts
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(TheRun().ErrorMessages, 1);

  // errno is left unchanged by showing a message.
  errno = 42;
  MessageSink("keeps %s", "errno");
  EXPECT_EQ(errno, 42);

  SetRunState(RunState::BreakRequested);  // after a cancel nothing more is shown or counted
  MessageSink(LoadText(TextCannotCreate), "late");
  EXPECT_EQ(g_lines.size(), 1u);
  // After the break the error is not shown, but the count still rises from 1 to 2, and FileNotice
  // returns false.
  EXPECT_EQ(TheRun().ErrorMessages, 2);
  EXPECT_FALSE(FileNotice("stop", false));
}

TEST_F(UiMessages, LongLinesAreCut) {
  std::string name(3000, 'n');
  MessageSink("%s", name.c_str());
  ASSERT_EQ(g_lines.size(), 1u);
  // A message is cut to kMessageBufferSize - 1 characters.
  EXPECT_EQ(g_lines[0].text.size(), kMessageBufferSize - 1);
}

// With OverwriteAll or SkipExisting, the preset answer is ignored and the result is Y or N. The
// answer 'A' gives Y and 'S' gives N, and each also switches the mode for the rest of the run. 'C'
// gives C and requests a break. The name is never changed.
TEST_F(UiMessages, ReplaceAnswersTable) {
  struct Case {
    OverwriteMode mode;
    char preset;
    char answer;
    OverwriteMode after;
    RunState state;
  } cases[] = {
      {OverwriteMode::OverwriteAll, 'C', 'Y', OverwriteMode::OverwriteAll, RunState::Running},
      {OverwriteMode::SkipExisting, 'C', 'N', OverwriteMode::SkipExisting, RunState::Running},
      {OverwriteMode::Ask, 'Y', 'Y', OverwriteMode::Ask, RunState::Running},
      {OverwriteMode::Ask, 'N', 'N', OverwriteMode::Ask, RunState::Running},
      {OverwriteMode::Ask, 'A', 'Y', OverwriteMode::OverwriteAll, RunState::Running},
      {OverwriteMode::Ask, 'S', 'N', OverwriteMode::SkipExisting, RunState::Running},
      {OverwriteMode::Ask, 'C', 'C', OverwriteMode::Ask, RunState::BreakRequested},
  };
  for (const Case& c : cases) {
    // The state is reset in each case because the Cancel case leaves BreakRequested behind.
    TheRun().State = RunState::Running;
    Settings().Overwrite = c.mode;
    SetConsoleAnswer(c.preset);
    char name[kPathBufferSize] = "dir/file.txt";
    char answer = '?';
    AskReplace(&answer, name, sizeof name, 10, 0);
    EXPECT_EQ(answer, c.answer) << c.preset;
    EXPECT_EQ(Settings().Overwrite, c.after) << c.preset;
    EXPECT_EQ(GetRunState(), c.state) << c.preset;
    EXPECT_STREQ(name, "dir/file.txt");
  }
}

// A password stored for the run is handed out without a prompt. After it is wiped, and when
// /dev/tty cannot be opened, the prompt fails, empties the output and requests a break. With a
// terminal present, that part of the test is skipped.
TEST_F(UiMessages, PasswordOfTheRunIsKeptAndWiped) {
  char out[kPasswordBufferSize] = "x";
  SetRunPassword("secret");
  EXPECT_TRUE(AskPassword("a.txt", out, sizeof out));
  EXPECT_STREQ(out, "secret");
  WipeRunPassword();
  // No terminal in the test: the prompt counts as Cancel and requests a break.
  FILE* tty = fopen("/dev/tty", "r");
  if (tty) fclose(tty);
  if (!tty) {
    EXPECT_FALSE(AskPassword("a.txt", out, sizeof out));
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetRunState(), RunState::BreakRequested);
  }
}
}  // namespace
