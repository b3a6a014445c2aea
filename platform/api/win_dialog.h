// USER's dialog manager and its controls: BUTTON, STATIC and EDIT.
#pragma once

#include "win_user.h"

// Returns TRUE when it has handled the message; FALSE leaves it to the dialog manager's default
// handling.
typedef BOOL (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define IDOK 1
#define IDCANCEL 2

// Dialog styles
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

// Button styles
#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
// Button kinds are numbers, not flags: 0x07 contains the bits of BS_DEFPUSHBUTTON and BS_CHECKBOX,
// so mask out the kind and compare it whole.
#define BS_GROUPBOX 0x07L

// Static styles
#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_NOPREFIX 0x80L

// Edit styles
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_AUTOHSCROLL 0x0080L

// WM_GETDLGCODE results
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS, so the two answers cannot be told apart.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Notifications in the high word of WM_COMMAND's lParam
#define BN_CLICKED 0
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

// Control messages
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
// Control messages start again at WM_USER for each class: WM_USER + 0 is BM_GETCHECK to a button
// and EM_GETSEL to an edit field, so the receiver's class decides the meaning.
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// High word of the DM_GETDEFID result when the dialog has a default button; the low word is then
// its id.
#define DC_HASDEFID 0x534B

MORVELANT_API int16_t DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC procedure);
MORVELANT_API void EndDialog(HWND dialog, int16_t result);
MORVELANT_API LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE means the message has been processed here, so the message loop must not translate or
// dispatch it again.
MORVELANT_API BOOL IsDialogMessage(HWND dialog, LPMSG msg);
MORVELANT_API HWND GetDlgItem(HWND dialog, int16_t id);
MORVELANT_API int16_t GetDlgCtrlID(HWND hwnd);
MORVELANT_API void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned);
// Translates the item's text as a number; 0 and *translated FALSE where it is none.
MORVELANT_API UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned);
MORVELANT_API void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text);
MORVELANT_API int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t cchBuffer);
MORVELANT_API LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam);
MORVELANT_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Converts dialog units to pixels in place: four horizontal units make one average character
// width, eight vertical units one character height.
MORVELANT_API void MapDialogRect(HWND dialog, LPRECT rect);
