// GDI objects: the handle tables, stock objects, creation, selection, deletion.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gdi/counts.h"
#include "gdi/helpers.h"
#include "objects.h"
#include "kernel/trace.h"

namespace gdi {

namespace {

using kernel::handle_value;
using kernel::HandleKind;
using kernel::make_handle;

// A side of a bitmap is a 16-bit coordinate; the whole is kept below 1 GiB.
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 30;

// LOGFONT{} zeroes each field, so copying at most LF_FACESIZE - 1 characters leaves the last byte
// zero and the face name terminated even when it is cut short.
LOGFONT stock_logfont(int16_t height, int16_t weight, BYTE charset, BYTE pitch_family, const char* face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = charset;
  lf.lfPitchAndFamily = pitch_family;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Fills the tables it is given and must not call tables(): it runs inside the initializer of that
// function's static, which has not finished yet. Each object added here also raises the matching
// stock_ counter, which live_counts subtracts; adding a stock object without counting it would
// show up as a leak.
void make_stock(Tables& t) {
  auto brush = [&](int index, BrushStyle style, COLORREF color) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = color;
    b->stock = Stock::Yes;
    t.stock[index] = make_handle<HGDIOBJ>(t.brushes.add(std::move(b)));
    ++t.stock_brushes;
  };
  brush(WHITE_BRUSH, BrushStyle::Solid, RGB(255, 255, 255));
  brush(LTGRAY_BRUSH, BrushStyle::Solid, RGB(192, 192, 192));
  brush(GRAY_BRUSH, BrushStyle::Solid, RGB(128, 128, 128));
  brush(DKGRAY_BRUSH, BrushStyle::Solid, RGB(64, 64, 64));
  brush(BLACK_BRUSH, BrushStyle::Solid, RGB(0, 0, 0));
  brush(NULL_BRUSH, BrushStyle::Null, 0);

  auto pen = [&](int index, PenStyle style, COLORREF color) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = color;
    p->stock = Stock::Yes;
    t.stock[index] = make_handle<HGDIOBJ>(t.pens.add(std::move(p)));
    ++t.stock_pens;
  };
  pen(WHITE_PEN, PenStyle::Solid, RGB(255, 255, 255));
  pen(BLACK_PEN, PenStyle::Solid, RGB(0, 0, 0));
  pen(NULL_PEN, PenStyle::Null, 0);

  constexpr BYTE kFixed = 1, kVariable = 2, kModern = 0x30, kOemCharset = 255;
  auto font = [&](int index, const LOGFONT& lf) {
    auto f = std::make_unique<Font>();
    f->logfont = lf;
    f->stock = Stock::Yes;
    // The height as designed for 96 dpi, kept apart because current_logfont overwrites lfHeight at
    // each read. A nonzero value here is what marks a font as one that scales.
    f->height_at_96 = lf.lfHeight;
    t.stock[index] = make_handle<HGDIOBJ>(t.fonts.add(std::move(f)));
    ++t.stock_fonts;
  };
  font(OEM_FIXED_FONT, stock_logfont(12, FW_NORMAL, kOemCharset, kFixed | kModern, "Terminal"));
  font(ANSI_FIXED_FONT, stock_logfont(12, FW_NORMAL, ANSI_CHARSET, kFixed | kModern, "Courier"));
  font(ANSI_VAR_FONT, stock_logfont(12, FW_NORMAL, ANSI_CHARSET, kVariable | FF_SWISS, "Helv"));
  font(SYSTEM_FONT, stock_logfont(16, FW_BOLD, ANSI_CHARSET, kVariable | FF_SWISS, "System"));
  font(DEVICE_DEFAULT_FONT, stock_logfont(16, FW_BOLD, ANSI_CHARSET, kVariable | FF_SWISS, "System"));
  font(SYSTEM_FIXED_FONT, stock_logfont(15, FW_NORMAL, ANSI_CHARSET, kFixed | kModern, "Fixedsys"));

