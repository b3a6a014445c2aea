// Device contexts over a host surface: what USER's GetDC and BeginPaint hand out.
#pragma once

#include "gdi/region.h"
#include "host/host.h"
#include "win_gdi.h"

namespace gdi {

// A DC drawing into `surface`: device point (x, y) lands on surface pixel
// (x + dx, y + dy). `clip` is in surface pixels (USER passes the window's area
// intersected with its update region); drawing is also clipped to the surface.
// A surface without pixels is valid and gives a DC that draws nothing.
// The surface's pixels must outlive the DC. Returns 0 when the DC table is full.
HDC CreateSurfaceDC(const host::Surface& surface, int dx, int dy, const Region& clip);
// Frees a DC made by CreateSurfaceDC; FALSE for anything else (memory DCs go through DeleteDC).
bool DeleteSurfaceDC(HDC hdc);

}  // namespace gdi
