// What the tools and tests need to start the figure engine from a chosen state:
// the calendar that seeds it, and the figure kind a state leads to.
#pragma once

#include <cstdint>
#include <ctime>

#include "generator.h"

// The earliest real (Gregorian) date and time from 1968 on whose seed is `state`.
// Fills tm_year..tm_sec, tm_wday and tm_yday; tm_isdst is -1.
void LocalTimeForSeed(uint32_t state, struct tm* localTime);

// The kind GenerateFigure picks when it starts from `stateBefore`. Replays the draws
// and leaves g_randomState as it was.
FigureKind FigureKindFromState(uint32_t stateBefore);
