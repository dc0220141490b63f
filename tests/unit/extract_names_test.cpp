// Entry selection and output-name safety: the wildcard matcher, the mask
// comparison used to select entries, and the sanitising that keeps every
// archive name inside the destination.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "extract/name_match.h"
#include "extract/safe_name.h"
#include "platform/charsets.h"
#include "platform/paths.h"

namespace {

// The last argument selects case sensitivity. With false, "A.TXT" matches "*.txt"; with true it
// does not. "*." matches only names without a dot or ending in one, and '?' needs exactly one
// character.
TEST(ExtractNames, Wildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"*", "anything", true},     {"*", "", true},
      {"*.txt", "a.txt", true},    {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false}, {"*.txt", "a.b.txt", true},
      {"*.*", "noext", true},      {"*.", "noext", true},
      {"*.", "a.b", false},        {"*.", "a.", true},
      {"a?c", "abc", true},        {"a?c", "ac", false},
      {"file.", "file", true},     {"*a*b", "xxaxxb", true},
      {"*a*b", "xxaxx", false},    {"*.t?t", "a.txt", true},
      {"abc", "abd", false},       {"", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wildcardMatch(c.pattern, c.text, false), c.match) << c.pattern << " vs " << c.text;
  EXPECT_FALSE(wildcardMatch("*.txt", "A.TXT", true));
}

// In MatchWildSubpath, a mask without a folder matches the last name component anywhere. A folder
// mask such as "dir" selects what lies below it, a wildcard mask with a folder reaches into
// subfolders, and an exact file path does not. Names starting with the __vek_ prefix, in either
// case, are never selected.
TEST(ExtractNames, MaskSelection) {
  struct Case {
    const char* mask;
    const char* name;
    int mode;
    bool match;
  };
  const Case cases[] = {
      {"*", "dir\\file", MatchWildSubpath, true},
      {"*.txt", "dir\\a.txt", MatchWildSubpath, true},
      {"dir\\*.txt", "dir\\sub\\a.txt", MatchWildSubpath, true},
      {"dir\\*.txt", "other\\a.txt", MatchWildSubpath, false},
      {"dir", "dir\\file", MatchWildSubpath, true},
      {"dir\\a.txt", "dir\\a.txt", MatchWildSubpath, true},
      {"dir\\a.txt", "dir\\sub\\a.txt", MatchWildSubpath, false},
      {"d?r\\*", "dir\\x", MatchWildSubpath, true},
      {"*", "dir\\__vek_x", MatchWildSubpath, false},
      {"*", "__VEK_setup", MatchWildSubpath, false},
      {"*.txt", "dir\\a.txt", MatchNames, true},
      {"dir\\a.txt", "DIR\\A.TXT", MatchExactPath, true},
      {"dir\\a.txt", "DIR\\A.TXT", MatchExactPath | MatchCaseSensitive, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compareWithMask(c.mask, c.name, c.mode), c.match) << c.mask << " vs " << c.name;
}

// Every hostile form comes out relative, without stream colons, control codes
// or parent references.
TEST(ExtractNames, SafeNames) {
  struct Case {
    const char* stored;
    const char* safe;
  };
  const Case cases[] = {
      {"a\\b.txt", "a\\b.txt"},
      {"..\\..\\evil", "evil"},
      {"a\\..\\..\\b", "b"},
      {"a/../../b", "b"},
      {"C:\\Windows\\x", "Windows\\x"},
      {"C:evil", "evil"},
      {"C:C:..\\x", "x"},
      {"\\\\server\\share\\x", "x"},
      {"\\\\?\\C:\\x", "x"},
      {"\\\\srv", "srv"},
      {"\\abs\\x", "abs\\x"},
      {"/abs/x", "abs/x"},
      {"a:b", "b"},
      {"ab:c", "ab_c"},
      {"file.txt:stream:$DATA", "file.txt_stream_$DATA"},
      {"a\x01" "b\x1f", "a_b_"},
      {"..", ""},
      {"a\\..", "a\\__"},
      {".\\.\\f", "f"},
      {"a\\.\\b", "a\\.\\b"},
      {"..f", "..f"},
  };
  for (const Case& c : cases) {
    char name[kMaxPath];
    // The stored name is copied into a buffer of the path limit, because makeSafeName edits it in
    // place.
    CopyString(name, c.stored, sizeof name);
    makeSafeName(name);
    EXPECT_STREQ(name, c.safe) << "stored: " << c.stored;

    wchar16 wide[kMaxPath], expected[kMaxPath];
    // The wide form is produced from the same narrow text, so both functions see identical input.
    ASSERT_TRUE(AnsiToWide(c.stored, wide, kMaxPath));
    ASSERT_TRUE(AnsiToWide(c.safe, expected, kMaxPath));
    makeSafeNameW(wide);
    EXPECT_EQ(WideCompare(wide, expected), 0) << "wide form of: " << c.stored;
  }
}

// Whatever the relative-path rules leave of these, no component may still
// name a parent (Windows folds trailing dots and spaces), and nothing may be
// rooted or carry a colon.
TEST(ExtractNames, SafeNamesHaveNoParentComponents) {
  const char* stored[] = {"...", "a\\.. \\b", "a\\ ..\\b", ". .\\x", "x\\....\\y", "x\\. .\\..\\y",
                          "a\\..", "..\\", "\\..\\..", "C:..", "a\\..\\..\\.. .\\z"};
  for (const char* s : stored) {
    char name[kMaxPath];
    CopyString(name, s, sizeof name);
    makeSafeName(name);
    const std::string safe = name;
    EXPECT_EQ(safe.find(':'), std::string::npos) << s;
    // An empty result is allowed; otherwise the first character must not be a separator.
    EXPECT_TRUE(safe.empty() || (safe[0] != '\\' && safe[0] != '/')) << s;
    size_t start = 0;
    for (;;) {
      const size_t end = safe.find_first_of("\\/", start);
      const std::string part = safe.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // A component counts as a parent reference if it holds only dots and spaces and at least two
      // dots, because Windows folds trailing dots and spaces away.
      const bool onlyDots = !part.empty() && part.find_first_not_of(". ") == std::string::npos;
      EXPECT_FALSE(onlyDots && std::count(part.begin(), part.end(), '.') >= 2) << s << " -> " << safe;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
}

}  // namespace
