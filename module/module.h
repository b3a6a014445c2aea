// Program-wide data that several subsystems share.
#pragma once

#include "windows.h"

extern char g_programName[40];  // "Morvelant": class name, window title, profile section
extern HINSTANCE g_hInstance;   // the module's instance, set by WinMain
extern HWND g_hwndSaver;        // the saver window, from its WM_CREATE on
extern int16_t g_screenWidth;   // 640 x 480 until the canvas takes the screen's size
extern int16_t g_screenHeight;
