// Device contexts: memory and surface DCs, attributes, saved states, clipping, regions.
#include <cstdlib>

#include "objects.h"
#include "gdi/helpers.h"
#include "gdi/surface_dc.h"
#include "host/host.h"
#include "kernel/trace.h"

namespace gdi {

namespace {

using kernel::handle_value;
using kernel::make_handle;

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// turn a far right edge into a left one.
int16_t clamp16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

void set_rect(LPRECT rect, const Box& box) {
  rect->left = clamp16(box.left);
  rect->top = clamp16(box.top);
  rect->right = clamp16(box.right);
  rect->bottom = clamp16(box.bottom);
}

// A new DC's state: black pen, white brush, system font, the rest as DCState says.
void default_state(DCState& state) {
  Tables& t = tables();
  // Only the handles are written here; add_dc counts them as selected through retain_state once
  // the DC has a handle of its own.
  state.pen = static_cast<HPEN>(t.stock[BLACK_PEN]);
  state.brush = static_cast<HBRUSH>(t.stock[WHITE_BRUSH]);
  state.font = static_cast<HFONT>(t.stock[SYSTEM_FONT]);
}

// DCs come and go several times a drawing step: a freed one is kept, its
// storage with it, and handed out again as new.
std::vector<std::unique_ptr<DC>>& spare_dcs() {
  static std::vector<std::unique_ptr<DC>> spare;
  return spare;
}
// Upper limit of the spare list. A DC given back while 16 are waiting is simply freed.
constexpr size_t kSpareDCs = 16;

// Spares were reset by recycle_dc before they were stored, so both paths yield a DC in its default
// state. The caller still has to set the kind, the drawing objects and the target.
std::unique_ptr<DC> new_dc() {
  auto& spare = spare_dcs();
  if (spare.empty()) return std::make_unique<DC>();
  std::unique_ptr<DC> dc = std::move(spare.back());
  spare.pop_back();
  return dc;
}

// Back to what a new DC is, keeping the vectors' storage.
void recycle_dc(std::unique_ptr<DC> dc) {
  auto& spare = spare_dcs();
  if (spare.size() >= kSpareDCs) return;
  // The vectors are moved out before the DC is overwritten with a fresh one, since that assignment
  // would drop their storage. Emptied and moved back, they keep their capacity for the next user.
  std::vector<Box> boxes = std::move(dc->clip_boxes);
  std::vector<DCState> saved = std::move(dc->saved);
  boxes.clear();
  saved.clear();
  *dc = DC{};
  dc->clip_boxes = std::move(boxes);
  dc->saved = std::move(saved);
  if (spare.capacity() < kSpareDCs) spare.reserve(kSpareDCs);
  spare.push_back(std::move(dc));
}

// Gives ownership to the DC table and finishes the set-up that needs a handle. On a full table it
// returns null before anything is retained, so the caller has nothing to undo.
HDC add_dc(std::unique_ptr<DC> dc, const char* caller) {
  DC* raw = dc.get();
  HDC hdc = make_handle<HDC>(tables().dcs.add(std::move(dc)));
  if (!hdc) {
    kernel::warn("gdi", "%s: the DC table is full", caller);
    return nullptr;
  }
  // Must precede retarget, which names the DC by this handle in its fatal message.
  raw->self = hdc;
  retain_state(*raw, hdc);
  retarget(*raw);
  return hdc;
}

// Expects a live handle, because the removed DC is used unchecked; callers look it up first. The
// releases mirror the retains: one for the current state from add_dc and one for each state SaveDC
// stored.
void destroy_dc(HDC hdc) {
  std::unique_ptr<DC> dc = tables().dcs.remove(handle_value(hdc));
  release_state(*dc);
  for (const DCState& s : dc->saved) release_state(s);
  recycle_dc(std::move(dc));
}

}  // namespace

// The plain lookup, which leaves bitmaps that are on a surface where they are. Creating and
// deleting DCs use it, as they need no pixels.
DC* dc_lookup(HDC hdc, const char* caller) {
  DC* dc = tables().dcs.get(handle_value(hdc));
  if (!dc) kernel::warn("gdi", "%s: dead or wrong-kind HDC %#x", caller, handle_value(hdc));
  return dc;
}

// The usual entry for calls on a DC: when any bitmap is on a surface, take_back_for runs before
// the caller gets the DC, so the caller finds it ready to read or draw.
DC* dc_from_handle(HDC hdc, const char* caller) {
  DC* dc = dc_lookup(hdc, caller);
  if (dc && any_on_surface()) take_back_for(*dc);
  return dc;
}

// For drawing that may stay pending on the surface. Unlike dc_from_handle, it takes pixels back
// only for a surface DC or when the bitmap has too much pending.
DC* dc_for_pending(HDC hdc, const char* caller) {
  DC* dc = dc_lookup(hdc, caller);
  if (!dc || !any_on_surface()) return dc;
  // Drawing that is never repainted would pile up as spans without end: past a
  // few spans a pixel, the bitmap takes its pixels back.
  if (dc->kind == DCKind::Surface || (dc->on_surface && too_much_pending(*dc->on_surface))) take_back_for(*dc);
  return dc;
}

// Rebuilds clip, clip_boxes and clip_bounds together; they must always describe the same area.
// Call it after any change to the target size, the origin, the surface clip or the program's own
// clip.
void update_clip(DC& dc) {
  // Without pixels the target is an empty box, so the resulting clip is empty and there is nowhere
  // to draw.
  const Box target = dc.pixels ? Box{0, 0, dc.width, dc.height} : Box{};
  if (dc.kind == DCKind::Memory && !dc.has_app_clip) {
    // A memory DC's usual clip, its bitmap (set at every select of a bitmap,
    // twice a drawing call), without a region made and copied.
    dc.clip.reset(target);
    dc.clip_boxes.clear();
    dc.clip_bounds = Box{};
    if (!target.empty()) {
      dc.clip_boxes.push_back(target);
      dc.clip_bounds = target;
    }
    return;
  }
  dc.clip.reset(target);
  if (dc.kind == DCKind::Surface) dc.clip.intersect(dc.surface_clip);
  if (dc.has_app_clip) {
    // The program's clip is kept in logical coordinates and shifted in a copy, so that later calls
    // do not shift it twice. With origin 10, 20 the box 0, 0, 50, 50 becomes 10, 20, 60, 70 in
    // pixels.
    Region app = dc.app_clip;
    app.offset(dc.origin_x, dc.origin_y);
    dc.clip.intersect(app);
  }
  dc.clip.boxes(dc.clip_boxes);
  dc.clip_bounds = dc.clip.bounds();
}

// Refreshes what a memory DC caches from its selected bitmap, then the clip. It has to run
// whenever the bitmap handle in the state may have changed, or drawing would go on into the old
// pixels. A surface DC keeps the target it was created with.
void retarget(DC& dc) {
  if (dc.kind == DCKind::Memory) {
    Bitmap* b = tables().bitmaps.get(handle_value(dc.bitmap));
    // A memory DC holds a live bitmap at all times, the stock one if no other. A breach ends here,
    // before the null pointer is used below.
    if (!b) kernel::fatal("gdi", "memory DC %#x holds no live bitmap", handle_value(dc.self));
    dc.pixels = b->pixels.get();
    dc.damage = &b->record.damage;
    dc.on_surface = b->on_surface.get();
    // Bitmap rows follow each other without padding, while a surface may have a stride larger than
    // its width.
    dc.stride = b->width;
    dc.width = b->width;
    dc.height = b->height;
  }
  update_clip(dc);
}

// dx and dy place the logical origin on the surface; the clip is already in surface pixels and is
// applied without that shift.
HDC CreateSurfaceDC(const host::Surface& surface, int dx, int dy, const Region& clip) {
  auto dc = new_dc();
  dc->kind = DCKind::Surface;
  default_state(*dc);
  // A surface that fails these checks still yields a valid DC, just one with no pixels set and
  // therefore an empty clip. Callers can draw through it without a special case.
  if (surface.pixels && surface.width > 0 && surface.height > 0 && surface.stride >= surface.width) {
    dc->pixels = surface.pixels;
    dc->damage = &surface_damage(surface.changed_rows, surface.changed_shift);
    dc->host_generation = surface.generation;
    // Lending also requires a nonzero generation.
    dc->lendable = surface.lendable && surface.generation;
    dc->stride = surface.stride;
    dc->width = surface.width;
    dc->height = surface.height;
  }
  dc->origin_x = dx;
  dc->origin_y = dy;
  dc->surface_clip = clip;
  return add_dc(std::move(dc), "CreateSurfaceDC");
}

bool DeleteSurfaceDC(HDC hdc) {
  DC* dc = dc_lookup(hdc, "DeleteSurfaceDC");
  if (!dc) return false;
  if (dc->kind != DCKind::Surface) {
    kernel::warn("gdi", "DeleteSurfaceDC: %#x is a memory DC", handle_value(hdc));
    return false;
  }
  destroy_dc(hdc);
  return true;
}

// Saves the state for the length of a scope. If SaveDC fails, the level is 0 and the destructor
// does nothing. Restoring by level instead of -1 also discards saves left open inside the scope:
// with level 2 here and a forgotten level 3, both go.
ScopedDCState::ScopedDCState(HDC hdc) : hdc_(hdc), level_(SaveDC(hdc)) {}

ScopedDCState::~ScopedDCState() {
  if (level_ > 0) RestoreDC(hdc_, level_);
}

}  // namespace gdi

