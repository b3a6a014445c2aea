#include "delay.h"

#include "module.h"
#include "resource.h"

char g_iniFileName[14];
uint16_t g_delayMs = 0;

void LoadIniFileName(void) { LoadString(g_hInstance, IDS_INIFILENAME, g_iniFileName, sizeof(g_iniFileName)); }

// Whatever the file holds is taken as it comes; only the dialog limits what it saves.
void ReadDelaySetting(void) { g_delayMs = GetPrivateProfileInt(g_programName, DELAY_KEY, 0, g_iniFileName); }

void WriteIntSetting(LPCSTR section, LPCSTR key, uint16_t value) {
  char text[40];

  wsprintf(text, "%u", value);
  WritePrivateProfileString(section, key, text, g_iniFileName);
}