  // Stock bitmaps have no owner and are exempt from the one-DC rule, so this single pixel can sit
  // in many memory DCs at once.
  auto one = std::make_unique<Bitmap>();
  one->width = one->height = 1;
  one->pixels = allocate_pixels(1);
  one->stock = Stock::Yes;
  t.stock_bitmap = make_handle<HBITMAP>(t.bitmaps.add(std::move(one)));
  ++t.stock_bitmaps;
}

template <class T>
T* lookup(const kernel::HandleTable<T>& table, const void* handle, const char* caller, const char* what) {
  T* object = table.get(handle_value(handle));
  if (!object) kernel::warn("gdi", "%s: dead or wrong-kind %s %#x", caller, what, handle_value(handle));
  return object;
}

// Adds delta to the object's use count and silently skips a handle the table does not know.
// Callers pair each +1 with a later -1 on the same handle; an unpaired +1 would make the object
// undeletable, as may_delete refuses while uses is above zero.
template <class T>
void use(const kernel::HandleTable<T>& table, const void* handle, int delta) {
  if (T* object = table.get(handle_value(handle))) object->uses += delta;
}

// Holding it: a stock object is never deleted, an object in use waits.
template <class T>
bool may_delete(const T& object, const char* what, uint32_t value) {
  if (object.stock == Stock::Yes) {
    kernel::warn("gdi", "DeleteObject: %s %#x is a stock object", what, value);
    return false;
  }
  // The count includes saved DC states as well as current ones, so an object replaced after SaveDC
  // still counts as selected until that saved state is released.
  if (object.uses > 0) {
    kernel::warn("gdi", "DeleteObject: %s %#x is still selected into a DC", what, value);
    return false;
  }
  return true;
}

// Pens and brushes are made and deleted on every drawing call: deleted ones are
// kept and reused, so making one allocates nothing.
template <class T>
std::vector<std::unique_ptr<T>>& spares() {
  // A static inside a template: each T has a list of its own, so pens and brushes never mix.
  static std::vector<std::unique_ptr<T>> spare;
  return spare;
}
constexpr size_t kSpareObjects = 16;

template <class T>
std::unique_ptr<T> new_object() {
  // A reused object still carries its last life's values, so it is assigned a fresh T{} before it
  // is handed out. Callers can therefore set just the fields they care about, as CreateSolidBrush
  // does with the colour, and get the same result from a new or a reused object.
  auto& spare = spares<T>();
  if (spare.empty()) return std::make_unique<T>();
  std::unique_ptr<T> object = std::move(spare.back());
  spare.pop_back();
  *object = T{};
  return object;
}

template <class T>
void recycle(std::unique_ptr<T> object) {
  // When the list already holds kSpareObjects, the object is simply freed as the unique_ptr goes
  // out of scope.
  auto& spare = spares<T>();
  if (!object || spare.size() >= kSpareObjects) return;
  // Reserved once at full size, so later deletions push without allocating.
  if (spare.capacity() < kSpareObjects) spare.reserve(kSpareObjects);
  spare.push_back(std::move(object));
}

template <class H, class T>
H add_object(kernel::HandleTable<T>& table, std::unique_ptr<T> object, const char* caller) {
  uint32_t value = table.add(std::move(object));
  if (!value) kernel::warn("gdi", "%s: the handle table is full", caller);
  return make_handle<H>(value);
}

}  // namespace

Tables& tables() {
  // Built on the first call and never destroyed, so handles stay usable while other statics are
  // torn down at exit. The initializer passes *made to make_stock because calling tables() again
  // from in there would re-enter it.
  static Tables* t = [] {
    auto* made = new Tables;
    make_stock(*made);
    return made;
  }();
  return *t;
}

