/*
 * Checks the random source and the clock count that seeds it. RandomBelow moves one global state
 * by a fixed recurrence and scales its upper 16 bits to the range asked for, so the tests set that
 * state, draw, and compare both the result and the new state. SecondsSince1968 turns a local date
 * into a 32-bit state and LocalTimeForSeed goes the other way; they are checked against the
 * standard calendar and against each other. The last tests join the two halves:
 * SeedRandomFromClock puts the count of the current local time into the state.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "seed.h"
#include "random.h"

namespace {

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;

// Unsigned arithmetic wraps modulo 2^32, which the recurrence relies on. From 1 it gives
// 1103515245 + 12345 = 1103527590.
uint32_t Step(uint32_t state) { return state * kMultiplier + kIncrement; }

// The state whose next step is `after`, so a test can choose the upper 16 bits a draw sees.
uint32_t StateBefore(uint32_t after) {
  uint32_t inverse = kMultiplier;  // Newton's iteration doubles the correct low bits each round.
  for (int round = 0; round < 5; ++round) inverse *= 2u - kMultiplier * inverse;
  // The odd multiplier has an inverse modulo 2^32, so exactly one state leads to after. The
  // increment comes off before the multiplication is undone.
  return (after - kIncrement) * inverse;
}

// Both globals outlive a test, so an installed time source is removed again and cannot feed a
// later seed.
class RandomSource : public testing::Test {
 protected:
  void SetUp() override { g_randomState = 1; }
  void TearDown() override {
    g_randomState = 1;
    g_localTimeSource = nullptr;
  }
};

TEST_F(RandomSource, StateSequenceFromOne) {
  RandomBelow(100);
  EXPECT_EQ(g_randomState, 1103527590u);
  RandomBelow(7);
  EXPECT_EQ(g_randomState, 2524885223u);
}

TEST_F(RandomSource, NineDrawsOfTheFirstDrawingStep) {
  const int16_t arguments[9] = {100, 255, 255, 255, 640, 480, 240, 40, 3};
  // The first result by hand: state 1 steps to 1103527590, whose upper half is 16838; 16838 * 100
  // = 1683800, and dividing by 65536 leaves 25.
  const int16_t results[9] = {25, 149, 39, 195, 623, 281, 204, 24, 2};
  uint32_t expectedState = 1;
  for (int draw = 0; draw < 9; ++draw) {
    SCOPED_TRACE(draw);
    EXPECT_EQ(RandomBelow(arguments[draw]), results[draw]);
    expectedState = Step(expectedState);
    EXPECT_EQ(g_randomState, expectedState);
  }
}

// The result is the upper half of (upper half of the state) * n, n unsigned; the lower
// half of the state never counts.
TEST_F(RandomSource, ResultScalesTheUpperHalfOfTheState) {
  struct Case {
    uint16_t high;
    int16_t n;
    int16_t expected;
  };
  // Several rows sit on either side of a step in the result: 64225 * 100 = 6422500 is just short
  // of 98 * 65536 = 6422528 and gives 97, while 64226 gives 98. A negative n counts as its
  // unsigned 16-bit value: -1 is 65535, the upper half of 65535 * 65535 is 65534, and that reads
  // back as -2.
  const Case cases[] = {
      {0, 100, 0},     {64225, 100, 97}, {64226, 100, 98},      {65535, 100, 99}, {65535, 255, 254},
      {65535, 40, 39}, {65535, 3, 2},    {43690, 3, 1},         {43691, 3, 2},    {32768, 640, 320},
      {65535, 1, 0},   {65535, 0, 0},    {65535, 32767, 32766}, {65535, -1, -2},  {32768, -32768, 16384},
  };
  for (const Case& c : cases) {
    for (uint32_t low : {0x0000u, 0x8001u, 0xFFFFu}) {
      SCOPED_TRACE(testing::Message() << "high " << c.high << " low " << low << " n " << c.n);
      uint32_t after = (uint32_t{c.high} << 16) | low;
      g_randomState = StateBefore(after);
      EXPECT_EQ(RandomBelow(c.n), c.expected);
      EXPECT_EQ(g_randomState, after);
    }
  }
}

// Times 0 the product is 0, and times 1 it stays below 65536, so its upper half is 0 as well. The
// state must still move, or later draws would depend on the range asked for.
TEST_F(RandomSource, ZeroAndOneGiveZeroAndStillAdvance) {
  g_randomState = 0xDEADBEEF;
  uint32_t expectedState = g_randomState;
  for (int draw = 0; draw < 5000; ++draw) {
    ASSERT_EQ(RandomBelow(static_cast<int16_t>(draw % 2)), 0) << "draw " << draw;
    expectedState = Step(expectedState);
    ASSERT_EQ(g_randomState, expectedState);
  }
}

TEST_F(RandomSource, TwoFiftyFiveNeverGivesTwoFiftyFive) {
  int16_t largest = 0;
  for (int draw = 0; draw < 200000; ++draw) {
    int16_t result = RandomBelow(255);
    ASSERT_GE(result, 0);
    if (result > largest) largest = result;
  }
  // The upper limit follows from 65535 * 255 / 65536, just under 255. Equality also demands that
  // the top value really comes up.
  EXPECT_EQ(largest, 254);
}

// The step from 0 gives 12345, which is below 65536, so the upper half is 0 and so is every
// product.
TEST_F(RandomSource, SeedZeroFirstDrawIsZeroForEveryN) {
  for (int16_t n : {int16_t{1}, int16_t{100}, int16_t{255}, int16_t{1920}, int16_t{32767}, int16_t{-1}}) {
    g_randomState = 0;
    EXPECT_EQ(RandomBelow(n), 0) << "n " << n;
    EXPECT_EQ(g_randomState, 12345u);
  }
}

// Both runs spend four draws with different arguments, so the fifth must agree: the argument
// scales a result but never enters the state.
TEST_F(RandomSource, LaterResultsDependOnTheNumberOfDrawsOnly) {
  g_randomState = 987654321;
  for (int16_t n : {int16_t{0}, int16_t{3}, int16_t{-5}, int16_t{40}}) RandomBelow(n);
  int16_t first = RandomBelow(1000);

  g_randomState = 987654321;
  for (int16_t n : {int16_t{255}, int16_t{1}, int16_t{32767}, int16_t{100}}) RandomBelow(n);
  EXPECT_EQ(RandomBelow(1000), first);
}

// ---- The clock count --------------------------------------------------------

struct tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  // struct tm counts years from 1900 and months from 0. Weekday and day of the year stay 0, so the
  // counts below must come out right without them.
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

// Seconds from 1968-01-01 00:00:00 by the real calendar, from the standard library.
int64_t CalendarSeconds(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  auto days = (sys_days{std::chrono::year{year} / month / day} - sys_days{1968y / January / 1}).count();
  // Kept in 64 bits and unwrapped, so dates past 2104 can still be compared; callers narrow the
  // value where they want the wrapped count.
  return int64_t{days} * 86400 + hour * 3600 + minute * 60 + second;
}

TEST(ClockCount, PublishedDates) {
  struct tm start = LocalTime(1968, 1, 1, 0, 0, 0);
  EXPECT_EQ(SecondsSince1968(&start), 0u);
  struct tm march = LocalTime(1968, 3, 1, 0, 0, 0);
  // 1968 is a leap year, so 1 March is 31 + 29 = 60 days in, or 5184000 seconds.
  EXPECT_EQ(SecondsSince1968(&march), (31u + 29u) * 86400u);
  struct tm yearEnd = LocalTime(1968, 12, 31, 23, 59, 59);
  EXPECT_EQ(SecondsSince1968(&yearEnd), 366u * 86400u - 1u);
  struct tm y2026 = LocalTime(2026, 5, 17, 13, 45, 30);
  EXPECT_EQ(SecondsSince1968(&y2026), static_cast<uint32_t>(CalendarSeconds(2026, 5, 17, 13, 45, 30)));
  struct tm leapDay = LocalTime(2024, 2, 29, 12, 0, 1);
  EXPECT_EQ(SecondsSince1968(&leapDay), static_cast<uint32_t>(CalendarSeconds(2024, 2, 29, 12, 0, 1)));
}

// 2100 is no leap year in the calendar, but the count gives it a 29 February; past
// 2^32 seconds (early 2104) the count wraps.
TEST(ClockCount, EveryFourthYearLeapsAndTheCountWraps) {
  struct tm before = LocalTime(2100, 2, 28, 23, 59, 59);
  EXPECT_EQ(SecondsSince1968(&before), static_cast<uint32_t>(CalendarSeconds(2100, 2, 28, 23, 59, 59)));
  struct tm after = LocalTime(2100, 3, 1, 0, 0, 0);
  EXPECT_EQ(SecondsSince1968(&after), static_cast<uint32_t>(CalendarSeconds(2100, 3, 1, 0, 0, 0) + 86400));
  struct tm wrapped = LocalTime(2110, 6, 1, 8, 0, 0);
  EXPECT_EQ(SecondsSince1968(&wrapped),
            static_cast<uint32_t>((CalendarSeconds(2110, 6, 1, 8, 0, 0) + 86400) % (int64_t{1} << 32)));
}

// Checks that the date counts back to the state and also exists in the calendar. timegm carries
// impossible dates over, so a 29 February 2100 would come back as 1 March and fail on month and
// day. It works in UTC, so the machine's daylight saving cannot shift the hour.
void ExpectRealDateGivingState(uint32_t state, const struct tm& t) {
  EXPECT_EQ(SecondsSince1968(&t), state);
  EXPECT_GE(t.tm_year, 68);
  // timegm leaves a real date as it is and fills in its weekday and day of the year.
  struct tm normalised = t;
  ASSERT_NE(timegm(&normalised), static_cast<time_t>(-1));
  EXPECT_EQ(normalised.tm_year, t.tm_year);
  EXPECT_EQ(normalised.tm_mon, t.tm_mon);
  EXPECT_EQ(normalised.tm_mday, t.tm_mday);
  EXPECT_EQ(normalised.tm_hour, t.tm_hour);
  EXPECT_EQ(normalised.tm_min, t.tm_min);
  EXPECT_EQ(normalised.tm_sec, t.tm_sec);
  EXPECT_EQ(normalised.tm_wday, t.tm_wday);
  EXPECT_EQ(normalised.tm_yday, t.tm_yday);
}

TEST(ClockCount, LocalTimeForSeedIsTheEarliestDate) {
  struct Case {
    uint32_t state;
    int year, month, day, hour, minute, second;
  };
  // The last row is the largest state. By the calendar that many seconds end on 7 February 2104,
  // and the count's extra day in 2100 brings it back to the 6th.
  const Case cases[] = {
      {0, 1968, 1, 1, 0, 0, 0},
      {1, 1968, 1, 1, 0, 0, 1},
      {5184000, 1968, 3, 1, 0, 0, 0},
      {static_cast<uint32_t>(CalendarSeconds(2026, 5, 17, 13, 45, 30)), 2026, 5, 17, 13, 45, 30},
      {static_cast<uint32_t>(CalendarSeconds(2100, 2, 28, 23, 59, 59)), 2100, 2, 28, 23, 59, 59},
      {static_cast<uint32_t>(CalendarSeconds(2100, 3, 1, 0, 0, 0) + 86400), 2100, 3, 1, 0, 0, 0},
      {4294967295u, 2104, 2, 6, 6, 28, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Left unset on purpose of the check: every field compared below, weekday and day of the year
    // included, has to be filled in by LocalTimeForSeed.
    struct tm t;
    LocalTimeForSeed(c.state, &t);
    ExpectRealDateGivingState(c.state, t);
    EXPECT_EQ(t.tm_year + 1900, c.year);
    EXPECT_EQ(t.tm_mon + 1, c.month);
    EXPECT_EQ(t.tm_mday, c.day);
    EXPECT_EQ(t.tm_hour, c.hour);
    EXPECT_EQ(t.tm_min, c.minute);
    EXPECT_EQ(t.tm_sec, c.second);
  }
}

// The count's 29 February 2100 is no real day: those states first come back one wrap later.
TEST(ClockCount, StatesOfAMissingLeapDayComeFromTheNextWrap) {
  // Noon on 28 February plus one day is noon on the 29 February that only the count has.
  uint32_t leapDayNoon = static_cast<uint32_t>(CalendarSeconds(2100, 2, 28, 12, 0, 0) + 86400);
  struct tm t;
  LocalTimeForSeed(leapDayNoon, &t);
  ExpectRealDateGivingState(leapDayNoon, t);
  // One wrap later is 2236; by then the count has also given 2200 a 29 February.
  EXPECT_EQ(t.tm_year + 1900, 2236);
  int64_t real = CalendarSeconds(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  EXPECT_EQ(real + 2 * 86400, int64_t{leapDayNoon} + (int64_t{1} << 32));
}

TEST(ClockCount, LocalTimeForSeedRoundTripsAcrossTheRange) {
  uint32_t state = 20260517;
  for (int sample = 0; sample < 2000; ++sample) {
    state = Step(state);
    struct tm t;
    LocalTimeForSeed(state, &t);
    ExpectRealDateGivingState(state, t);
    // An ASSERT in the helper leaves only the helper, so the loop stops itself at the first bad
    // state and names it.
    if (HasFailure()) FAIL() << "state " << state;
  }
}

bool May2026(struct tm* now) {
  *now = LocalTime(2026, 5, 17, 13, 45, 30);
  return true;
}

// Stands for a source that has no time to give; returning false must lead to the standard library,
// just as no source at all does.
bool NoCalendar(struct tm*) { return false; }

// Does by hand what the fallback is expected to do: the current time, as local time, turned into
// the count.
uint32_t CountOfNow() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return SecondsSince1968(&local);
}

TEST_F(RandomSource, SeedComesFromTheInstalledSource) {
  g_localTimeSource = May2026;
  SeedRandomFromClock();
  EXPECT_EQ(g_randomState, static_cast<uint32_t>(CalendarSeconds(2026, 5, 17, 13, 45, 30)));
}

TEST_F(RandomSource, SeedFallsBackToTheStandardLibrary) {
  for (LocalTimeSource source : {static_cast<LocalTimeSource>(nullptr), NoCalendar}) {
    g_localTimeSource = source;
    // The clock may tick between the calls, so the seed is bracketed by a count taken before it
    // and one taken after it.
    uint32_t before = CountOfNow();
    SeedRandomFromClock();
    uint32_t after = CountOfNow();
    EXPECT_LE(before, g_randomState);
    EXPECT_LE(g_randomState, after);
  }
}

}  // namespace