using namespace gdi;
using kernel::handle_value;
using kernel::make_handle;

// ---- CreateCompatibleDC (GDI.52) ------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc) {
  // hdc is only checked for being alive and may be null; nothing is copied from it.
  if (hdc && !dc_lookup(hdc, "CreateCompatibleDC")) return nullptr;
  auto dc = gdi::new_dc();
  dc->kind = DCKind::Memory;
  default_state(*dc);
  // Needed before add_dc, because retarget stops the program on a memory DC without a live bitmap.
  dc->bitmap = tables().stock_bitmap;
  return add_dc(std::move(dc), "CreateCompatibleDC");
}

// ---- DeleteDC (GDI.68) ------------------------------------------------------------------
// The objects still selected are let go; they stay alive for their owners to delete.
BOOL DeleteDC(HDC hdc) {
  DC* dc = dc_lookup(hdc, "DeleteDC");
  if (!dc) return FALSE;
  // Surface DCs end through DeleteSurfaceDC; each of the two functions turns away the other's
  // kind.
  if (dc->kind != DCKind::Memory) {
    kernel::warn("gdi", "DeleteDC: %#x belongs to a window; release it instead", handle_value(hdc));
    return FALSE;
  }
  destroy_dc(hdc);
  return TRUE;
}

// ---- The logical resolution ----------------------------------------------------------------
int gdi::nearest_dpi_step(int display_dpi) {
  constexpr int kSteps[] = {96, 120, 144, 192};
  int best = kSteps[0];
  // The strict < keeps the lower step on a tie: 108 is 12 away from both 96 and 120 and stays 96,
  // while 109 gives 120. Values outside the range end at 96 or 192.
  for (int step : kSteps)
    if (std::abs(display_dpi - step) < std::abs(display_dpi - best)) best = step;
  return best;
}