Bitmap* bitmap_from_handle(HBITMAP bitmap, const char* caller) {
  return lookup(tables().bitmaps, bitmap, caller, "HBITMAP");
}
bool bitmap_pixels(HBITMAP bitmap, BitmapPixels* out) {
  // The lookup comes before the test of `out`, so a dead handle is warned about even when `out` is
  // null. On failure *out is left as it was.
  Bitmap* b = bitmap_from_handle(bitmap, "bitmap_pixels");
  if (!b || !out) return false;
  take_back(*b);
  *out = {b->pixels.get(), b->width, b->height};
  return true;
}

Pen* pen_from_handle(HPEN pen, const char* caller) { return lookup(tables().pens, pen, caller, "HPEN"); }
Brush* brush_from_handle(HBRUSH brush, const char* caller) { return lookup(tables().brushes, brush, caller, "HBRUSH"); }
RegionObject* region_from_handle(HRGN region, const char* caller) {
  return lookup(tables().regions, region, caller, "HRGN");
}

namespace {
// Read when it is used, so a stock font follows the host it is used on.
const LOGFONT& current_logfont(Font& f) {
  // Recomputed from the 96-dpi height each time rather than from the last result, so repeated
  // reads do not compound: 16 at a logical 144 dpi gives 24 however often it is asked. Fonts with
  // height_at_96 zero keep the height they were created with.
  if (f.height_at_96 != 0) f.logfont.lfHeight = static_cast<int16_t>(scale_for_dpi(f.height_at_96));
  return f.logfont;
}
}  // namespace

// Unlike the other lookups this gives null without a warning. The pointer leads into the table's
// own Font, so it is good only until the font is deleted, and a later read of a stock font may
// change the height behind it.
const LOGFONT* font_from_handle(HFONT font) {
  Font* f = tables().fonts.get(handle_value(font));
  return f ? &current_logfont(*f) : nullptr;
}

HFONT create_font_object(const LOGFONT& logfont) {
  auto f = std::make_unique<Font>();
  f->logfont = logfont;
  // The caller's record may fill the whole array, so the last byte is forced to zero before the
  // name is used as a string.
  f->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return add_object<HFONT>(tables().fonts, std::move(f), "CreateFont");
}

// Counts one use of each object in the state. Must be matched by one release_state on the same
// handles, or the counts drift and deletion is refused or allowed wrongly.
void retain_state(const DCState& state, HDC owner) {
  Tables& t = tables();
  if (Bitmap* b = t.bitmaps.get(handle_value(state.bitmap))) {
    ++b->uses;
    // The stock bitmap is shared between DCs, so it is counted but never given an owner.
    if (b->stock == Stock::No) b->owner = owner;
  }
  use(t.pens, state.pen, +1);
  use(t.brushes, state.brush, +1);
  use(t.fonts, state.font, +1);
}

void release_state(const DCState& state) {
  Tables& t = tables();
  if (Bitmap* b = t.bitmaps.get(handle_value(state.bitmap))) {
    // A bitmap held by both a current and a saved state has two uses, so the owner goes only with
    // the last one; from then on another DC may select it.
    if (--b->uses == 0) b->owner = nullptr;
  }
  use(t.pens, state.pen, -1);
  use(t.brushes, state.brush, -1);
  use(t.fonts, state.font, -1);
}

