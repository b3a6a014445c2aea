// GDI: device contexts, bitmaps, pens, brushes, fonts, regions and drawing.
#pragma once

#include "win_types.h"

// Red sits in the lowest byte: RGB(149, 39, 195) is 0x00C32795. Each argument is cut to its low 8
// bits, so 256 gives 0 and does not spill into the next colour.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((DWORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)((c)&0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

// ---- Stock objects ----------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

// ---- Pens -------------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

// ---- Fill modes, background modes, raster operations -------------------------
#define ALTERNATE 1
// Fills an area unless the edges around it cancel out by direction, so the centre of a star is
// filled; ALTERNATE leaves open the areas reached over an even number of edges.
#define WINDING 2
#define TRANSPARENT 1
#define OPAQUE 2
#define SRCCOPY 0x00CC0020UL
// This code and the ones below it use no source bitmap, so PatBlt can take them; SRCCOPY needs a
// source.
#define PATCOPY 0x00F00021UL
#define BLACKNESS 0x00000042UL
#define WHITENESS 0x00FF0062UL
#define DSTINVERT 0x00550009UL
#define PATINVERT 0x005A0049UL

// ---- Device capabilities ------------------------------------------------------
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// ---- Region results -----------------------------------------------------------
#define ERROR 0
// A successful but empty result, distinct from ERROR: a nonzero return does not mean that the
// region holds a pixel.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
// Copies the first source region and ignores the second.
#define RGN_COPY 5

typedef struct tagBITMAP {
  int16_t bmType;
  int16_t bmWidth;
  int16_t bmHeight;
  // Bytes from one row to the next, padding included: step through rows by this, not by bmWidth
  // times the pixel size.
  int16_t bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void* bmBits;
} BITMAP;

#define LF_FACESIZE 32
typedef struct tagLOGFONT {
  // Positive asks for a cell height, negative for a character height without the internal leading,
  // 0 for a default size.
  int16_t lfHeight;
  int16_t lfWidth;
  // In tenths of a degree, counterclockwise: 900 is a quarter turn.
  int16_t lfEscapement;
  int16_t lfOrientation;
  int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  // Pitch in the low two bits and family in the high four, joined by OR: DEFAULT_PITCH | FF_SWISS
  // is 0x20.
  BYTE lfPitchAndFamily;
  // Room for 31 characters and the terminating zero.
  char lfFaceName[LF_FACESIZE];
} LOGFONT;

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_PITCH 0
#define FF_SWISS 0x20

typedef struct tagTEXTMETRIC {
  // The sum of tmAscent and tmDescent. tmInternalLeading is already inside it, while
  // tmExternalLeading is extra space to add between lines.
  int16_t tmHeight;
  int16_t tmAscent;
  int16_t tmDescent;
  int16_t tmInternalLeading;
  int16_t tmExternalLeading;
  int16_t tmAveCharWidth;
  int16_t tmMaxCharWidth;
  int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int16_t tmOverhang;
  int16_t tmDigitizedAspectX;
  int16_t tmDigitizedAspectY;
} TEXTMETRIC;

// ---- Device contexts ------------------------------------------------------------
MORVELANT_API HDC CreateCompatibleDC(HDC hdc);
// FillFigure selects the previous objects back before this call and deletes its own pen and brush
// after it, since DeleteObject refuses an object that is still selected.
MORVELANT_API BOOL DeleteDC(HDC hdc);
MORVELANT_API int16_t GetDeviceCaps(HDC hdc, int16_t index);
MORVELANT_API int16_t SaveDC(HDC hdc);
// A positive number is a SaveDC result, a negative one counts back from the newest: -1 undoes the
// last SaveDC. States saved after the restored one are dropped.
MORVELANT_API BOOL RestoreDC(HDC hdc, int16_t saved);

// ---- Objects ------------------------------------------------------------------
MORVELANT_API HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height);
MORVELANT_API HPEN CreatePen(int16_t style, int16_t width, COLORREF color);
MORVELANT_API HBRUSH CreateSolidBrush(COLORREF color);
MORVELANT_API HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                               BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                               BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName);
MORVELANT_API HFONT CreateFontIndirect(const LOGFONT* logFont);
MORVELANT_API HGDIOBJ GetStockObject(int16_t index);
// Returns the object of the same kind selected before, or 0 on failure.
MORVELANT_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Refuses (FALSE) a stock object and an object still selected into a DC.
MORVELANT_API BOOL DeleteObject(HGDIOBJ object);
MORVELANT_API int16_t GetObject(HGDIOBJ object, int16_t cbBuffer, void* buffer);

// ---- Attributes -----------------------------------------------------------------
MORVELANT_API int16_t SetPolyFillMode(HDC hdc, int16_t mode);
MORVELANT_API int16_t GetPolyFillMode(HDC hdc);
MORVELANT_API COLORREF SetTextColor(HDC hdc, COLORREF color);
MORVELANT_API COLORREF SetBkColor(HDC hdc, COLORREF color);
MORVELANT_API int16_t SetBkMode(HDC hdc, int16_t mode);

// ---- Drawing ----------------------------------------------------------------------
MORVELANT_API BOOL Polygon(HDC hdc, const POINT* points, int16_t count);
// Win16's MoveTo returns the previous position packed as (x, y) in a DWORD.
MORVELANT_API DWORD MoveTo(HDC hdc, int16_t x, int16_t y);
// Draws up to but not including (x, y), then makes it the current position, so joined segments do
// not paint their shared point twice.
MORVELANT_API BOOL LineTo(HDC hdc, int16_t x, int16_t y);
MORVELANT_API BOOL Rectangle(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom);
MORVELANT_API BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop);
MORVELANT_API BOOL BitBlt(HDC destination, int16_t x, int16_t y, int16_t width, int16_t height, HDC source,
                          int16_t sourceX, int16_t sourceY, DWORD rop);
MORVELANT_API COLORREF SetPixel(HDC hdc, int16_t x, int16_t y, COLORREF color);
MORVELANT_API COLORREF GetPixel(HDC hdc, int16_t x, int16_t y);

// ---- Text -------------------------------------------------------------------------
MORVELANT_API BOOL TextOut(HDC hdc, int16_t x, int16_t y, LPCSTR text, int16_t count);
// Win16's GetTextExtent returns the width in the low word and the height in the high word.
MORVELANT_API DWORD GetTextExtent(HDC hdc, LPCSTR text, int16_t count);
MORVELANT_API BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);

// ---- Regions and clipping -------------------------------------------------------------
MORVELANT_API HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom);
MORVELANT_API HRGN CreateRectRgnIndirect(LPCRECT rect);
// The destination must already be a region; its old content is replaced, and it may also be one of
// the two sources.
MORVELANT_API int16_t CombineRgn(HRGN destination, HRGN a, HRGN b, int16_t mode);
MORVELANT_API int16_t GetRgnBox(HRGN region, LPRECT rect);
// The DC takes a copy, so the caller still owns the region and deletes it; a null region removes
// the clipping.
MORVELANT_API int16_t SelectClipRgn(HDC hdc, HRGN region);
// Can only shrink the clip area; widening it again takes SelectClipRgn or RestoreDC.
MORVELANT_API int16_t IntersectClipRect(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom);
MORVELANT_API int16_t GetClipBox(HDC hdc, LPRECT rect);