int gdi::logical_dpi() { return nearest_dpi_step(host::current().dpi()); }

int gdi::scale_for_dpi(int pixels_at_96) {
  int dpi = logical_dpi();
  // Adds half the divisor with the sign of the value, so halves round away from zero on both
  // sides. At 144 dpi, 5 gives (720 + 48) / 96 = 8 and -5 gives -8.
  return (pixels_at_96 * dpi + (pixels_at_96 >= 0 ? 48 : -48)) / 96;
}

// ---- GetDeviceCaps (GDI.80) -----------------------------------------------------------------
int16_t GetDeviceCaps(HDC hdc, int16_t index) {
  // The DC is only validated. The answers describe the screen and are the same for every live DC;
  // an index not listed gives 0 without a warning.
  if (!dc_from_handle(hdc, "GetDeviceCaps")) return 0;
  switch (index) {
    case HORZRES: return clamp16(host::current().screen().w);
    case VERTRES: return clamp16(host::current().screen().h);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return static_cast<int16_t>(gdi::logical_dpi());
    default: return 0;
  }
}

// ---- SaveDC (GDI.30) ---------------------------------------------------------------------------
int16_t SaveDC(HDC hdc) {
  DC* dc = dc_from_handle(hdc, "SaveDC");
  if (!dc) return 0;
  // The depth is returned as int16_t, so 32767 is the last level it can name. The next would come
  // out negative, which RestoreDC reads as counting back.
  if (dc->saved.size() >= 0x7FFF) {
    kernel::warn("gdi", "SaveDC: too many saved states");
    return 0;
  }
  // The cast copies just the DCState part; target pixels, the computed clip and the stack itself
  // are not saved.
  dc->saved.push_back(static_cast<const DCState&>(*dc));
  // The saved copy holds its objects too, so selecting others into the DC does not release those a
  // later RestoreDC brings back.
  retain_state(dc->saved.back(), hdc);
  return static_cast<int16_t>(dc->saved.size());
}

