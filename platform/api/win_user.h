// USER: window classes, windows, the message queue, painting, timers, input,
// cursor and rectangles. The dialog manager is in win_dialog.h.
#pragma once

#include "win_gdi.h"
#include "win_types.h"

// The window procedure's type. (The saver's own procedure is named WNDPROC, so
// the pointer type carries another name here.)
typedef LRESULT (*WNDPROCPTR)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Messages -----------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Numbers a window class defines for itself count up from here, as WM_USER + 1, so they cannot
// collide with the system messages above, which all lie below 0x0400.
#define WM_USER 0x0400

// WM_SYSCOMMAND
#define SC_CLOSE 0xF060

// Mouse key state in wParam of the mouse messages.
#define MK_LBUTTON 0x0001
// Each state is one bit and several can be set together, so test with & and not ==: a left drag
// with Ctrl held arrives as 0x0001 | 0x0008 = 0x0009.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// ---- Virtual keys ---------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The ten keypad digits run on from here up to 0x69, just before VK_MULTIPLY: keypad 7 is
// VK_NUMPAD0 + 7 = 0x67.
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// Function keys are consecutive, so Fn is VK_F1 + n - 1: F10 is 0x70 + 9 = 0x79.
#define VK_F1 0x70
#define VK_F10 0x79
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

// ---- Window styles ----------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
// This is the top bit of a 32-bit style. Read back through GetWindowLong, whose LONG is signed, a
// popup's style is negative, so test it with & against zero and never with > 0.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Equals WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A window with just a thin border also
// gives a nonzero style & WS_CAPTION, so a test for a caption must compare the masked value with
// WS_CAPTION itself.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The two box styles reuse the bits of WS_GROUP and WS_TABSTOP. Which meaning holds depends on the
// window: group and tab stop on a control, minimize and maximize box on a window with a caption.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
// Comes to 0x00CF0000. WS_OVERLAPPED adds no bit, so an overlapped window is recognized by the
// absence of WS_POPUP and WS_CHILD.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// The cast turns 0x8000 into -32768, the value an int16_t position or size really holds. Without
// it the constant would be the int 32768, and no int16_t parameter could ever compare equal to it.
#define CW_USEDEFAULT ((int16_t)0x8000)

// ---- Class styles -----------------------------------------------------------------
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_PARENTDC 0x0080
#define CS_SAVEBITS 0x0800

// Filled by the caller and handed to RegisterClass. Zero the whole structure first, since an unset
// field would otherwise carry a random handle or byte count into the class.
typedef struct tagWNDCLASS {
  UINT style;
  WNDPROCPTR lpfnWndProc;
  int16_t cbClsExtra;
  // Must cover the highest offset used with the window word and long calls plus the width of the
  // value there: a LONG at offset 0 and a WORD at offset 4 need 4 + 2 = 6 bytes.
  int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  // May be an integer made with MAKEINTRESOURCE instead of a string, so check IS_INTRESOURCE
  // before reading characters through it.
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASS;

// The fields stand in the reverse order of CreateWindow's parameters, from param back to the class
// name. Height therefore comes before width and y before x; set or read them by name, as a
// positional initializer easily swaps them.
typedef struct tagCREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int16_t cy;
  int16_t cx;
  int16_t y;
  int16_t x;
  // The same bits CreateWindow takes as a DWORD, signed here: a popup's style shows as a negative
  // number.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT;

// One queue entry. PeekMessage or GetMessage fills it, then TranslateMessage and DispatchMessage
// read it through a const pointer, so one variable serves the whole message loop.
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Milliseconds that wrap at 32 bits. Measure spans by unsigned subtraction, which survives the
  // wrap: 0x00000010 - 0xFFFFFFF0 = 0x20, that is 32 ms; comparing two times with < does not.
  DWORD time;
  // In screen coordinates, unlike the position in a mouse message's lParam, which is relative to
  // the client area.
  POINT pt;
} MSG, *LPMSG;

// BeginPaint fills this and EndPaint needs the same structure back, so keep it unchanged for the
// whole of the painting.
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  // Nonzero when the background still has to be erased by the window procedure itself.
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
} PAINTSTRUCT;

// ---- Classes and windows ----------------------------------------------------------
MORVELANT_API ATOM RegisterClass(const WNDCLASS* windowClass);
MORVELANT_API BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
// The window procedure already runs for WM_NCCREATE and WM_CREATE before this returns. Code
// reached from those messages must use the hwnd it is given, because the variable that receives
// the result is not set yet.
MORVELANT_API HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width,
                                int16_t height, HWND parent, HMENU menu, HINSTANCE hInstance, void* param);
