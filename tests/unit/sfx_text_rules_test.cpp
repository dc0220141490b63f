// Text rules of the installer: command tail and silent switch, the proposed destination
// and its registry value name, and the plain-text form of the start and licence texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sfx/command_line.h"
#include "sfx/path_proposal.h"
#include "ui/html_text.h"

namespace {

// Each row gives a whole command line, the tail ParseCommandLine must copy out and whether it
// reports a silent switch. The tail runs from the first " /" after the program name to the end. A
// quoted program name is skipped, and with no closing quote there is no tail. "/s" or "/S" counts
// only when a blank or the end follows it, and not inside quotes. "-s" counts only after a blank.
TEST(CommandLine, TailAndSilentSwitchTable) {
  struct Case {
    const char* line;
    const char* tail;
    bool silent;
  } cases[] = {
      {"setup.exe /s", " /s", true},
      {"setup.exe /S", " /S", true},
      {"setup.exe /silent", " /silent", false},
      {"setup.exe /s /y", " /s /y", true},
      {"setup.exe /x \"/s\"", " /x \"/s\"", false},
      {"setup.exe /x \"a b\" /s", " /x \"a b\" /s", true},
      {"setup.exe -s", "", false},  // no " /" pair: no tail
      {"setup.exe /x -s", " /x -s", true},
      {"setup.exe /x a-s", " /x a-s", false},  // "-" only at the start or after a blank
      {"setup.exe /x/s", " /x/s", true},       // "/" counts anywhere
      {"\"C:\\My Apps\\setup.exe\" /s", " /s", true},
      {"\"C:\\a /s\\setup.exe\"", "", false},   // " /" inside the quoted program name
      {"\"C:\\no closing quote /s", "", false},
      {"setup.exe /", " /", false},
      {"setup.exe /sx", " /sx", false},
      {"setup.exe", "", false},
  };
  for (const Case& c : cases) {
    // The buffer size goes in as the limit, so every expected tail must fit in 1023 characters
    // plus the terminator.
    char tail[1024];
    EXPECT_EQ(ParseCommandLine(c.line, tail, sizeof tail), c.silent) << c.line;
    EXPECT_STREQ(tail, c.tail) << c.line;
  }
}

// The tail here is over 3000 characters. It is cut to 1023 so the terminator still fits in the
// 1024-byte buffer, and the silent switch is still reported.
TEST(CommandLine, LongTailIsCutToTheBuffer) {
  std::string line = "setup.exe /s " + std::string(3000, 'x');
  char tail[1024];
  EXPECT_TRUE(ParseCommandLine(line.c_str(), tail, sizeof tail));
  EXPECT_EQ(strlen(tail), 1023u);
}

// The value is joined to programFiles with exactly one backslash, whether or not programFiles
// already ends in one. Without programFiles the value is used as it is. A leading ".\\" leaves
// just the rest. Values starting with a drive or a backslash are kept unchanged. Surrounding
// quotes are removed first, and then the same rules apply.
TEST(ProposedPath, Table) {
  struct Case {
    const char* value;
    const char* programFiles;
    const char* path;
  } cases[] = {
      {"Games\\Demo", "C:\\Program Files", "C:\\Program Files\\Games\\Demo"},
      {"Games\\Demo", "C:\\Program Files\\", "C:\\Program Files\\Games\\Demo"},
      {"Games\\Demo", nullptr, "Games\\Demo"},
      {".\\Demo", "C:\\Program Files", "Demo"},
      {"D:\\Demo", "C:\\Program Files", "D:\\Demo"},
      {"\\Demo", "C:\\Program Files", "\\Demo"},
      {"\"D:\\My Demo\"", "C:\\Program Files", "D:\\My Demo"},
      {"\"My Demo\"", "C:\\PF", "C:\\PF\\My Demo"},
  };
  for (const Case& c : cases) {
    char out[1024];
    ComposeProposedPath(c.value, c.programFiles, out, sizeof out);
    EXPECT_STREQ(out, c.path) << c.value;
  }
  // Each ':', '\\' and '/' in the path becomes '%' in the value name.
  char name[1024];
  PathValueName("D:\\App/x", name, sizeof name);
  EXPECT_STREQ(name, "D%%App%x");
}

// Every true row contains "</" with a ">" no later than the 20th character counted from that "<".
// A ">" one character further, or none at all, gives false.
TEST(HtmlText, LooksLikeHtmlTable) {
  struct Case {
    const char* text;
    bool html;
  } cases[] = {
      {"a <b>bold</b>", true},   {"plain text", false},         {"a </ b", false},
      {"</12345678901234567>", true},                            // ">" is the 20th character
      {"</123456789012345678>", false},                          // one too far
      {"</>", true},             {"x</", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeHtml(c.text), c.html) << c.text;
}

// PlainToHtml works in place and puts the style block in front. A single CRLF stays as it is,
// while n line ends in a row become n-1 "<br>". In a run of spaces the first stays and the rest
// become "&nbsp;". Existing tags are kept.
TEST(HtmlText, PlainToHtmlTable) {
  const std::string style = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
  struct Case {
    const char* text;
    std::string html;
  } cases[] = {
      {"one\r\ntwo", style + "one\r\ntwo"},
      {"one\r\n\r\ntwo", style + "one<br>two"},
      {"one\r\n\r\n\r\ntwo", style + "one<br><br>two"},
      {"a   b", style + "a &nbsp;&nbsp;b"},
      {"<i>kept</i>", style + "<i>kept</i>"},
  };
  for (const Case& c : cases) {
    // Six bytes per input character covers every character turning into "&nbsp;", and 256 more
    // covers the style block of about 55 characters.
    std::vector<char> buf(strlen(c.text) * 6 + 256);
    strcpy(buf.data(), c.text);
    PlainToHtml(buf.data(), buf.size());
    EXPECT_EQ(std::string(buf.data()), c.html) << c.text;
  }
}

// For html input, tags are dropped, "<br>" and paragraph ends give CRLFs, CRLFs inside the text
// become spaces, and "&...;" entities are removed. Style contents are dropped in either case. Runs
// of spaces collapse to one. A tag left unclosed cuts the text where it begins.
TEST(HtmlText, HtmlToPlainTable) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {
      {"<ul><li>Press <b>Install</b> now.</li><br><br>", "Press Install now.\r\n\r\n"},
      {"<p>one</p>two", "one\r\n\r\ntwo"},
      {"a &amp; b</b>", "a b"},
      {"line\r\nnext</i>", "line next"},
      {"<style>x{}</style>text</b>", "text"},
      {"<STYLE>x{}</STYLE>text</b>", "text"},
      {"plain  text\r\nkept", "plain text\r\nkept"},  // not html: line ends stay
      {"a & b", "a & b"},                             // no ';': not an entity
      {"open <tag", "open "},
  };
  for (const Case& c : cases) {
    // Every expected output here is no longer than its input, so the input length plus a
    // terminator is enough.
    std::vector<char> out(strlen(c.text) + 1);
    HtmlToPlain(c.text, out.data());
    EXPECT_STREQ(out.data(), c.plain) << c.text;
  }
}

// Tags whose case varies, such as "</lI>", are handled like lower case. Each "</li><br><br>" gives
// one blank line, and the single leading spaces survive.
TEST(HtmlText, PlainTextFallbackOfTheHelpText) {
  const char* help =
      " <ul><li>Press <b>Install</b> button to start extraction.</li><br><br> <li>Use "
      "<b>Browse</b> button to select the destination folder from the folders tree. It can "
      "be also entered manually.</lI><br><br> <lI>If the destination folder does not exist, "
      "it will be created automatically before extraction.</lI></ul>";
  std::vector<char> out(strlen(help) + 1);
  HtmlToPlain(help, out.data());
  EXPECT_STREQ(out.data(),
               " Press Install button to start extraction.\r\n\r\n Use Browse button to select "
               "the destination folder from the folders tree. It can be also entered "
               "manually.\r\n\r\n If the destination folder does not exist, it will be created "
               "automatically before extraction.");
}
}  // namespace
