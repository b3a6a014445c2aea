// Program entry and the run loop.
#pragma once

#include "windows.h"

extern int16_t g_quitRequested;  // set when the run loop removes WM_QUIT

// Whether the command line is the configuration switch "/c" (either case, nothing else).
BOOL IsConfigSwitch(LPCSTR commandLine);
