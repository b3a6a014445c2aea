// The off-screen canvas: one screen-sized bitmap that every figure is drawn into,
// and the copy of its invalid part to the saver window.
#pragma once

#include "windows.h"

extern HBITMAP g_canvasBitmap;  // selected into no DC between two operations
extern RECT g_screenRect;       // the desktop window's rectangle, (0, 0, width, height)

void CreateCanvas(void);
void DeleteCanvas(void);
void FillFigure(const POINT* points, int16_t count, int16_t red, int16_t green, int16_t blue);
void PresentCanvas(HDC hdc, RECT rcPaint);

// Exported entry points of the module.
extern "C" EXPORT void CLEARSCREEN(void);
extern "C" EXPORT void LINES(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t red, int16_t green, int16_t blue);
extern "C" EXPORT void POLY(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t red,
                            int16_t green, int16_t blue);
