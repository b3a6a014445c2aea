// Identifiers of the module's resources and of the configuration dialog's controls,
// shared by morvelant.rc and the code that loads them.
#pragma once

#define IDI_MORVELANT 102     // icon group: the one icon, image 1
#define IDD_CONFIG 2003       // dialog template of the configuration dialog
#define IDS_INIFILENAME 1001  // string: the profile file's name
#define IDC_DELAY 1000        // the dialog's delay field
#define IDC_STATIC -1         // controls nobody addresses