int16_t region_type(const Region& region) {
  // The count alone decides, because a Region keeps touching boxes merged: two 10 x 10 boxes side
  // by side are one 20 x 10 box and give SIMPLEREGION.
  const size_t n = region.count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

LiveCounts live_counts() {
  const Tables& t = tables();
  return {t.dcs.live(),
          t.bitmaps.live() - t.stock_bitmaps,
          t.pens.live() - t.stock_pens,
          t.brushes.live() - t.stock_brushes,
          t.fonts.live() - t.stock_fonts,
          t.regions.live()};
}

void PixelsDeleter::operator()(uint32_t* p) const {
  // `mapped` is the length left after trimming, or zero for a block that came from calloc. The two
  // kinds must be released by their own calls.
  if (mapped) munmap(p, mapped);
  else std::free(p);
}

// Gives zeroed pixels on both paths, since anonymous mappings and calloc memory start as zero. The
// result is null when memory runs out, so callers must test it.
Pixels allocate_pixels(size_t count) {
  constexpr size_t kHuge = size_t{2} << 20;  // x86-64's huge page
  const size_t bytes = count * sizeof(uint32_t);
  if (bytes >= kHuge) {
    // Mapped one huge page larger than needed, then trimmed to start on a huge
    // page's boundary, so the kernel can back every whole huge page of it with
    // one. The rest, past the last whole one, keeps ordinary pages: a huge page
    // there would be mostly unused (368 KiB of a 3840 x 2160 canvas).
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages so that the end of the block is a legal address for munmap. With
    // 4096-byte pages, 1000 x 600 pixels take 2,400,000 bytes and become 2,400,256, or 586 pages.
    const size_t length = (bytes + page - 1) & ~(page - 1);
    void* raw = mmap(nullptr, length + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping is not an error yet: control falls through to calloc below.
    if (raw != MAP_FAILED) {
      const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
      // The next 2 MiB boundary at or after start. For a start of 0x300000 this is 0x400000: 1 MiB
      // is cut off in front and the other 1 MiB behind. A start already on a boundary loses
      // nothing in front and the full 2 MiB behind.
      const uintptr_t aligned = (start + kHuge - 1) & ~uintptr_t{kHuge - 1};
      if (aligned > start) munmap(raw, aligned - start);
      if (start + kHuge > aligned) munmap(reinterpret_cast<void*>(aligned + length), start + kHuge - aligned);
      // Only advice: where huge pages are off, the pages are ordinary ones.
      madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
      // The deleter gets the trimmed length, as the surplus at both ends is already unmapped.
      return Pixels(reinterpret_cast<uint32_t*>(aligned), PixelsDeleter{length});
    }
  }
  return Pixels(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
}

}  // namespace gdi

using namespace gdi;
using kernel::handle_value;
using kernel::HandleKind;
using kernel::make_handle;

// ---- CreateCompatibleBitmap (GDI.51) ------------------------------------------------
HBITMAP CreateCompatibleBitmap(HDC hdc, int16_t width, int16_t height) {
  // The DC is only checked for being alive; every bitmap here has 32-bit pixels whatever DC is
  // named.
  if (!dc_from_handle(hdc, "CreateCompatibleBitmap")) return nullptr;
  // Worked out in 64 bits, because 32767 x 32767 x 4 is past the range of int32_t. The signs need
  // their own test below, as two negative sides would give a positive product. Exactly 1 GiB, such
  // as 16384 x 16384, still passes.
  const int64_t bytes = int64_t{width} * height * int64_t{sizeof(uint32_t)};
  if (width <= 0 || height <= 0 || bytes > kMaxBitmapBytes) {
    kernel::warn("gdi", "CreateCompatibleBitmap: refusing a bitmap of %d x %d", width, height);
    return nullptr;
  }
  auto b = std::make_unique<Bitmap>();
  b->width = width;
  b->height = height;
  // A new bitmap reads back all zero, and large ones get their pages lazily.
  b->pixels = allocate_pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // Both the pixels and the record are needed; if either fails, the unique_ptr frees what was made
  // and no handle is issued.
  if (!b->pixels || !start_record(*b)) {
    kernel::warn("gdi", "CreateCompatibleBitmap: out of memory for %d x %d", width, height);
    return nullptr;
  }
  // It is black all over, and remembered so: clearing it to black again writes nothing.
  b->record.solid = true;
  b->record.solid_color = 0;
  return add_object<HBITMAP>(tables().bitmaps, std::move(b), "CreateCompatibleBitmap");
}

// ---- CreatePen (GDI.61) ----------------------------------------------------------------
HPEN CreatePen(int16_t style, int16_t width, COLORREF color) {
  constexpr int16_t kInsideFrame = 6;
  if (style < PS_SOLID || style > kInsideFrame) {
    kernel::warn("gdi", "CreatePen: unknown style %d", style);
    return nullptr;
  }
  auto p = new_object<Pen>();
  p->style = style == PS_NULL ? PenStyle::Null : PenStyle::Solid;
  // Widths of zero and below become 1.
  p->width = width < 1 ? int16_t{1} : width;
  p->color = color;
  if (style != PS_SOLID && style != PS_NULL && style != kInsideFrame) {
    // Said once per process, since pens are made on every drawing call and would flood the log.
    static bool said = false;
    if (!said) kernel::warn("gdi", "CreatePen: dashed and dotted pens draw solid");
    said = true;
  }
  // Dashed and dotted styles have become Solid by now, so a wide dashed pen can give both
  // warnings.
  if (p->width > 1 && p->style == PenStyle::Solid) {
    static bool said = false;
    if (!said) kernel::warn("gdi", "CreatePen: pens wider than 1 draw 1 pixel wide");
    said = true;
  }
  return add_object<HPEN>(tables().pens, std::move(p), "CreatePen");
}

// ---- CreateSolidBrush (GDI.66) -----------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = new_object<Brush>();
  b->color = color;
  return add_object<HBRUSH>(tables().brushes, std::move(b), "CreateSolidBrush");
}

// ---- GetStockObject (GDI.87) ---------------------------------------------------------------
HGDIOBJ GetStockObject(int16_t index) {
  // Slots that make_stock did not fill stay null from the array's initializer, so an index in
  // range can still give null.
  if (index < 0 || index >= Tables::kStockCount) return nullptr;
  return tables().stock[index];
}

// ---- SelectObject (GDI.45) ------------------------------------------------------------------
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DC* dc = dc_lookup(hdc, "SelectObject");
  if (!dc) return nullptr;
  Tables& t = tables();
  const uint32_t value = handle_value(object);
  // Swaps `slot` to the new object, moving one use from the old to the new.
  auto swap_in = [&](auto& slot, auto& table) -> HGDIOBJ {
    using H = std::remove_reference_t<decltype(slot)>;
    H previous = slot;
    // The slot takes the handle whether or not use() finds the object, so the cases below check
    // that it is alive before calling this.
    use(table, object, +1);
    use(table, previous, -1);
    slot = make_handle<H>(value);
    return previous;
  };
  switch (kernel::handle_kind(value)) {
    case HandleKind::Bitmap: {
      Bitmap* b = t.bitmaps.get(value);
      if (!b) break;
      if (dc->kind != DCKind::Memory) {
        kernel::warn("gdi", "SelectObject: a bitmap goes into memory DCs only");
        return nullptr;
      }
      // Reselecting into the same DC is allowed, and so is a bitmap whose only use is a saved
      // state of that DC, because the owner is still hdc.
      if (b->stock == Stock::No && b->uses > 0 && b->owner != hdc) {
        kernel::warn("gdi", "SelectObject: bitmap %#x is selected into another DC", value);
        return nullptr;
      }
      HBITMAP previous = dc->bitmap;
      // The new use is added before the old one is dropped. When the same bitmap is selected again
      // its count goes 1, 2, 1 and never reaches zero, so it keeps its owner.
      ++b->uses;
      if (b->stock == Stock::No) b->owner = hdc;
      if (Bitmap* old = t.bitmaps.get(handle_value(previous)); old && --old->uses == 0) old->owner = nullptr;
      dc->bitmap = make_handle<HBITMAP>(value);
      // Must follow the change of dc->bitmap, which it reads to find the new drawing target and
      // clip.
      retarget(*dc);
      return previous;
    }
    case HandleKind::Pen:
      if (t.pens.get(value)) return swap_in(dc->pen, t.pens);
      break;
    case HandleKind::Brush:
      if (t.brushes.get(value)) return swap_in(dc->brush, t.brushes);
      break;
    case HandleKind::Font:
      if (t.fonts.get(value)) return swap_in(dc->font, t.fonts);
      break;
    case HandleKind::Region:
      // Selecting a region sets the clip; the result is the clip's type, as on the original.
      if (t.regions.get(value))
        return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
      break;
    default: break;
  }
  kernel::warn("gdi", "SelectObject: dead or wrong-kind object %#x", value);
  return nullptr;
}

