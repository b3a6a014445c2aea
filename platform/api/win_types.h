// Basic types of the Windows-shaped API, with the widths of the 16-bit platform:
// int and UINT are 16 bits, coordinates are 16 bits, WPARAM is 16 bits,
// LPARAM and LRESULT are 32 bits.
#pragma once

#include <cstdint>

#define FAR
#define NEAR
#define PASCAL
#define WINAPI
#define CALLBACK
// Marks the module's exported entry points; nothing else leaves the executable.
#define EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define MORVELANT_API extern "C"
#else
#define MORVELANT_API extern
#endif

typedef int16_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef uint32_t COLORREF;
typedef uint16_t ATOM;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BOOL* LPBOOL;

#define TRUE 1
#define FALSE 0
#ifndef NULL
#define NULL nullptr
#endif

// Handles are typed, opaque and checked by the platform on every call: a stale
// or wrong-kind handle fails with the call's failure value, it is never followed.
#define MORVELANT_HANDLE(name) typedef struct name##__* name
MORVELANT_HANDLE(HWND);
MORVELANT_HANDLE(HDC);
MORVELANT_HANDLE(HINSTANCE);
MORVELANT_HANDLE(HBITMAP);
MORVELANT_HANDLE(HPEN);
MORVELANT_HANDLE(HBRUSH);
MORVELANT_HANDLE(HFONT);
MORVELANT_HANDLE(HRGN);
MORVELANT_HANDLE(HCURSOR);
MORVELANT_HANDLE(HICON);
MORVELANT_HANDLE(HMENU);
MORVELANT_HANDLE(HRSRC);
MORVELANT_HANDLE(HGLOBAL);
#undef MORVELANT_HANDLE
typedef void* HGDIOBJ;
typedef void* HANDLE;
typedef HINSTANCE HMODULE;

// A procedure instance: any procedure, cast to and from its real type.
typedef void (*FARPROC)(void);

typedef struct tagPOINT {
  int16_t x;
  int16_t y;
} POINT, *LPPOINT;

typedef struct tagRECT {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagSIZE {
  int16_t cx;
  int16_t cy;
} SIZE, *LPSIZE;

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))

// An integer resource identifier travels as a pointer whose value is below 0x10000.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) >> 16 == 0)

// How a window is shown: ShowWindow's command, and the nCmdShow the start-up hands WinMain.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
