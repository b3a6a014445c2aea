#include "seed.h"

#include <cstdint>

#include "random.h"

namespace {

const int16_t kDaysBeforeMonth[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

bool IsGregorianLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days from 1968-01-01 to the given Gregorian date; 1968-01-01 was a Monday.
int64_t GregorianDaysSince1968(int64_t year, int64_t month, int64_t day) {
  int64_t days = 0;
  for (int64_t y = 1968; y < year; ++y) days += IsGregorianLeapYear(y) ? 366 : 365;
  return days + kDaysBeforeMonth[IsGregorianLeapYear(year)][month] + day - 1;
}

}  // namespace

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

FigureKind FigureKindFromState(uint32_t stateBefore) {
  uint32_t saved = g_randomState;
  g_randomState = stateBefore;
  // Every draw advances the state alike, so only the eighth one's argument matters.
  for (int draw = 1; draw <= 7; ++draw) RandomBelow(0);
  int16_t selector = RandomBelow(3);
  g_randomState = saved;
  return FigureKindOfSelector(selector);
}