// Child windows go with their parent. Afterwards the handle is stale, and further calls with it
// fail instead of reaching another window.
MORVELANT_API BOOL DestroyWindow(HWND hwnd);
MORVELANT_API BOOL IsWindow(HWND hwnd);
MORVELANT_API BOOL IsWindowVisible(HWND hwnd);
MORVELANT_API BOOL IsWindowEnabled(HWND hwnd);
MORVELANT_API BOOL EnableWindow(HWND hwnd, BOOL enable);
MORVELANT_API HWND GetParent(HWND hwnd);
MORVELANT_API HWND GetDesktopWindow(void);
MORVELANT_API void GetWindowRect(HWND hwnd, LPRECT rect);
// The client area's own coordinates start at 0, 0, so right and bottom are directly its width and
// height. GetWindowRect answers in screen coordinates, where the size is right - left and bottom -
// top.
MORVELANT_API void GetClientRect(HWND hwnd, LPRECT rect);
MORVELANT_API void ClientToScreen(HWND hwnd, LPPOINT point);
MORVELANT_API void ScreenToClient(HWND hwnd, LPPOINT point);
MORVELANT_API BOOL MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint);
// Takes a screen point, while ChildWindowFromPoint takes one in the parent's client coordinates;
// convert with ScreenToClient when passing from one to the other.
MORVELANT_API HWND WindowFromPoint(POINT point);
MORVELANT_API HWND ChildWindowFromPoint(HWND parent, POINT point);

// Returns whether the window was visible before.
MORVELANT_API BOOL ShowWindow(HWND hwnd, int16_t command);

// The negative offsets name fields of the window itself. The prefix gives the width: GWL_ values
// go with the Long calls, GWW_ values with the Word calls.
#define GWL_WNDPROC (-4)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
// Non-negative offsets address the window's cbWndExtra bytes.
MORVELANT_API LONG GetWindowLong(HWND hwnd, int16_t offset);
// Returns the value that was there before. It writes 4 bytes, so two LONGs in the extra bytes
// belong at offsets 0 and 4; at 0 and 2 they would overwrite each other.
MORVELANT_API LONG SetWindowLong(HWND hwnd, int16_t offset, LONG value);
MORVELANT_API WORD GetWindowWord(HWND hwnd, int16_t offset);
MORVELANT_API WORD SetWindowWord(HWND hwnd, int16_t offset, WORD value);

MORVELANT_API void SetWindowText(HWND hwnd, LPCSTR text);
// cchBuffer counts the terminating zero: a title of 10 characters needs a buffer of
// GetWindowTextLength + 1 = 11, or it is cut.
MORVELANT_API int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t cchBuffer);
MORVELANT_API int16_t GetWindowTextLength(HWND hwnd);

// ---- Messages and the queue -------------------------------------------------------
#define PM_NOREMOVE 0x0000
// Without this flag the message stays queued and the next call finds it again. PeekMessage also
// returns TRUE for WM_QUIT, unlike GetMessage, so a loop built on it has to check for that message
// itself.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Removes (PM_REMOVE) or looks at the task's next message; FALSE when there is none.
// On an empty queue it lets the host wait a moment (about 1 ms) instead of spinning.
MORVELANT_API BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Waits for the next message; FALSE for WM_QUIT.
MORVELANT_API BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
// Belongs before DispatchMessage in the loop: it makes the WM_CHAR messages out of key presses,
// and without it a window sees WM_KEYDOWN but no characters.
MORVELANT_API BOOL TranslateMessage(const MSG* msg);
MORVELANT_API LONG DispatchMessage(const MSG* msg);
MORVELANT_API BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the window procedure and returns its result, whereas PostMessage just queues the message
// and returns at once. Post when the caller must finish first; send when it needs the answer.
MORVELANT_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Ends nothing by itself. It makes the queue deliver WM_QUIT with the exit code in wParam, and the
// message loop has to leave on it.
MORVELANT_API void PostQuitMessage(int16_t exitCode);
// Messages a window procedure does not handle must end here, or standard behavior such as closing
// and validating an unpainted window is lost.
MORVELANT_API LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
MORVELANT_API LRESULT CallWindowProc(WNDPROCPTR procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
MORVELANT_API DWORD GetMessageTime(void);

// ---- Painting ---------------------------------------------------------------------
MORVELANT_API void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
MORVELANT_API void ValidateRect(HWND hwnd, LPCRECT rect);
MORVELANT_API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
MORVELANT_API void UpdateWindow(HWND hwnd);
// For use in WM_PAINT only. It clears the update region; a handler that neither calls it nor
// validates the window gets WM_PAINT again and again. Each call needs its EndPaint.
MORVELANT_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
MORVELANT_API void EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
MORVELANT_API HDC GetDC(HWND hwnd);
MORVELANT_API HDC GetWindowDC(HWND hwnd);
// The counterpart of GetDC and GetWindowDC. DeleteDC is no substitute: it refuses any DC that is
// not a memory DC and returns FALSE.
MORVELANT_API int16_t ReleaseDC(HWND hwnd, HDC hdc);

// Drawing helpers that Win16 keeps in USER.
MORVELANT_API int16_t FillRect(HDC hdc, LPCRECT rect, HBRUSH brush);
MORVELANT_API int16_t FrameRect(HDC hdc, LPCRECT rect, HBRUSH brush);
MORVELANT_API void DrawFocusRect(HDC hdc, LPCRECT rect);
MORVELANT_API BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON icon);
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
// DT_VCENTER and DT_BOTTOM take effect only together with this flag.
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
// Measures without drawing: the rectangle is resized to fit the text, so pass a copy if the
// original is still needed.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
MORVELANT_API int16_t DrawText(HDC hdc, LPCSTR text, int16_t count, LPRECT rect, UINT format);