// ---- RestoreDC (GDI.39) -------------------------------------------------------------------------
// `saved` > 0 names a level SaveDC returned; < 0 counts back from the latest (-1 is the latest).
BOOL RestoreDC(HDC hdc, int16_t saved) {
  DC* dc = dc_from_handle(hdc, "RestoreDC");
  if (!dc) return FALSE;
  const int64_t depth = static_cast<int64_t>(dc->saved.size());
  // Turns both forms into a level from 1 to depth. With depth 3, -1 gives 3 + 1 - 1 = 3 and -3
  // gives 1, while -4 gives 0 and is refused. The 64-bit type leaves room for every int16_t
  // argument.
  const int64_t level = saved < 0 ? depth + 1 + saved : saved;
  if (saved == 0 || level < 1 || level > depth) {
    kernel::warn("gdi", "RestoreDC: no saved state %d (depth %lld)", saved, static_cast<long long>(depth));
    return FALSE;
  }
  // The current state and all levels above the target give up their objects. The target level is
  // not released, as its hold passes to the DC with the move. With depth 3 and level 2, saved[2]
  // is released, saved[1] becomes current and one level remains.
  release_state(*dc);
  for (int64_t i = level; i < depth; ++i) release_state(dc->saved[static_cast<size_t>(i)]);
  static_cast<DCState&>(*dc) = std::move(dc->saved[static_cast<size_t>(level - 1)]);
  dc->saved.resize(static_cast<size_t>(level - 1));
  // The pixel pointers and clip boxes derive from the state just replaced, so they are worked out
  // anew.
  retarget(*dc);
  return TRUE;
}

// ---- Attributes ----------------------------------------------------------------------------------
int16_t SetPolyFillMode(HDC hdc, int16_t mode) {
  DC* dc = dc_from_handle(hdc, "SetPolyFillMode");
  if (!dc) return 0;
  // Checked before anything changes, so a refused mode leaves the DC as it was and returns 0, the
  // same as a dead handle.
  if (mode != ALTERNATE && mode != WINDING) {
    kernel::warn("gdi", "SetPolyFillMode: unknown mode %d", mode);
    return 0;
  }
  int16_t previous = dc->fill_mode == FillMode::Alternate ? ALTERNATE : WINDING;
  dc->fill_mode = mode == ALTERNATE ? FillMode::Alternate : FillMode::Winding;
  return previous;
}

int16_t GetPolyFillMode(HDC hdc) {
  DC* dc = dc_from_handle(hdc, "GetPolyFillMode");
  if (!dc) return 0;
  return dc->fill_mode == FillMode::Alternate ? ALTERNATE : WINDING;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DC* dc = dc_from_handle(hdc, "SetTextColor");
  // Failure has its own value because 0 is a valid color, black.
  if (!dc) return kInvalidColor;
  COLORREF previous = dc->text_color;
  dc->text_color = color;
  return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DC* dc = dc_from_handle(hdc, "SetBkColor");
  if (!dc) return kInvalidColor;
  COLORREF previous = dc->bk_color;
  dc->bk_color = color;
  return previous;
}

int16_t SetBkMode(HDC hdc, int16_t mode) {
  DC* dc = dc_from_handle(hdc, "SetBkMode");
  if (!dc) return 0;
  if (mode != TRANSPARENT && mode != OPAQUE) {
    kernel::warn("gdi", "SetBkMode: unknown mode %d", mode);
    return 0;
  }
  int16_t previous = dc->bk_mode == BkMode::Transparent ? TRANSPARENT : OPAQUE;
  dc->bk_mode = mode == TRANSPARENT ? BkMode::Transparent : BkMode::Opaque;
  return previous;
}

