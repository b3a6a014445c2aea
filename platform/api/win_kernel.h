// KERNEL: clock, resources, profile files, procedure instances, formatting.
#pragma once

#include <cstdarg>

#include "win_types.h"

// ---- The program's entry -----------------------------------------------------
// Defined by the program; the start-up calls it once and ends with its result.
int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow);

// ---- Clock ------------------------------------------------------------------
// Milliseconds since the platform started, unsigned 32-bit, wrapping.
MORVELANT_API DWORD GetCurrentTime(void);
MORVELANT_API DWORD GetTickCount(void);

// ---- Resources --------------------------------------------------------------
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// Copies string resource `id`, cut to `cchBuffer` - 1 characters and zero-terminated.
// Returns the number of characters copied, 0 when there is no such string.
MORVELANT_API int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int cchBuffer);
MORVELANT_API HRSRC FindResource(HINSTANCE hInstance, LPCSTR name, LPCSTR type);
MORVELANT_API HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC resource);
MORVELANT_API const void* LockResource(HGLOBAL loaded);
MORVELANT_API BOOL UnlockResource(HGLOBAL loaded);
MORVELANT_API BOOL FreeResource(HGLOBAL loaded);
MORVELANT_API DWORD SizeofResource(HINSTANCE hInstance, HRSRC resource);

// ---- Profile files ----------------------------------------------------------
// A bare file name lies in the Windows directory, $XDG_CONFIG_HOME/morvelant
// (default ~/.config/morvelant).
MORVELANT_API UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
MORVELANT_API int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int cchBuffer,
                                          LPCSTR fileName);
MORVELANT_API BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
MORVELANT_API UINT GetWindowsDirectory(LPSTR buffer, UINT cchBuffer);

// ---- Procedure instances ----------------------------------------------------
MORVELANT_API FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE hInstance);
MORVELANT_API void FreeProcInstance(FARPROC procInstance);

// ---- Formatting -------------------------------------------------------------
// The original's formats: %d %i %u %x %X %c %s with the flags - 0 and a width,
// 'l' for 32-bit arguments. Writes at most 1024 characters and a zero.
MORVELANT_API int wsprintf(LPSTR buffer, LPCSTR format, ...);
MORVELANT_API int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);

// ---- Strings ----------------------------------------------------------------
MORVELANT_API int lstrlen(LPCSTR text);
MORVELANT_API int lstrcmpi(LPCSTR a, LPCSTR b);
MORVELANT_API LPSTR lstrcpy(LPSTR destination, LPCSTR source);