// ---- Timers -------------------------------------------------------------------------
typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT id, DWORD time);
// Returns the timer's identifier (nonzero), or 0 when it cannot be made.
MORVELANT_API UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC procedure);
// Needs the same window and identifier that the timer was set with.
MORVELANT_API BOOL KillTimer(HWND hwnd, UINT id);

// ---- Input, focus, cursor, caret ------------------------------------------------------
MORVELANT_API HWND SetFocus(HWND hwnd);
MORVELANT_API HWND GetFocus(void);
MORVELANT_API HWND GetActiveWindow(void);
MORVELANT_API HWND SetActiveWindow(HWND hwnd);
MORVELANT_API HWND SetCapture(HWND hwnd);
MORVELANT_API void ReleaseCapture(void);
MORVELANT_API HWND GetCapture(void);
// High bit set while the key is down.
MORVELANT_API int16_t GetKeyState(int16_t virtualKey);

// Loaded with a null hInstance. IDC_ARROW and IDI_APPLICATION are both 32512, so only the choice
// of LoadCursor or LoadIcon tells them apart.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
MORVELANT_API HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
MORVELANT_API HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);
MORVELANT_API HCURSOR SetCursor(HCURSOR cursor);
// Returns the new display count; the cursor shows while it is not negative.
MORVELANT_API int16_t ShowCursor(BOOL show);

// The caret is a single shared one and starts hidden: create and show it on WM_SETFOCUS, destroy
// it on WM_KILLFOCUS. HideCaret calls add up, and each needs its own ShowCaret.
MORVELANT_API void CreateCaret(HWND hwnd, HBITMAP bitmap, int16_t width, int16_t height);
MORVELANT_API void DestroyCaret(void);
MORVELANT_API void SetCaretPos(int16_t x, int16_t y);
MORVELANT_API void ShowCaret(HWND hwnd);
MORVELANT_API void HideCaret(HWND hwnd);
MORVELANT_API void MessageBeep(UINT type);

// ---- Message boxes ------------------------------------------------------------------------
#define MB_OK 0x0000
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONEXCLAMATION 0x0030
// The icon is a number in these four bits, not a set of flags: 0x0030 contains the bit of
// MB_ICONHAND (0x0010), so mask first and compare the whole value.
#define MB_ICONMASK 0x00F0
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
// The text, an OK button and the icon the type names; a null caption reads "Error".
// Returns IDOK once it is closed, by OK, Enter, Escape or the close box; 0 when
// the box could not be made.
MORVELANT_API int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- System metrics and colours ------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
MORVELANT_API int16_t GetSystemMetrics(int16_t index);

#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
MORVELANT_API COLORREF GetSysColor(int16_t index);

// ---- Rectangles ------------------------------------------------------------------------
MORVELANT_API void SetRect(LPRECT rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
MORVELANT_API void SetRectEmpty(LPRECT rect);
MORVELANT_API void CopyRect(LPRECT destination, LPCRECT source);
MORVELANT_API BOOL IsRectEmpty(LPCRECT rect);
// The left and top edges count as inside, the right and bottom edges do not: for 0, 0, 10, 10 the
// point 9, 9 is in and 10, 10 is out. Adjacent rectangles thus never share a point.
MORVELANT_API BOOL PtInRect(LPCRECT rect, POINT point);
MORVELANT_API BOOL IntersectRect(LPRECT destination, LPCRECT a, LPCRECT b);
MORVELANT_API BOOL UnionRect(LPRECT destination, LPCRECT a, LPCRECT b);
MORVELANT_API void OffsetRect(LPRECT rect, int16_t dx, int16_t dy);
// Moves each side outward, so the width grows by twice dx: 10..20 with dx 2 becomes 8..22.
// Negative values shrink it.
MORVELANT_API void InflateRect(LPRECT rect, int16_t dx, int16_t dy);
MORVELANT_API BOOL EqualRect(LPCRECT a, LPCRECT b);
