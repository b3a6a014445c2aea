// The delay setting, kept in the profile file "control.ini", section Morvelant, key Delay.
#pragma once

#include "windows.h"

#define DELAY_KEY "Delay"  // the key of the one setting, in the section g_programName

extern char g_iniFileName[14];  // the profile file's bare name, from string 1001
extern uint16_t g_delayMs;      // milliseconds between idle drawing steps

void LoadIniFileName(void);
void ReadDelaySetting(void);
void WriteIntSetting(LPCSTR section, LPCSTR key, uint16_t value);
