#include "random.h"

uint32_t g_randomState = 1;
LocalTimeSource g_localTimeSource = nullptr;

int16_t RandomBelow(int16_t n) {
  g_randomState = g_randomState * 1103515245u + 12345u;
  uint32_t high = g_randomState >> 16;
  // A scaling, not a remainder: the result is the upper half of high * n.
  uint32_t product = high * static_cast<uint16_t>(n);
  return static_cast<int16_t>(product >> 16);
}

void SeedRandomFromClock(void) {
  struct tm now = {};
  if (g_localTimeSource == nullptr || !g_localTimeSource(&now)) {
    time_t seconds = time(nullptr);
    localtime_r(&seconds, &now);
  }
  g_randomState = SecondsSince1968(&now);
}

// ---- The clock count --------------------------------------------------------

static const int16_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

static int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days from 1968-01-01 to 1 January of `year`, with a leap year every four years.
static int64_t CountedDaysBeforeYear(int64_t year) {
  int64_t years = year - 1968;
  return years * 365 + FloorDiv(years + 3, 4);
}

uint32_t SecondsSince1968(const struct tm* localTime) {
  // Month and fields outside their ranges are carried the way mktime would carry them.
  int64_t month = localTime->tm_mon;
  int64_t year = int64_t{localTime->tm_year} + 1900 + FloorDiv(month, 12);
  month -= FloorDiv(month, 12) * 12;
  bool leap = (year % 4) == 0;
  int64_t days = CountedDaysBeforeYear(year) + kDaysBeforeMonth[leap][month] + localTime->tm_mday - 1;
  int64_t seconds = days * 86400 + int64_t{localTime->tm_hour} * 3600 + int64_t{localTime->tm_min} * 60 +
                    localTime->tm_sec;
  return static_cast<uint32_t>(seconds);
}

static bool IsGregorianLeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1968-01-01 to the given Gregorian date; 1968-01-01 was a Monday.
static int64_t GregorianDaysSince1968(int64_t year, int64_t month, int64_t day) {
  int64_t days = 0;
  for (int64_t y = 1968; y < year; ++y) days += IsGregorianLeapYear(y) ? 366 : 365;
  return days + kDaysBeforeMonth[IsGregorianLeapYear(year)][month] + day - 1;
}

void LocalTimeForSeed(uint32_t state, struct tm* localTime) {
  // Counts past 2^32 wrap, so the same state also comes back every 2^32 seconds. The
  // count knows days the calendar lacks (29 February 2100, 2200, ...); a state that
  // falls on one of them is first reached after a later wrap.
  for (int64_t count = state;; count += int64_t{1} << 32) {
    int64_t days = count / 86400;
    int64_t secondOfDay = count % 86400;
    int64_t year = 1968 + (days / 1461) * 4;
    days %= 1461;
    while (days >= ((year % 4) == 0 ? 366 : 365)) {
      days -= (year % 4) == 0 ? 366 : 365;
      ++year;
    }
    bool leap = (year % 4) == 0;
    int month = 11;
    while (kDaysBeforeMonth[leap][month] > days) --month;
    int64_t day = days - kDaysBeforeMonth[leap][month] + 1;
    if (month == 1 && day == 29 && !IsGregorianLeapYear(year)) continue;

    *localTime = {};
    localTime->tm_year = static_cast<int>(year - 1900);
    localTime->tm_mon = month;
    localTime->tm_mday = static_cast<int>(day);
    localTime->tm_hour = static_cast<int>(secondOfDay / 3600);
    localTime->tm_min = static_cast<int>(secondOfDay / 60 % 60);
    localTime->tm_sec = static_cast<int>(secondOfDay % 60);
    localTime->tm_yday = static_cast<int>(kDaysBeforeMonth[IsGregorianLeapYear(year)][month] + day - 1);
    localTime->tm_wday = static_cast<int>((GregorianDaysSince1968(year, month, day) + 1) % 7);
    localTime->tm_isdst = -1;
    return;
  }
}
