/*
 * Defines the program-wide variables with their values at program start.
 */
#include "module.h"

char g_programName[40] = "Morvelant";
HINSTANCE g_hInstance = 0;
HWND g_hwndSaver = 0;
int16_t g_screenWidth = 640;
int16_t g_screenHeight = 480;
