// The installation script: line reader, field splitter, block reader, escapes and what each
// keyword does in which pass, with recording stand-ins for the actions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "sfx/script.h"
#include "sfx/settings.h"

namespace {
// Each fake action appends one string here, so a test compares the actions a pass took, in the
// order it took them.
std::vector<std::string> g_calls;

// Replaces every %HOME_DIR% with C:\Home and leaves any other text as it is, then copies at most
// size - 1 bytes and always ends the copy with a terminator, so a longer result is cut short.
void FakeExpand(const char* value, char* out, size_t size) {
  // %HOME_DIR% -> C:\Home; anything else stays as written (the system's rule).
  std::string s = value;
  // The 10 is the length of "%HOME_DIR%". Each search starts again from the front, and the loop
  // ends because the replacement text holds no such token.
  for (size_t at; (at = s.find("%HOME_DIR%")) != std::string::npos;) s.replace(at, 10, "C:\\Home");
  strncpy(out, s.c_str(), size - 1);
  out[size - 1] = 0;
}
// The prefix records whether a window was passed, so a test can tell a caption set with no dialog
// from one set on a dialog.
void FakeCaption(void* window, const char* text) {
  g_calls.push_back(std::string(window ? "caption:" : "caption(no window):") + text);
}
void FakePath(void*, const char* value) { g_calls.push_back(std::string("path:") + value); }
// Records the value and the first two split fields; in the keyword test "TempMode=Install
// now?@Setup" gives the whole value as field 0 and an empty field 1.
void FakeTemp(void*, const char* value, const ScriptFields& f) {
  g_calls.push_back(std::string("temp:") + value + "|" + f.field[0] + "|" + f.field[1]);
}
void FakeDelete(const char* value) { g_calls.push_back(std::string("delete:") + value); }
void FakeRun(const char* command, bool presetup) {
  g_calls.push_back(std::string(presetup ? "presetup:" : "setup:") + command);
}
// Every field is followed by a bar, so six fields give six bars, as in "D|My App.exe -x||My
// application|App||".
void FakeShortcut(const ScriptFields& f) {
  std::string s = "shortcut:";
  for (const auto& field : f.field) s += std::string(field) + "|";
  g_calls.push_back(s);
}
// The initializer is positional, so this order must match the order of the members of
// ScriptActions.
const ScriptActions kFakes = {FakeExpand, FakeCaption, FakePath, FakeTemp,
                              FakeDelete, FakeRun,     FakeShortcut};

// Only the address is used, as the window argument of every pass.
int g_window;  // any non-null pointer stands for a dialog

// The two heap strings are freed before the assignment to defaults, because assigning first would
// lose the pointers. SetUp, TearDown and each table case call this so that every case starts from
// default settings.
void ResetSettings() {
  SfxSettings& s = Settings();
  FreeMemory(s.DialogText);
  FreeMemory(s.LicenseContent);
  s = SfxSettings{};
}

class Script : public ::testing::Test {
 protected:
  // The fake actions are installed before any pass runs.
  void SetUp() override {
    SetScriptActions(&kFakes);
    ResetSettings();
    g_calls.clear();
  }
  void TearDown() override { ResetSettings(); }
  // Runs every pass from 0 through Finish in enum order, which requires the ScriptPass values to
  // be contiguous from 0 with Finish last.
  void RunAllPasses(const char* script) {
    for (int p = 0; p <= static_cast<int>(ScriptPass::Finish); p++)
      RunScriptPass(&g_window, script, static_cast<ScriptPass>(p));
  }
};

// LF and CR LF both end a line, and a final line end adds no empty line. A blank line between two
// lines yields an empty string.
TEST_F(Script, LineReaderTable) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rxb", {"a", "b"}},          // a CR swallows the character after it
      {"a\r", {"a"}},                  // a CR at the very end ends the text
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    const char* pos = c.text;
    char line[kScriptLineSize];
    while (ReadScriptLine(&pos, line, sizeof line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

// A 5000-character line is longer than the buffer, so the buffer holds kScriptLineSize - 1
// characters and the rest of that line, including "Silent=1", is skipped up to its newline.
TEST_F(Script, OverLongLineIsCutAndItsRestSkipped) {
  std::string text = std::string(5000, 'x') + "Silent=1\nTitle=t";
  const char* pos = text.c_str();
  char line[kScriptLineSize];
  ASSERT_TRUE(ReadScriptLine(&pos, line, sizeof line));
  EXPECT_EQ(strlen(line), kScriptLineSize - 1);
  ASSERT_TRUE(ReadScriptLine(&pos, line, sizeof line));
  EXPECT_STREQ(line, "Title=t");
  RunAllPasses(text.c_str());
  EXPECT_EQ(Settings().SilentLevel, 0);  // the tail of the long line never acts
}

// The split happens at the first '=' only. With no '=', the result is false and the value is
// empty, and spaces around the key and the value are kept.
TEST_F(Script, KeyValueSplit) {
  char key[64], value[64];
  EXPECT_TRUE(SplitKeyValue("Path=a=b", key, sizeof key, value, sizeof value));
  EXPECT_STREQ(key, "Path");
  EXPECT_STREQ(value, "a=b");
  EXPECT_FALSE(SplitKeyValue("Silent", key, sizeof key, value, sizeof value));
  EXPECT_STREQ(key, "Silent");
  EXPECT_STREQ(value, "");
  EXPECT_TRUE(SplitKeyValue(" Title = x ", key, sizeof key, value, sizeof value));
  EXPECT_STREQ(key, " Title ");
  EXPECT_STREQ(value, " x ");
}

// The result always has six fields. A quoted field may hold commas, and a doubled quote inside
// quotes gives one quote. Whitespace right after a comma is skipped, while spaces at the start of
// the first field and at the end of a field stay.
TEST_F(Script, FieldSplitterTable) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,\"b,c\",\"\"d\"\"", {"a", "b,c", "\"d\"", "", "", ""}},
      {"\"\",x", {"", "x", "", "", "", ""}},
      {" a ,\t  b", {" a ", "b", "", "", "", ""}},
      {"a\"b", {"a\"b", "", "", "", "", ""}},  // a lone quote is an ordinary character
      {"\"x\"\"y\"", {"x\"y", "", "", "", "", ""}},
      {"1,2,3,4,5,6,7", {"1", "2", "3", "4", "5", "6"}},  // a seventh field is dropped
      {"", {"", "", "", "", "", ""}},
      {"\"\"", {"", "", "", "", "", ""}},
      {"D,\"\"My App.exe\"\" -x", {"D", "\"My App.exe\" -x", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    ScriptFields f;
    SplitFields(c.value, f);
    // The fields are compared as a whole array of kScriptFieldCount strings.
    std::vector<std::string> got(f.field, f.field + kScriptFieldCount);
    EXPECT_EQ(got, c.fields) << c.value;
  }
}

// A block starts only after a "{" line, and a "{" right after it is dropped while a later one is
// kept. Lines are joined with CR LF, trailing spaces are trimmed, and text after "}" on its line
// is ignored. With no "}", the block runs to the end, and with no "{" it is empty.
TEST_F(Script, BlockReaderTable) {
  struct Case {
    const char* after;  // the script after the keyword line
    const char* block;
  } cases[] = {
      {"{\r\nline one\r\nline two   \r\n}\r\nTitle=x", "line one\r\nline two\r\n"},
      {"{\n{\nkept\n{\n}", "kept\r\n{\r\n"},
      {"{\nno end\nof block", "no end\r\nof block\r\n"},
      {"}", ""},
      {"{\n  \n}", "\r\n"},
      {"{\na\n}rest ignored\nb", "a\r\n"},
  };
  for (const Case& c : cases) {
    // The block is heap memory and must be released with FreeMemory.
    char* block = ReadScriptBlock(c.after);
    EXPECT_STREQ(block, c.block) << c.after;
    FreeMemory(block);
  }
}

// Each line is stored as 60 letters plus CR LF, which makes 62 bytes. The block stops growing
// below kScriptBlockSize and keeps only whole lines, so its length is a multiple of 62.
TEST_F(Script, OverLongBlockStopsGrowing) {
  std::string text = "{\n";
  for (int i = 0; i < 2000; i++) text += std::string(60, 'a') + "\n";
  text += "}\n";
  char* block = ReadScriptBlock(text.c_str());
  EXPECT_LT(strlen(block), kScriptBlockSize);
  EXPECT_EQ(strlen(block) % 62, 0u);  // only whole lines
  FreeMemory(block);
}

// "\n" becomes a newline and a doubled backslash becomes one. Any other backslash pair, and a
// backslash at the very end, stay as written.
TEST_F(Script, EscapeDecoderTable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"a\\nb", "a\nb"}, {"a\\\\nb", "a\\nb"}, {"c:\\x", "c:\\x"}, {"end\\", "end\\"}};
  for (const Case& c : cases) {
    char buf[64];
    strcpy(buf, c.in);
    DecodeEscapes(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

// Keywords match without regard to case, but a space inside the key ("Silent = 1") and longer
// names ("SilentX") do not match. Silent with no value or with a non-number gives 2. Silent=0
// lowers a level that the script set, but not a start level of 1. Overwrite with no value means
// OverwriteAll, and 7 leaves the previous mode in place. TempMode raises a level of 0 to 2.
TEST_F(Script, SilentAndOverwriteTable) {
  struct Case {
    int startLevel;
    const char* script;
    int level;
    OverwriteMode overwrite;
  } cases[] = {
      {0, "silent=1", 1, OverwriteMode::Ask},
      {0, "Silent = 1", 0, OverwriteMode::Ask},
      {0, "Silent", 2, OverwriteMode::Ask},
      {0, "Silent=x", 2, OverwriteMode::Ask},
      {0, "Silent=7", 7, OverwriteMode::Ask},
      {1, "Silent=0", 1, OverwriteMode::Ask},
      {0, "Silent=2\nSilent=0", 0, OverwriteMode::Ask},
      {0, "Overwrite", 0, OverwriteMode::OverwriteAll},
      {0, "Overwrite=", 0, OverwriteMode::OverwriteAll},
      {0, "Overwrite=2", 0, OverwriteMode::SkipExisting},
      {0, "Overwrite=1\nOverwrite=7", 0, OverwriteMode::OverwriteAll},
      {0, "Overwrite=2\nOverwrite=0", 0, OverwriteMode::Ask},
      {0, "TempMode", 2, OverwriteMode::Ask},
      {1, "TempMode", 1, OverwriteMode::Ask},
      {0, "TempMode\nSilent=0", 0, OverwriteMode::Ask},
      {0, "ExtSign=1\nSilentX=1\nSilent2=1", 0, OverwriteMode::Ask},
  };
  for (const Case& c : cases) {
    ResetSettings();
    // The start level is set after the reset and before the pass, as a level set before the script
    // runs would be.
    Settings().SilentLevel = c.startLevel;
    RunScriptPass(&g_window, c.script, ScriptPass::Configure);
    EXPECT_EQ(Settings().SilentLevel, c.level) << c.script;
    EXPECT_EQ(Settings().Overwrite, c.overwrite) << c.script;
  }
}

// Single Text lines are joined with "<br>", and an empty one still adds a break. A single line
// goes through the expand action, so an unknown variable stays as written. Block text is kept as
// written with CR LF endings and is not expanded.
TEST_F(Script, TextPiecesJoinWithBreaks) {
  struct Case {
    const char* script;
    const char* text;  // null: no dialog text
  } cases[] = {
      {"Text=a\nText=b", "a<br>b"},
      {"Text\n{\nline one\nline two   \n}", "line one\r\nline two\r\n"},
      {"Text=home %HOME_DIR%", "home C:\\Home"},
      {"Text\n{\nhome %HOME_DIR%\n}", "home %HOME_DIR%\r\n"},
      {"Text=%NO_SUCH_VAR%", "%NO_SUCH_VAR%"},
      {"text=a\nTEXT=", "a<br>"},
      {"Title=x", nullptr},
  };
  for (const Case& c : cases) {
    ResetSettings();
    // Only the Show pass runs here, because that is where dialog text is collected.
    RunScriptPass(&g_window, c.script, ScriptPass::Show);
    if (c.text) {
      ASSERT_NE(Settings().DialogText, nullptr) << c.script;
      EXPECT_STREQ(Settings().DialogText, c.text) << c.script;
    } else {
      EXPECT_EQ(Settings().DialogText, nullptr) << c.script;
    }
  }
}

// Settings are not reset between the cases, so the checks after the loop see the flags from every
// pass. A line starting with ';' is ignored, and Configure calls no action.
TEST_F(Script, EachKeywordActsInItsPassOnly) {
  const char* script =
      "; free text is ignored\r\n"
      "Title=First\r\nTitle=Second\r\n"
      "Path=\"Games\\Demo\"\r\n"
      "License=My licence\r\n{\r\nterms\r\nSetup=x.exe\r\n}\r\n"
      "Presetup=prep.exe /q\r\n"
      "Delete=*.tmp\r\n"
      "Shortcut=D,My App.exe -x,,My application,App\r\n"
      "TempMode=Install now?@Setup\r\n"
      "Setup=setup.exe\r\n"
      "SavePath\r\n"
      "ExtSign=whatever\r\n";
  struct Case {
    ScriptPass pass;
    std::vector<std::string> calls;
  } cases[] = {
      {ScriptPass::Configure, {}},
      {ScriptPass::Show, {"caption:First", "caption:Second", "path:\"Games\\Demo\""}},
      {ScriptPass::LicenseText, {"caption:My licence"}},
      {ScriptPass::Prepare, {"temp:Install now?@Setup|Install now?@Setup|"}},
      {ScriptPass::BeforeExtract, {"presetup:prep.exe /q"}},
      {ScriptPass::CleanDestination, {"delete:*.tmp"}},
      {ScriptPass::AfterExtract, {"shortcut:D|My App.exe -x||My application|App||"}},
      // the Setup line inside the licence block acts as a keyword line too
      {ScriptPass::Finish, {"setup:x.exe", "setup:setup.exe"}},
  };
  // The same script runs once for each pass, and the call list is cleared before each one.
  for (const Case& c : cases) {
    g_calls.clear();
    RunScriptPass(&g_window, script, c.pass);
    EXPECT_EQ(g_calls, c.calls) << static_cast<int>(c.pass);
  }
  EXPECT_TRUE(Settings().SavePath);
  EXPECT_TRUE(Settings().TempMode);
  ASSERT_NE(Settings().LicenseContent, nullptr);
  EXPECT_STREQ(Settings().LicenseContent, "terms\r\nSetup=x.exe\r\n");
}

// A later License block replaces the content of an earlier one.
TEST_F(Script, LastLicenseBlockWins) {
  RunScriptPass(&g_window, "License\n{\nfirst\n}\nLicense=\n{\nsecond\n}\n", ScriptPass::LicenseText);
  ASSERT_NE(Settings().LicenseContent, nullptr);
  EXPECT_STREQ(Settings().LicenseContent, "second\r\n");
  EXPECT_TRUE(g_calls.empty());  // an empty value keeps the dialog's own caption
}

// Every pass accepts a null script and does nothing with it.
TEST_F(Script, NoScriptDoesNothing) {
  RunAllPasses(nullptr);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(Settings().SilentLevel, 0);
}
}  // namespace
