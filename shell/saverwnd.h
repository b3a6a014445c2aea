// The full-screen saver window.
#pragma once

#include "windows.h"

extern uint16_t g_timerId;        // nonzero while the 2-second timer exists
extern int16_t g_mouseMoveCount;  // WM_MOUSEMOVE messages received; never reset

extern "C" EXPORT LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
