/*
 * Carries the saver window from creation to quit. Creation builds the canvas and starts a timer,
 * paints copy the canvas out, and input destroys the window. Destruction undoes that setup and
 * posts the quit that ends the run loop.
 */
#include "saverwnd.h"

#include "canvas.h"
#include "module.h"
#include "random.h"
#include "step.h"

#define SAVER_TIMER_ID 1
#define SAVER_TIMER_MS 2000

uint16_t g_timerId = 0;
int16_t g_mouseMoveCount = 0;

extern "C" EXPORT LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PAINTSTRUCT ps;

  switch (message) {
    case WM_CREATE:
      // CreateWindow has not returned yet, so the handle is stored here.
      g_hwndSaver = hwnd;
      CreateCanvas();
      SeedRandomFromClock();
      ShowCursor(FALSE);
      g_timerId = SetTimer(hwnd, SAVER_TIMER_ID, SAVER_TIMER_MS, NULL);
      CLEARSCREEN();
      break;

    // The idle loop steps too; with a delay of 60000 ms in the file, this still steps about every
    // 2 s.
    case WM_TIMER: CNEWTON(); break;

    case WM_PAINT:
      BeginPaint(hwnd, &ps);
      PresentCanvas(ps.hdc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      break;

    case WM_MOUSEMOVE:
      // The first move comes when the window appears under the pointer.
      g_mouseMoveCount += 1;
      if (g_mouseMoveCount >= 2) {
        DestroyWindow(g_hwndSaver);
        // DestroyWindow has already run WM_DESTROY, so the dead handle must not reach
        // DefWindowProc.
        return 0;
      }
      break;

    case WM_KILLFOCUS:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP: DestroyWindow(g_hwndSaver); return 0;

    case WM_DESTROY:
      DeleteCanvas();
      if (g_timerId != 0) KillTimer(g_hwndSaver, SAVER_TIMER_ID);
      // ShowCursor keeps a count, so this balances the hide in WM_CREATE.
      ShowCursor(TRUE);
      PostQuitMessage(0);
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
