// The handle tables of the GDI and the lookups over them (private to platform/gdi).
#pragma once

#include "gdi_private.h"
#include "kernel/handles.h"

namespace gdi {

struct Tables {
  kernel::HandleTable<DC> dcs{kernel::HandleKind::DC};
  kernel::HandleTable<Bitmap> bitmaps{kernel::HandleKind::Bitmap};
  kernel::HandleTable<Pen> pens{kernel::HandleKind::Pen};
  kernel::HandleTable<Brush> brushes{kernel::HandleKind::Brush};
  kernel::HandleTable<Font> fonts{kernel::HandleKind::Font};
  kernel::HandleTable<RegionObject> regions{kernel::HandleKind::Region};

  static constexpr int kStockCount = SYSTEM_FIXED_FONT + 1;
  HGDIOBJ stock[kStockCount] = {};
  HBITMAP stock_bitmap = nullptr;  // the 1 x 1 bitmap every new memory DC starts with
  size_t stock_bitmaps = 0, stock_pens = 0, stock_brushes = 0, stock_fonts = 0;
};

// The tables, with the stock objects made on first use.
Tables& tables();

inline constexpr COLORREF kInvalidColor = 0xFFFFFFFFu;  // CLR_INVALID

// Null, with a warning naming `caller`, for a dead or wrong-kind handle.
Bitmap* bitmap_from_handle(HBITMAP bitmap, const char* caller);
Pen* pen_from_handle(HPEN pen, const char* caller);
Brush* brush_from_handle(HBRUSH brush, const char* caller);
RegionObject* region_from_handle(HRGN region, const char* caller);

// Every DC state (current or saved) holding an object counts one use of it;
// an object in use is never deleted. A bitmap is held by one DC only.
void retain_state(const DCState& state, HDC owner);
void release_state(const DCState& state);

// Points the DC at its selected bitmap and recomputes its clip.
void retarget(DC& dc);

// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int16_t region_type(const Region& region);

}  // namespace gdi
