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
  int64_t seconds =
      days * 86400 + int64_t{localTime->tm_hour} * 3600 + int64_t{localTime->tm_min} * 60 + localTime->tm_sec;
  return static_cast<uint32_t>(seconds);
}
