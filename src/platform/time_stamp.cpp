// The system-independent half of TimeStamp: DOS date-time packing, comparisons and the
// calendar arithmetic. The conversions from and to FILETIME live in the forms.
#include "platform/time_stamp.h"

namespace {
// Index 0 is unused, so a month number indexes the table directly; the leap day is added in
// DayOfYear.
const int32_t kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Sums the full months before month: month 3, day 1 gives 0 + 31 + 28 = 59, or 60 in a leap year.
// The m <= 12 bound keeps a month above 12 inside the table.
int32_t DayOfYear(int32_t year, int32_t month, int32_t day) {
  int32_t d = day - 1;
  for (int32_t m = 1; m < month && m <= 12; m++) d += kMonthDays[m];
  if (month > 2 && IsLeapYear(year)) d++;
  return d;
}

// A stamp without a time counts as 0, earlier than every held time in IsLater.
uint64_t ToUtcValue(const TimeStamp& t) {
  if (t.year == 0) return 0;
  FileTime ft;
  ToUtcFileTime(t, ft);
  return FileTimeValue(ft);
}

bool SameTime(const TimeStamp& a, const TimeStamp& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.remainder == b.remainder;
}

bool IsLater(const TimeStamp& a, const TimeStamp& b) { return ToUtcValue(a) > ToUtcValue(b); }

bool IsLaterOrSame(const TimeStamp& a, const TimeStamp& b) { return IsLater(a, b) || SameTime(a, b); }

uint32_t ToDosTime(const TimeStamp& t) {
  return uint32_t(t.second / 2) | uint32_t(t.minute) << 5 | uint32_t(t.hour) << 11 | uint32_t(t.day) << 16 |
         uint32_t(t.month) << 21 | uint32_t(t.year - 1980) << 25;
}

void FromDosTime(TimeStamp& t, uint32_t dos) {
  t.second = int32_t(dos & 0x1F) * 2;
  t.minute = int32_t(dos >> 5 & 0x3F);
  t.hour = int32_t(dos >> 11 & 0x1F);
  t.day = int32_t(dos >> 16 & 0x1F);
  t.month = int32_t(dos >> 21 & 0x0F);
  t.year = int32_t(dos >> 25) + 1980;
  t.remainder = 0;
}
