// The drawing step: one figure onto the canvas and the screen.
#pragma once

#include "windows.h"

extern "C" EXPORT void CNEWTON(void);
