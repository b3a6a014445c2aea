// The one random source: a linear congruential generator seeded from the calendar clock.
#pragma once

#include <cstdint>
#include <ctime>

#include "windows.h"

extern uint32_t g_randomState;  // the generator's only state; 1 at program start

// Advances the state one step and returns 0..n-1, n taken as unsigned 16-bit (0 when n is 0).
int16_t RandomBelow(int16_t n);

// Sets the state from the local date and time, as seconds since 1968-01-01 00:00:00.
void SeedRandomFromClock(void);

// Where SeedRandomFromClock takes the local date and time from. Null, or a source that
// returns false, means the standard library's localtime_r of the current time. A host
// with a virtual calendar installs its own. Only tm_year, tm_mon, tm_mday, tm_hour,
// tm_min and tm_sec are read.
typedef bool (*LocalTimeSource)(struct tm* now);
extern LocalTimeSource g_localTimeSource;

// The seed a local date and time gives: whole seconds since 1968-01-01 00:00:00, every
// year divisible by four counted as a leap year, modulo 2^32.
uint32_t SecondsSince1968(const struct tm* localTime);