// ---- DeleteObject (GDI.69) --------------------------------------------------------------------
BOOL DeleteObject(HGDIOBJ object) {
  Tables& t = tables();
  const uint32_t value = handle_value(object);
  auto remove = [&](auto& table, const char* what) -> BOOL {
    auto* o = table.get(value);
    // may_delete has already warned when it refuses, so this returns at once and does not reach
    // the dead-handle warning at the end.
    if (!o || !may_delete(*o, what, value)) return FALSE;
    table.remove(value);
    return TRUE;
  };
  switch (kernel::handle_kind(value)) {
    case HandleKind::Bitmap:
      if (t.bitmaps.get(value)) return remove(t.bitmaps, "bitmap");
      break;
    case HandleKind::Pen:
      if (Pen* p = t.pens.get(value)) {
        if (!may_delete(*p, "pen", value)) return FALSE;
        // remove() hands back ownership, and the object goes to the spare list instead of being
        // freed. Its handle is dead from here on.
        recycle(t.pens.remove(value));
        return TRUE;
      }
      break;
    case HandleKind::Brush:
      if (Brush* b = t.brushes.get(value)) {
        if (!may_delete(*b, "brush", value)) return FALSE;
        recycle(t.brushes.remove(value));
        return TRUE;
      }
      break;
    case HandleKind::Font:
      if (t.fonts.get(value)) return remove(t.fonts, "font");
      break;
    case HandleKind::Region:
      // No may_delete here: retain_state counts no uses of regions, so there is nothing to wait
      // for.
      if (t.regions.remove(value)) return TRUE;
      break;
    default: break;
  }
  kernel::warn("gdi", "DeleteObject: dead or wrong-kind object %#x", value);
  return FALSE;
}