// ---- Regions (GDI.64, 65, 47, 134) -------------------------------------------------------------------
// A rectangle given right-to-left or bottom-to-top is put in order.
HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  // For example left 10, top 50, right 2, bottom 5 becomes the box 2, 5, 10, 50.
  Box box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  auto r = std::make_unique<RegionObject>();
  r->region = Region(box);
  HRGN region = make_handle<HRGN>(tables().regions.add(std::move(r)));
  if (!region) kernel::warn("gdi", "CreateRectRgn: the handle table is full");
  return region;
}

HRGN CreateRectRgnIndirect(LPCRECT rect) {
  if (!rect) {
    kernel::warn("gdi", "CreateRectRgnIndirect: no rectangle");
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int16_t CombineRgn(HRGN destination, HRGN a, HRGN b, int16_t mode) {
  RegionObject* d = region_from_handle(destination, "CombineRgn");
  RegionObject* ra = region_from_handle(a, "CombineRgn");
  if (!d || !ra) return ERROR;
  // A copy ignores b, which may then be null or dead; it is looked up only for the other modes.
  if (mode == RGN_COPY) {
    d->region = ra->region;
    return region_type(d->region);
  }
  RegionObject* rb = region_from_handle(b, "CombineRgn");
  if (!rb) return ERROR;
  // Works on a copy and stores it at the end, so the destination may be the same region as a or b,
  // and an unknown mode leaves it untouched.
  Region result = ra->region;
  switch (mode) {
    case RGN_AND: result.intersect(rb->region); break;
    case RGN_OR: result.add(rb->region); break;
    case RGN_XOR: {
      // Exclusive-or is the union minus the overlap: spans 0..10 and 5..15 give 0..15 without
      // 5..10, that is 0..5 and 10..15. The overlap must be taken first, before the union changes
      // result.
      Region both = ra->region;
      both.intersect(rb->region);
      result.add(rb->region);
      result.subtract(both);
      break;
    }
    case RGN_DIFF: result.subtract(rb->region); break;
    default: kernel::warn("gdi", "CombineRgn: unknown mode %d", mode); return ERROR;
  }
  d->region = result;
  return region_type(d->region);
}

int16_t GetRgnBox(HRGN region, LPRECT rect) {
  RegionObject* r = region_from_handle(region, "GetRgnBox");
  if (!r || !rect) return ERROR;
  set_rect(rect, r->region.bounds());
  return region_type(r->region);
}

// ---- Clipping (GDI.44, 22, 77) ------------------------------------------------------------------------
// The region is copied; null removes the DC's own clip. The result is the type of the new clip.
int16_t SelectClipRgn(HDC hdc, HRGN region) {
  DC* dc = dc_from_handle(hdc, "SelectClipRgn");
  if (!dc) return ERROR;
  if (!region) {
    dc->has_app_clip = false;
    dc->app_clip.clear();
  } else {
    RegionObject* r = region_from_handle(region, "SelectClipRgn");
    // A dead region leaves the previous clip in force, since nothing has been written yet.
    if (!r) return ERROR;
    dc->has_app_clip = true;
    dc->app_clip = r->region;
  }
  update_clip(*dc);
  return region_type(dc->clip);
}

int16_t IntersectClipRect(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  DC* dc = dc_from_handle(hdc, "IntersectClipRect");
  if (!dc) return ERROR;
  Box box{left, top, right, bottom};
  if (dc->has_app_clip) {
    dc->app_clip.intersect(box);
  } else {
    // With no clip of its own yet, the DC takes the rectangle itself; intersecting the unused
    // app_clip would not give that. The rectangle is in logical coordinates, and update_clip
    // applies the origin.
    dc->has_app_clip = true;
    dc->app_clip = Region(box);
  }
  update_clip(*dc);
  return region_type(dc->clip);
}

int16_t GetClipBox(HDC hdc, LPRECT rect) {
  DC* dc = dc_from_handle(hdc, "GetClipBox");
  if (!dc || !rect) return ERROR;
  Box box = dc->clip_bounds;
  // Turns pixels back into logical coordinates: with origin 30, 40 the bounds 30, 40, 130, 90 are
  // reported as 0, 0, 100, 50. An empty clip's box is reported unshifted, so the origin does not
  // show up as a position.
  if (!dc->clip.empty()) {
    box.left -= dc->origin_x;
    box.right -= dc->origin_x;
    box.top -= dc->origin_y;
    box.bottom -= dc->origin_y;
  }
  set_rect(rect, box);
  return region_type(dc->clip);
}
