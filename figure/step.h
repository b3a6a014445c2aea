// The drawing step: one figure onto the canvas and the screen.
#pragma once

#include "random.h"
#include "windows.h"

// The clear test, each step's first draw: 98 or 99 of 0..99 clears the canvas before
// the figure. Inline, so the tools that replay the figure sequence without a canvas
// use this very test.
inline BOOL DrawClearTest(void) { return RandomBelow(100) > 97; }

extern "C" EXPORT void CNEWTON(void);