// ---- GetObject (GDI.82) -------------------------------------------------------------------------
// Bitmaps give a BITMAP and fonts a LOGFONT; pens and brushes have no record in our API.
int16_t GetObject(HGDIOBJ object, int16_t cbBuffer, void* buffer) {
  Tables& t = tables();
  const uint32_t value = handle_value(object);
  auto copy_out = [&](const auto& record) -> int16_t {
    constexpr auto size = static_cast<int16_t>(sizeof(record));
    // A null buffer asks for the size needed, whatever cbBuffer says. Otherwise a short buffer
    // gets the first cbBuffer bytes of the record, and the result is the number copied.
    if (!buffer) return size;
    if (cbBuffer <= 0) return 0;
    int16_t n = cbBuffer < size ? cbBuffer : size;
    std::memcpy(buffer, &record, static_cast<size_t>(n));
    return n;
  };
  if (Bitmap* b = t.bitmaps.get(value)) {
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = static_cast<int16_t>(b->width);
    bm.bmHeight = static_cast<int16_t>(b->height);
    // A 32-bit row of a 16-bit platform: a width up to 32767 times 4 does not fit, so it saturates.
    int32_t row_bytes = b->width * 4;
    // A width of 8191 gives 32764 and fits; 8192 would give 32768 and is reported as 32767. Row
    // sizes for wide bitmaps must come from bmWidth instead.
    bm.bmWidthBytes = static_cast<int16_t>(row_bytes > 0x7FFF ? 0x7FFF : row_bytes);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 32;
    bm.bmBits = nullptr;
    return copy_out(bm);
  }
  // Goes through current_logfont, so a stock font reports its height at the present logical
  // resolution.
  if (Font* f = t.fonts.get(value)) return copy_out(current_logfont(*f));
  if (t.pens.get(value) || t.brushes.get(value)) {
    kernel::warn("gdi", "GetObject: pens and brushes are not described");
    return 0;
  }
  kernel::warn("gdi", "GetObject: dead or wrong-kind object %#x", value);
  return 0;
}
