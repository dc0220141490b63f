// Path and name rules: the documented examples as one table, and hostile archive names
// that must never lead out of the destination folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/charsets.h"
#include "platform/paths.h"

namespace {

// Stops at the first zero unit and keeps only the low byte of each unit, so a comparison against
// its result is exact only when every unit is below 0x80.
std::string Narrow(const wchar16* w) {
  std::string s;
  for (; *w != 0; w++) s += char(*w);  // test inputs are ASCII
  return s;
}

// Runs one named operation on a kMaxPath copy of the input, so that the in-place operations (cut,
// bad, strict, ver) can change it. Each result comes back as text: flags become "yes" or "no", a
// missing extension becomes "none", and the version number is joined to the cut name with "|".
// This lets every table row be one string comparison; an unknown op fails the test and returns an
// empty string.
std::string Apply(const std::string& op, const char* input) {
  char buf[kMaxPath];
  CopyString(buf, input);
  if (op == "rel") {
    // The in-place narrow result is the reference that the UTF-16 form and the copying overload
    // must match, so each "rel" row checks all three entry points together.
    std::string narrow = MakeRelativePath(buf);
    // The UTF-16 form follows the same rules.
    wchar16 wide[kMaxPath];
    AnsiToWide(input, wide, kMaxPath);
    wchar16 wout[kMaxPath];
    const wchar16* w = MakeRelativePathW(wide, wout);
    // The returned pointer and the filled wout are checked one by one, so a difference between
    // them shows up as its own failure.
    EXPECT_EQ(narrow, Narrow(w)) << "UTF-16 form of " << input;
    EXPECT_EQ(narrow, Narrow(wout)) << "UTF-16 copy of " << input;
    char out[kMaxPath];
    MakeRelativePath(input, out);
    EXPECT_EQ(narrow, std::string(out)) << "copy of " << input;
    return narrow;
  }
  if (op == "name") return NameStart(buf);
  if (op == "cut") {
    CutNameFromPath(buf);
    return buf;
  }
  if (op == "vol") return VolumeNumberEnd(buf);
  if (op == "root") {
    char out[kMaxPath];
    PathRoot(buf, out);
    return out;
  }
  if (op == "valid") return IsValidName(buf) ? "yes" : "no";
  if (op == "bad") {
    ReplaceBadChars(buf, false);
    return buf;
  }
  if (op == "strict") {
    ReplaceBadChars(buf, true);
    return buf;
  }
  if (op == "ver") {
    // With a null second argument, only the returned number and the shortened buf are observed.
    // The table shows that "file;x" still loses its suffix but counts as 0, while "plain" comes
    // back unchanged with 0.
    uint32_t v = SplitVersionSuffix(buf, nullptr, true);
    return std::to_string(v) + "|" + buf;
  }
  if (op == "slash") return SlashesToBackslashes(buf);
  if (op == "part") {
    char out[kMaxPath];
    PathPart(buf, out);
    return out;
  }
  if (op == "ext") {
    const char* dot = FindExtension(buf);
    return dot != nullptr ? dot : "none";
  }
  ADD_FAILURE() << "unknown op " << op;
  return "";
}

// One table row: op picks a branch of Apply, and expected is compared with its string result.
struct Case {
  const char* op;
  const char* input;
  const char* expected;
};

const Case kCases[] = {
    {"rel", "a\\b\\..\\c", "c"},
    {"rel", "C:\\dir\\f", "dir\\f"},
    {"rel", "\\\\srv\\share\\x", "x"},
    {"rel", ".\\..\\f", "f"},
    {"rel", "...\\f", "f"},
    {"rel", "..f", "..f"},
    {"rel", "a\\..", "a\\.."},
    {"rel", "\\\\srv\\share", "srv\\share"},
    {"rel", "a\\..\\..", ""},
    {"rel", "C:..\\x", "x"},
    {"rel", "..", ""},
    {"rel", "a/b\\../c", "c"},
    {"rel", "dir\\sub\\file.txt", "dir\\sub\\file.txt"},
    {"name", "C:file", "file"},
    {"name", "C:", ""},
    {"name", "", ""},
    {"name", "a\\b/c", "c"},
    {"cut", "\\a", "\\"},
    {"cut", "a", ""},
    {"cut", "ab\\c", "ab"},
    {"cut", "C:\\a\\b", "C:\\a"},
    {"cut", "C:\\a", "C:\\"},
    {"cut", "C:a", "C:"},
    {"vol", "arc.part3.exe", "3.exe"},
    {"vol", "arc.part1of5.exe", "1of5.exe"},
    {"vol", "arc2b3.exe", "3.exe"},
    {"vol", "arc.part10.exe", "0.exe"},
    {"root", "c:\\x", "c:\\"},
    {"root", "\\\\srv\\share\\dir", "\\\\srv\\share\\"},
    {"root", "\\\\srv", ""},
    {"root", "\\\\srv\\share", "\\\\srv\\share"},
    {"root", "dir\\x", ""},
    {"valid", "ab:c", "no"},
    {"valid", "a:b", "yes"},
    {"valid", "C:", "yes"},
    {"valid", "", "no"},
    {"valid", "a?b", "no"},
    {"valid", "a\x01" "b", "no"},
    {"valid", "name.txt", "yes"},
    {"bad", "a<b>\x01?*:c:", "a<b>\x01__" "_c_"},
    {"bad", "C:x:y", "C:x_y"},
    {"strict", "a<b|\"\x01?", "a_b____"},
    {"ver", "file.txt;12", "12|file.txt"},
    {"ver", "file;x", "0|file"},
    {"ver", "plain", "0|plain"},
    {"slash", "a/b\\c/", "a\\b\\c\\"},
    {"part", "dir\\sub/name.txt", "dir\\sub/"},
    {"part", "C:name", "C:"},
    {"part", "name", ""},
    {"ext", "dir.x\\name", "none"},
    {"ext", "name.", "."},
    {"ext", "a.tar.gz", ".gz"},
};

// EXPECT_EQ does not stop the loop, so every row runs even after a failure, and the message names
// the op and the input.
TEST(PlatformPaths, DocumentedExamples) {
  for (const Case& c : kCases) {
    EXPECT_EQ(std::string(c.expected), Apply(c.op, c.input)) << c.op << " of \"" << c.input << "\"";
  }
}

// Depth below the destination after walking the components lexically; -1 once it leaves.
int LowestDepth(const std::string& path) {
  // lowest starts at 0, so a path that never rises above its start returns 0 and any escape
  // returns a negative number. For example, "a\..\..\b" walks 1, 0, -1, 0 and returns -1.
  int depth = 0, lowest = 0;
  size_t i = 0;
  // The loop runs while i is at most the size, so an empty part after a final separator is still
  // visited; empty parts and "." leave the depth as it is.
  while (i <= path.size()) {
    size_t j = path.find_first_of("\\/", i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    // A part of only dots and spaces counts as one level up per dot after the first
    // (older systems read "..." as two levels up; trailing spaces may be dropped).
    bool dotsOnly = !part.empty() && part.find_first_not_of(". ") == std::string::npos;
    // "..." has 3 dots and lowers the depth by 2, while ". ." and ".. " have 2 dots each and lower
    // it by 1.
    int dots = int(std::count(part.begin(), part.end(), '.'));
    if (dotsOnly && dots >= 2) {
      depth -= dots - 1;
    } else if (!part.empty() && part != ".") {
      depth++;
    }
    if (depth < lowest) lowest = depth;
    // Skips the separator; when j is the size, i passes it and the loop ends.
    i = j + 1;
  }
  return lowest;
}

// Each hostile name must reduce to a path that never climbs above its start, does not begin with a
// separator and has no drive colon in second place. Its UTF-16 form must give the same text.
TEST(PlatformPaths, HostileNamesStayBelowTheDestination) {
  const char* hostile[] = {
      "..\\..\\windows\\system32\\x.dll", "../../etc/passwd", "/etc/passwd", "\\\\srv\\share\\..\\x",
      "C:\\windows\\x", "C:/x", "c:..\\..\\x", "a\\..\\..\\..\\b", "a/./../../b", ".../x", "a\\...\\b",
      "a\\.. \\..\\b", "a\\. .\\..\\b", ".. \\x", "\\\\?\\C:\\x", "\\\\.\\pipe\\x", "a\\b\\...",
      "a\\b\\.. ", "\\..\\x", "x\\..\\..", "//srv/share/../../x", "./.././x",
  };
  for (const char* h : hostile) {
    std::string rel = MakeRelativePath(h);
    EXPECT_EQ(0, LowestDepth(rel)) << h << " -> " << rel;
    EXPECT_FALSE(!rel.empty() && (rel[0] == '\\' || rel[0] == '/')) << h << " -> " << rel;
    EXPECT_FALSE(rel.size() >= 2 && rel[1] == ':') << h << " -> " << rel;
    wchar16 wide[kMaxPath];
    AnsiToWide(h, wide, kMaxPath);
    EXPECT_EQ(rel, Narrow(MakeRelativePathW(wide))) << h;
  }
}

TEST(PlatformPaths, SlashConversionIntoASmallBuffer) {
  char src[] = "a/b";
  char out[8] = "junk";
  // The size counts the terminator: "a/b" needs 4, so a size of 3 yields an empty string instead
  // of a cut one.
  EXPECT_STREQ("", SlashesToBackslashes(src, out, 3));  // no room for the terminator
  EXPECT_STREQ("a\\b", SlashesToBackslashes(src, out, 4));
  EXPECT_STREQ("a/b", src);  // the source is left alone
}

TEST(PlatformPaths, DoubleByteTrailByteIsNotASeparator) {
  // Only EXPECT checks lie between the change and the restore, so a failure still reaches the last
  // line, and later tests see the saved g_dbcs.
  DbcsTable saved = g_dbcs;
  // A Shift-JIS-like table: 0x81..0x9F and 0xE0..0xFC lead two-byte characters.
  for (int b = 0; b < 256; b++) g_dbcs.leadByte[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
  g_dbcs.inUse = true;
  // 0x95 leads a two-byte character in this table, so the 0x5C after it is a trail byte, not a
  // backslash; the only separator is at offset 3.
  const char name[] = "dir\\\x95\x5C" "x";
  EXPECT_STREQ("\x95\x5C" "x", NameStart(name));
  EXPECT_EQ(name + 3, FindLastCharDbcs(name, '\\'));
  char cut[kMaxPath];
  CopyString(cut, name);
  CutNameFromPath(cut);
  EXPECT_STREQ("dir", cut);
  const char lone[] = "ab\x95";  // ends in a lone lead byte
  // With nothing after the lead byte, NextChar moves one byte to the terminator instead of two
  // past it, and LastCharStart reports the lead byte itself as the last character.
  EXPECT_EQ(lone + 3, NextChar(lone + 2));
  EXPECT_EQ(lone + 2, LastCharStart(lone));
  g_dbcs = saved;
}

}  // namespace
