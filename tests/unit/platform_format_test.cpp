// The module's own text formatter: the directives its texts use give what the C library
// gives, a long result is cut, and a directive it does not know reads no argument.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/format_string.h"

namespace {

TEST(PlatformFormat, MatchesTheCLibraryOnTheDirectivesItKnows) {
  char ours[128], theirs[128];
  auto same = [&](size_t n, const char* format, auto... args) {
    SCOPED_TRACE(format);
    size_t length = FormatString(ours, n, format, args...);
    std::snprintf(theirs, n, format, args...);
    EXPECT_STREQ(theirs, ours);
    EXPECT_EQ(std::strlen(theirs), length);
  };
  same(sizeof ours, "Extracting %s", "a\\b.txt");
  same(sizeof ours, "\"%.5s\"\n%s", "destination", "tail");
  same(sizeof ours, "%c:\\", 'C');
  same(sizeof ours, "rtmp%d|%i|%d|%d", 0, -123, INT_MIN, INT_MAX);
  same(sizeof ours, "%u %x %X %lu %llu %zu", 4000000000u, 0xbeefu, 0xbeefu, 123456ul, ULLONG_MAX, size_t(42));
  same(sizeof ours, "%lld %ld", LLONG_MIN, -5l);
  same(sizeof ours, "[%5s|%-5s|%05d|%-4d|%3c|%*d|%.*s]", "ab", "ab", -42, 7, 'z', 6, 99, 2, "xyz");
  same(sizeof ours, "100%% done%s", "");
  same(8, "abc %s", "longname");
  same(1, "%s", "x");
}

TEST(PlatformFormat, UnknownDirectivesAreCopiedAndReadNoArgument) {
  char out[64];
  const char* format = "%f %p %n %s end%";  // not checked by the compiler, as a translated text
  EXPECT_EQ(15u, FormatString(out, sizeof out, format, "x"));
  EXPECT_STREQ("%f %p %n x end%", out);
}

}  // namespace
