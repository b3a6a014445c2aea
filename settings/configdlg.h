// The configuration dialog (template 2003): shows the delay and saves it.
#pragma once

#include "windows.h"

BOOL ConfigDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
