#include "configdlg.h"

#include "delay.h"
#include "module.h"
#include "resource.h"

#define MAX_DELAY_MS 1500

BOOL ConfigDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  BOOL translated;

  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      // Read anew: another program may have changed the file since start-up.
      LoadIniFileName();
      ReadDelaySetting();
      SetWindowText(hDlg, g_programName);
      SetDlgItemInt(hDlg, IDC_DELAY, g_delayMs, FALSE);
      return TRUE;  // the platform puts the focus on the first tab stop, OK

    case WM_COMMAND:
      if (wParam == IDOK) {
        // Text that is no number comes back as 0 and is saved as 0.
        g_delayMs = GetDlgItemInt(hDlg, IDC_DELAY, &translated, FALSE);
        if (g_delayMs > MAX_DELAY_MS) g_delayMs = MAX_DELAY_MS;
        WriteIntSetting(g_programName, DELAY_KEY, g_delayMs);
        EndDialog(hDlg, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(hDlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
