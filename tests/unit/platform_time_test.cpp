// TimeStamp arithmetic that does not depend on the time zone: DOS date-time packing, leap
// years and the day of the year.
#include <gtest/gtest.h>

#include "platform/time_stamp.h"

namespace {

// Sets only the calendar fields and the remainder; weekday and dayOfYear are not set here.
TimeStamp Make(int y, int mo, int d, int h, int mi, int s, int rem = 0) {
  TimeStamp t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.remainder = rem;
  return t;
}

TEST(PlatformTime, DosTimePacking) {
  struct Case {
    TimeStamp in;
    uint32_t dos;
    int secondBack;
  };
  // Expected packing: year minus 1980 from bit 25, month from bit 21, day from 16, hour from 11,
  // minute from 5, and halved seconds in the low bits. So 2004 gives 24, 2107 gives 127, and 59
  // seconds gives 29.
  const Case cases[] = {
      // Seconds are kept in two-second units: 59 comes back as 58.
      {Make(2004, 2, 29, 13, 45, 59), (24u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 29u, 58},
      {Make(1980, 1, 1, 0, 0, 0), (1u << 21) | (1u << 16), 0},
      {Make(2107, 12, 31, 23, 59, 58), (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u, 58},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dos, ToDosTime(c.in)) << c.in.year;
    TimeStamp back;
    // Non-zero starting values show that FromDosTime clears the remainder but does not touch
    // weekday or dayOfYear.
    back.weekday = 5;
    back.dayOfYear = 77;
    back.remainder = 1234;
    FromDosTime(back, c.dos);
    EXPECT_EQ(c.in.year, back.year);
    EXPECT_EQ(c.in.month, back.month);
    EXPECT_EQ(c.in.day, back.day);
    EXPECT_EQ(c.in.hour, back.hour);
    EXPECT_EQ(c.in.minute, back.minute);
    EXPECT_EQ(c.secondBack, back.second);
    EXPECT_EQ(0, back.remainder);
    EXPECT_EQ(5, back.weekday);  // left as they were
    EXPECT_EQ(77, back.dayOfYear);
  }
}

TEST(PlatformTime, LeapYearsAndDayOfYear) {
  EXPECT_TRUE(IsLeapYear(2004));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2003));
  // The day of the year counts from 0: 1 March is 31 + 29 = 60 in a leap year and 31 + 28 = 59
  // otherwise.
  EXPECT_EQ(60, DayOfYear(2004, 3, 1));
  EXPECT_EQ(59, DayOfYear(2003, 3, 1));
  EXPECT_EQ(0, DayOfYear(2003, 1, 1));
  EXPECT_EQ(365, DayOfYear(2004, 12, 31));
}

TEST(PlatformTime, ComparisonsIncludeTheRemainder) {
  // The two stamps differ only in the remainder, so the remainder alone decides both equality and
  // order.
  TimeStamp a = Make(2010, 6, 15, 12, 0, 0, 1);
  TimeStamp b = Make(2010, 6, 15, 12, 0, 0, 0);
  EXPECT_FALSE(SameTime(a, b));
  EXPECT_TRUE(IsLater(a, b));
  EXPECT_FALSE(IsLater(b, a));
  EXPECT_TRUE(IsLaterOrSame(a, a));
  b.weekday = 3;  // not compared
  TimeStamp c = b;
  c.weekday = 4;
  EXPECT_TRUE(SameTime(b, c));
  EXPECT_EQ(0u, ToUtcValue(TimeStamp()));
}

TEST(PlatformTime, FileTimeRoundTripKeepsTheRemainder) {
  // A remainder of 1234567 must survive the file-time round trip, and the day of the year and
  // weekday are filled in from the date on the way back.
  TimeStamp t = Make(2004, 3, 1, 10, 20, 30, 1234567);
  FileTime ft;
  ToUtcFileTime(t, ft);
  TimeStamp back;
  FromUtcFileTime(back, ft);
  EXPECT_TRUE(SameTime(t, back));
  EXPECT_EQ(60, back.dayOfYear);
  EXPECT_EQ(1, back.weekday);  // 2004-03-01 was a Monday
}

}  // namespace
