// Broken-down local time as the program handles it, with its conversions from and to the
// system's FILETIME (UTC) and the 32-bit DOS date and time that archives store.
#pragma once

#include <cstdint>

#include "platform/base.h"

struct TimeStamp {
  int32_t year = 0;       // full year; 0 means that no time is held
  int32_t month = 0;      // 1-12
  int32_t day = 0;        // 1-31
  int32_t hour = 0;       // 0-23
  int32_t minute = 0;     // 0-59
  int32_t second = 0;     // 0-59
  int32_t remainder = 0;  // below the second, in 100-ns units
  int32_t weekday = 0;    // 0 = Sunday; set only by FromUtcFileTime
  int32_t dayOfYear = 0;  // 0-based; set only by FromUtcFileTime
};

// UTC FILETIME -> local broken-down time (all fields, remainder included), and back.
void FromUtcFileTime(TimeStamp& t, const FileTime& ft);
void ToUtcFileTime(const TimeStamp& t, FileTime& ft);
// ToUtcFileTime as one number; 0 when no time is held.
uint64_t ToUtcValue(const TimeStamp& t);

// A millisecond clock for pacing long work (arbitrary start; wraps after about 49 days,
// so only differences of two readings mean anything). Each form reads its system's tick.
uint32_t MillisecondTicks();

// All of year..remainder equal (weekday and dayOfYear are not compared).
bool SameTime(const TimeStamp& a, const TimeStamp& b);
bool IsLater(const TimeStamp& a, const TimeStamp& b);
bool IsLaterOrSame(const TimeStamp& a, const TimeStamp& b);

// seconds/2 in bits 0-4, minute 5-10, hour 11-15, day 16-20, month 21-24, year-1980 25-31.
uint32_t ToDosTime(const TimeStamp& t);
// The reverse; remainder becomes 0, weekday and dayOfYear are left as they were.
void FromDosTime(TimeStamp& t, uint32_t dos);

bool IsLeapYear(int32_t year);
// 0-based day of the year of year/month/day.
int32_t DayOfYear(int32_t year, int32_t month, int32_t day);
