// Every drawing operation makes its own memory DC, pen and brush, selects the
// canvas, draws, selects the previous objects back and deletes what it made:
// nothing survives from one call to the next, even when a call fails.
#include "canvas.h"

#include "module.h"

HBITMAP g_canvasBitmap = 0;
RECT g_screenRect = {0, 0, 0, 0};

void CreateCanvas(void) {
  HDC hdcDesktop;

  GetWindowRect(GetDesktopWindow(), &g_screenRect);
  g_screenWidth = g_screenRect.right;
  g_screenHeight = g_screenRect.bottom;

  hdcDesktop = GetDC(GetDesktopWindow());
  g_canvasBitmap = CreateCompatibleBitmap(hdcDesktop, g_screenWidth, g_screenHeight);
  ReleaseDC(GetDesktopWindow(), hdcDesktop);
}

void DeleteCanvas(void) { DeleteObject(g_canvasBitmap); }

extern "C" EXPORT void CLEARSCREEN(void) {
  HDC hdcMem;
  HGDIOBJ oldBitmap;

  hdcMem = CreateCompatibleDC(NULL);
  oldBitmap = SelectObject(hdcMem, g_canvasBitmap);
  FillRect(hdcMem, &g_screenRect, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SelectObject(hdcMem, oldBitmap);
  DeleteDC(hdcMem);

  // The cleared canvas shows at the window's next paint; nothing is erased.
  InvalidateRect(g_hwndSaver, &g_screenRect, FALSE);
}

void FillFigure(const POINT* points, int16_t count, int16_t red, int16_t green, int16_t blue) {
  HDC hdcMem;
  HGDIOBJ oldBitmap, oldPen, oldBrush;
  HPEN pen;
  HBRUSH brush;

  hdcMem = CreateCompatibleDC(NULL);
  oldBitmap = SelectObject(hdcMem, g_canvasBitmap);
  pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  brush = CreateSolidBrush(RGB(red, green, blue));
  oldPen = SelectObject(hdcMem, pen);
  oldBrush = SelectObject(hdcMem, brush);

  // A new DC fills by the alternate rule: where a star crosses itself an even
  // number of times the old canvas shows through.
  Polygon(hdcMem, points, count);

  SelectObject(hdcMem, oldPen);
  SelectObject(hdcMem, oldBrush);
  SelectObject(hdcMem, oldBitmap);
  DeleteDC(hdcMem);
  DeleteObject(pen);
  DeleteObject(brush);
}

extern "C" EXPORT void LINES(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t red, int16_t green, int16_t blue) {
  HDC hdcMem;
  HGDIOBJ oldBitmap, oldPen;
  HPEN pen;

  hdcMem = CreateCompatibleDC(NULL);
  oldBitmap = SelectObject(hdcMem, g_canvasBitmap);
  pen = CreatePen(PS_SOLID, 1, RGB(red, green, blue));
  oldPen = SelectObject(hdcMem, pen);

  MoveTo(hdcMem, x1, y1);
  LineTo(hdcMem, x2, y2);

  SelectObject(hdcMem, oldPen);
  SelectObject(hdcMem, oldBitmap);
  DeleteDC(hdcMem);
  DeleteObject(pen);
}

extern "C" EXPORT void POLY(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t red,
                            int16_t green, int16_t blue) {
  HDC hdcMem;
  HGDIOBJ oldBitmap, oldPen, oldBrush;
  HPEN pen;
  HBRUSH brush;
  POINT points[4];

  points[0].x = x1;
  points[0].y = y1;
  points[1].x = x2;
  points[1].y = y2;
  points[2].x = x3;
  points[2].y = y3;
  points[3] = points[0];  // the closing edge has no length: a triangle

  hdcMem = CreateCompatibleDC(NULL);
  oldBitmap = SelectObject(hdcMem, g_canvasBitmap);
  pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  brush = CreateSolidBrush(RGB(red, green, blue));
  oldPen = SelectObject(hdcMem, pen);
  oldBrush = SelectObject(hdcMem, brush);

  Polygon(hdcMem, points, 4);

  SelectObject(hdcMem, oldPen);
  SelectObject(hdcMem, oldBrush);
  SelectObject(hdcMem, oldBitmap);
  DeleteDC(hdcMem);
  DeleteObject(pen);
  DeleteObject(brush);
}

void PresentCanvas(HDC hdc, RECT rcPaint) {
  HDC hdcMem;

  hdcMem = CreateCompatibleDC(hdc);
  SelectObject(hdcMem, g_canvasBitmap);
  // The paint DC is clipped to the update region: only invalid pixels change.
  BitBlt(hdc, rcPaint.left, rcPaint.top, (int16_t)(rcPaint.right - rcPaint.left),
         (int16_t)(rcPaint.bottom - rcPaint.top), hdcMem, rcPaint.left, rcPaint.top, SRCCOPY);
  DeleteDC(hdcMem);
}
