// The Windows-shaped API of the platform: the one header the system's code includes.
//
//   win_types.h    types with the 16-bit platform's widths, handles, POINT, RECT
//   win_kernel.h   KERNEL: clock, resources, profile files, procedure instances, wsprintf
//   win_gdi.h      GDI: device contexts, bitmaps, pens, brushes, fonts, drawing, regions
//   win_user.h     USER: classes, windows, queue, painting, timers, input, cursor
//   win_dialog.h   USER: dialog manager and the BUTTON, STATIC and EDIT controls
#pragma once

#include "win_types.h"
#include "win_kernel.h"
#include "win_gdi.h"
#include "win_user.h"
#include "win_dialog.h"
