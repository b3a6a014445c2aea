#include "winmain.h"

#include "configdlg.h"
#include "delay.h"
#include "module.h"
#include "resource.h"
#include "saverwnd.h"
#include "step.h"

int16_t g_quitRequested = 0;

// Only the letters A to Z are folded; nothing is trimmed.
BOOL IsConfigSwitch(LPCSTR commandLine) {
  static const char kSwitch[] = "/c";
  int i;
  char a, b;

  if (commandLine == NULL) return FALSE;
  for (i = 0; kSwitch[i] != 0 || commandLine[i] != 0; i++) {
    a = commandLine[i];
    b = kSwitch[i];
    if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = (char)(b - 'A' + 'a');
    if (a != b) return FALSE;
  }
  return TRUE;
}

static void RunConfiguration(HINSTANCE hInstance) {
  FARPROC procInstance;

  procInstance = MakeProcInstance((FARPROC)ConfigDlgProc, hInstance);
  DialogBox(hInstance, MAKEINTRESOURCE(IDD_CONFIG), NULL, (DLGPROC)procInstance);
  FreeProcInstance(procInstance);
  PostQuitMessage(0);
}

static BOOL RegisterSaverClass(void) {
  WNDCLASS wc;

  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = WNDPROC;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = g_hInstance;
  wc.hIcon = NULL;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszMenuName = NULL;
  wc.lpszClassName = g_programName;
  return RegisterClass(&wc) != 0;
}

// Idle steps run only in a pass that found the queue empty, once the clock is
// strictly past the deadline; the delay counts from the end of the last idle step.
static WPARAM RunLoop(void) {
  MSG msg;
  DWORD deadline;
  DWORD now;

  msg.wParam = 0;
  deadline = GetCurrentTime();
  while (g_quitRequested == 0) {
    if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      if (msg.message == WM_QUIT) g_quitRequested = 1;
    } else {
      now = GetCurrentTime();
      if (now > deadline) {
        CNEWTON();
        deadline = GetCurrentTime() + (DWORD)g_delayMs;
      }
    }
  }
  return msg.wParam;
}

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow) {
  RECT desktop;

  (void)nCmdShow;
  if (hPrevInstance != NULL) return 0;

  g_quitRequested = 0;
  g_hInstance = hInstance;
  LoadIniFileName();
  ReadDelaySetting();

  if (IsConfigSwitch(lpCmdLine)) {
    RunConfiguration(hInstance);
    return 0;
  }

  if (!RegisterSaverClass()) return 0;

  // The one-pixel border of WS_POPUPWINDOW lies just off the screen's left and
  // top edges, so client, screen and canvas coordinates coincide.
  GetWindowRect(GetDesktopWindow(), &desktop);
  g_hwndSaver = CreateWindow(g_programName, g_programName, WS_POPUPWINDOW, -1, -1, (int16_t)(desktop.right + 1),
                             (int16_t)(desktop.bottom + 1), NULL, NULL, g_hInstance, NULL);
  ShowWindow(g_hwndSaver, SW_SHOWNORMAL);
  UpdateWindow(g_hwndSaver);

  return (int16_t)RunLoop();
}
