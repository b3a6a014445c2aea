// Painting: update regions, ShowWindow (USER.42), UpdateWindow (USER.124),
// InvalidateRect (USER.125), ValidateRect (USER.127), GetUpdateRect (USER.190),
// BeginPaint (USER.39), EndPaint (USER.40), GetDC (USER.66), GetWindowDC (USER.67),
// ReleaseDC (USER.68).
//
// An update region is a true region in client coordinates. A DC that USER hands
// out is clipped to what of the window shows: its parents' client areas, not its
// visible children (every window behaves as WS_CLIPCHILDREN), not the top-level
// windows above it that share its pixels; a paint DC also to the update region.
// Pixels outside that never change.
#include <algorithm>
#include <vector>

#include "gdi/surface_dc.h"
#include "kernel/trace.h"
#include "user_private.h"

// The caret belongs to the dialog manager's files; a program without one links without them.
#pragma weak HideCaret
#pragma weak ShowCaret

namespace user {

namespace {

// Collects damage per window and turns it into painted pixels on the host. Invalidation adds boxes
// to a window's update region or marks its frame dirty; window_to_paint and update_tree find
// windows with such damage, and BeginPaint moves the region into a clipped DC. Each DC handed out
// is remembered in records(); EndPaint or ReleaseDC later takes it out, deletes it and presents
// the area it could touch. Messages sent on the way can destroy windows, so a handle is looked up
// again after a send before its Window is used.
struct DcRecord {
  HDC hdc = nullptr;
  // A handle, not a pointer: the window may be destroyed while the DC is out, and then nothing is
  // presented.
  HWND hwnd = nullptr;
  gdi::Region region;  // screen coordinates: what the DC may touch, presented at the end
  bool paint = false;  // BeginPaint's, else GetDC's
};

std::vector<DcRecord>& records() {
  static std::vector<DcRecord> r;
  return r;
}

// Boxes that do not meet give the zero box, not an inverted one: spans 0..10 and 20..30 would
// otherwise yield left 20, right 10.
gdi::Box intersect(const gdi::Box& a, const gdi::Box& b) {
  gdi::Box r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}

gdi::Box offset(const gdi::Box& b, int dx, int dy) { return {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}; }

bool has_frame(const Window& w) { return w.insets.left > 0 || w.insets.top > 0; }

// Climbs to the top-level window, whose host surface the whole tree draws on. Without a host
// window the result has no pixels, which visible_region treats as nothing to show.
host::Surface surface_of(const Window& w) {
  const Window* top = &w;
  while (const Window* p = parent_of(*top)) top = p;
  return top->host_window ? current_host().surface(top->host_window) : host::Surface{};
}

RECT to_rect(const gdi::Box& b) {
  if (b.empty()) return {0, 0, 0, 0};
  return {static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), static_cast<int16_t>(b.right),
          static_cast<int16_t>(b.bottom)};
}

// Invalidates the part of `area` (screen) that `w` and its visible children show.
void invalidate_screen(Window& w, const gdi::Box& area, HWND skip, Erase erase = Erase::Yes) {
  if (!(w.style & WS_VISIBLE) || w.handle == skip || w.destroying) return;
  gdi::Box outer = intersect(area, outer_screen(w));
  if (outer.empty()) return;
  gdi::Box client = client_screen(w);
  gdi::Box inside = intersect(outer, client);
  // Update regions are kept in client coordinates: with the client area at screen (100, 60), the
  // box 110,70,150,90 is stored as 10,10,50,30.
  if (!inside.empty()) invalidate(w, offset(inside, -client.left, -client.top), erase);
  // The damage reaches past the client area on some side, so part of the frame needs drawing too.
  if (has_frame(w) && (outer.left < client.left || outer.top < client.top || outer.right > client.right ||
                       outer.bottom > client.bottom))
    w.frame_dirty = true;
  std::vector<HWND> children = w.children;
  // Children get `inside`, not `area`, so damage never reaches the part of a child that its
  // parent's client area cuts off.
  for (HWND c : children)
    if (Window* cw = window(c)) invalidate_screen(*cw, inside, skip, erase);
}

void invalidate_all(Window& w) {
  invalidate(w, client_box(w), Erase::Yes);
  w.frame_dirty = has_frame(w);
  for (HWND c : w.children)
    if (Window* cw = window(c); cw && (cw->style & WS_VISIBLE)) invalidate_all(*cw);
}

// Depth first, a window before its children, so a parent paints before what lies on it. With a
// filter, other windows are passed over but their children are still searched.
Window* find_paint(Window& w, HWND filter) {
  if (!(w.style & WS_VISIBLE) || w.destroying) return nullptr;
  if (needs_paint(w) && (!filter || filter == w.handle)) return &w;
  for (HWND c : w.children)
    if (Window* cw = window(c))
      if (Window* found = find_paint(*cw, filter)) return found;
  return nullptr;
}

void update_tree(HWND hwnd) {
  Window* w = window(hwnd);
  if (!w || !is_visible(*w) || w->destroying) return;
  if (needs_paint(*w)) send(hwnd, WM_PAINT, 0, 0);
  // The WM_PAINT handler may have destroyed the window, or created and destroyed children; hence
  // the fresh lookup here and the copied child list below.
  if (!(w = window(hwnd))) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) update_tree(c);
}

HDC hand_out(Window& w, Area area, gdi::Region clip, bool paint) {
  // `clip` stays in screen coordinates. open_dc reads it first; only then does it move into the
  // record for the later present.
  HDC hdc = open_dc(w, area, clip);
  if (hdc) records().push_back({hdc, w.handle, std::move(clip), paint});
  return hdc;
}

}  // namespace

gdi::Region visible_region(const Window& w, Area area) {
  if (!is_visible(w) || w.desktop) return {};
  gdi::Box box = area == Area::Client ? client_screen(w) : outer_screen(w);
  // Every ancestor cuts the box, not just the parent: a grandchild may stick out of its
  // grandparent while lying within its parent.
  for (const Window* p = parent_of(w); p; p = parent_of(*p)) box = intersect(box, client_screen(*p));
  gdi::Region r(box);
  if (r.empty()) return r;
  for (HWND c : w.children)
    if (Window* cw = window(c); cw && (cw->style & WS_VISIBLE)) r.subtract(outer_screen(*cw));
  const Window* top = &w;
  while (const Window* p = parent_of(*top)) top = p;
  host::Surface mine = surface_of(*top);
  if (!mine.pixels) return {};
  for (HWND t : state().top_levels) {
    // The list runs from front to back, so the windows before this one's top-level window are
    // those that can cover it.
    if (t == top->handle) break;
    Window* o = window(t);
    if (!o || !(o->style & WS_VISIBLE) || !o->host_window) continue;
    if (current_host().surface(o->host_window).pixels == mine.pixels) r.subtract(outer_screen(*o));
  }
  // Pixels exist only within the surface: with origin (100, 50) and size 640 by 480, that is
  // 100,50 to 740,530 on the screen.
  r.intersect(gdi::Box{mine.origin_x, mine.origin_y, mine.origin_x + mine.width, mine.origin_y + mine.height});
  return r;
}

void invalidate(Window& w, const gdi::Box& client_area, Erase erase) {
  gdi::Box b = intersect(client_area, client_box(w));
  if (b.empty()) return;
  w.update.add(b);
  // The flag is only ever set here: a later invalidation without erase does not cancel an erase
  // already asked for.
  if (erase == Erase::Yes) w.erase = true;
}

void expose_under(const Window& w, const gdi::Box& screen_area) {
  if (Window* p = parent_of(w)) {
    // Going through the parent also reaches the siblings under the area; the window itself is
    // skipped.
    invalidate_screen(*p, screen_area, w.handle);
    return;
  }
  // The host puts back what a save-under window covered.
  if (w.cls && (w.cls->wc.style & CS_SAVEBITS)) return;
  host::Surface mine = surface_of(w);
  if (!mine.pixels) return;
  std::vector<HWND> list = state().top_levels;
  auto it = std::find(list.begin(), list.end(), w.handle);
  if (it == list.end()) return;
  // Starts after the window itself: only those further back can come into view, and only if they
  // draw on the same pixels.
  for (++it; it != list.end(); ++it) {
    Window* o = window(*it);
    if (!o || !o->host_window || current_host().surface(o->host_window).pixels != mine.pixels) continue;
    invalidate_screen(*o, screen_area, w.handle);
  }
}

void host_exposed(host::WindowId id, const gdi::Box& screen_area) {
  // Windows exposed by the host repaint without asking for an erase; a request already waiting
  // stays.
  std::vector<HWND> list = state().top_levels;
  for (HWND t : list)
    if (Window* w = window(t); w && w->host_window == id) invalidate_screen(*w, screen_area, nullptr, Erase::No);
}

bool needs_paint(const Window& w) { return w.frame_dirty || !w.update.empty(); }

Window* window_to_paint(HWND filter) {
  for (HWND t : state().top_levels)
    if (Window* w = window(t))
      if (Window* found = find_paint(*w, filter)) return found;
  return nullptr;
}

HDC open_dc(Window& w, Area area, const gdi::Region& clip) {
  host::Surface surface = surface_of(w);
  gdi::Box origin = area == Area::Client ? client_screen(w) : outer_screen(w);
  gdi::Region c = clip;
  // From screen to surface coordinates, the DC origin below likewise: a client area at (120, 80)
  // on a surface with origin (100, 50) starts at (20, 30).
  c.offset(-surface.origin_x, -surface.origin_y);
  HDC hdc = gdi::CreateSurfaceDC(surface, origin.left - surface.origin_x, origin.top - surface.origin_y, c);
  if (!hdc) kernel::warn("user", "no device context left");
  return hdc;
}

HDC dc_from_word(WORD word) {
  // Messages carry just the low word of a DC handle, so it is matched against the DCs now handed
  // out; a closed one is not found.
  for (const DcRecord& r : records())
    if (LOWORD(kernel::handle_value(r.hdc)) == word) return r.hdc;
  return nullptr;
}

void close_all_dcs() {
  // Nothing is presented here, unlike in EndPaint and ReleaseDC.
  for (DcRecord& r : records()) gdi::DeleteSurfaceDC(r.hdc);
  records().clear();
}

void present(Window& w, const gdi::Region& screen_region) {
  Window* top = top_level_of(w);
  if (!top->host_window || screen_region.empty()) return;
  // Kept from one present to the next: a repaint allocates nothing.
  static std::vector<gdi::Box> boxes;
  static std::vector<host::Rect> rects;
  screen_region.boxes(boxes);
  rects.clear();
  // The host takes position and size, not edges: the box 10,20,110,70 becomes 10,20 with size 100
  // by 50.
  for (const gdi::Box& b : boxes) rects.push_back({b.left, b.top, b.right - b.left, b.bottom - b.top});
  current_host().present(top->host_window, rects.data(), static_cast<int>(rects.size()));
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL show_window(Window& target, int16_t command) {
  HWND hwnd = target.handle;
  Window* w = &target;
  bool was = w->style & WS_VISIBLE;
  bool show = command != SW_HIDE;
  bool activates = show && is_top_level(*w) && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                   command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
  // No change in visibility: no WM_SHOWWINDOW and no repaint, at most an activation.
  if (show == was) {
    if (activates && state().active != hwnd) activate(hwnd, kWaActive);
    return was;
  }
  send(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (!(w = window(hwnd)) || w->destroying) return was;
  if (show) {
    w->style |= WS_VISIBLE;
    if (w->host_window) current_host().show_window(w->host_window, true);
    // Whatever it showed before is gone: the window and its visible children paint anew, erased.
    invalidate_all(*w);
    if (activates) activate(hwnd, kWaActive);
    // Activation may have destroyed the window.
    if (window(hwnd)) synthesize_mouse_move(hwnd);
  } else {
    // Taken before the style bit is cleared, since is_visible depends on it; a window under a
    // hidden parent uncovers nothing.
    bool was_showing = is_visible(*w);
    gdi::Box area = outer_screen(*w);
    w->style &= ~WS_VISIBLE;
    if (w->host_window) current_host().show_window(w->host_window, false);
    if (was_showing) expose_under(*w, area);
    release_window(*w);
  }
  return was;
}

}  // namespace user

using namespace user;

MORVELANT_API BOOL ShowWindow(HWND hwnd, int16_t command) {
  Window* w = window_checked(hwnd, "ShowWindow");
  if (!w || w->desktop) return FALSE;
  return show_window(*w, command);
}

MORVELANT_API void UpdateWindow(HWND hwnd) {
  if (!window_checked(hwnd, "UpdateWindow")) return;
  update_tree(hwnd);
}

// A null window invalidates every window.
MORVELANT_API void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
  if (!hwnd) {
    for (HWND t : top_levels())
      if (Window* w = window(t)) invalidate_all(*w);
    return;
  }
  Window* w = window_checked(hwnd, "InvalidateRect");
  if (!w) return;
  // Without a rectangle the whole client area is meant. A given one may reach outside; invalidate
  // cuts it.
  gdi::Box b = rect ? gdi::Box{rect->left, rect->top, rect->right, rect->bottom} : client_box(*w);
  invalidate(*w, b, erase ? Erase::Yes : Erase::No);
}

MORVELANT_API void ValidateRect(HWND hwnd, LPCRECT rect) {
  Window* w = window_checked(hwnd, "ValidateRect");
  if (!w) return;
  if (rect) w->update.subtract(gdi::Box{rect->left, rect->top, rect->right, rect->bottom});
  else w->update.clear();
  // With nothing left to paint, a pending erase lapses. A dirty frame is not affected and still
  // brings a WM_PAINT.
  if (w->update.empty()) w->erase = false;
}

MORVELANT_API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Window* w = window_checked(hwnd, "GetUpdateRect");
  if (!w) {
    if (rect) SetRectEmpty(rect);
    return FALSE;
  }
  // Works on a copy: the update region itself stays for BeginPaint.
  gdi::Region r = w->update;
  r.intersect(client_box(*w));
  if (rect) *rect = to_rect(r.bounds());
  if (r.empty()) return FALSE;
  if (erase && w->erase) {
    // Cleared before the message goes out, so the BeginPaint that follows does not erase the same
    // area again.
    w->erase = false;
    gdi::Region clip = r;
    gdi::Box c = client_screen(*w);
    clip.offset(c.left, c.top);
    clip.intersect(visible_region(*w, Area::Client));
    if (HDC hdc = hand_out(*w, Area::Client, clip, false)) {
      send(hwnd, WM_ERASEBKGND, LOWORD(kernel::handle_value(hdc)), 0);
      ReleaseDC(hwnd, hdc);
    }
  }
  return TRUE;
}

// ---- BeginPaint (USER.39) ---------------------------------------------------------------------
// The frame first (WM_NCPAINT), then the region is taken and emptied, then the
// erase: invalidations during WM_ERASEBKGND or the paint start the next region.
MORVELANT_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = window_checked(hwnd, "BeginPaint");
  if (!w || !paint) return nullptr;
  if (HideCaret) HideCaret(hwnd);
  if (w->frame_dirty) {
    // Cleared before the send, so a frame invalidated during WM_NCPAINT stays marked for the next
    // paint.
    w->frame_dirty = false;
    send(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = window(hwnd))) return nullptr;
  }
  gdi::Region region = w->update;
  region.intersect(client_box(*w));
  bool erase = w->erase;
  w->update.clear();
  w->erase = false;

  gdi::Region clip = region;
  gdi::Box c = client_screen(*w);
  // rcPaint below comes from the client-coordinate `region`, while the clip moves to the screen
  // and loses its covered parts; rcPaint can thus be larger than what the DC may touch.
  clip.offset(c.left, c.top);
  clip.intersect(visible_region(*w, Area::Client));
  HDC hdc = hand_out(*w, Area::Client, clip, true);

  *paint = PAINTSTRUCT{};
  paint->hdc = hdc;
  paint->rcPaint = to_rect(region.bounds());
  // fErase tells the caller to erase the background itself: TRUE when the window procedure
  // returned 0 for WM_ERASEBKGND.
  if (erase && hdc) paint->fErase = send(hwnd, WM_ERASEBKGND, LOWORD(kernel::handle_value(hdc)), 0) ? FALSE : TRUE;
  return hdc;
}

// ---- EndPaint (USER.40) -------------------------------------------------------------------------
MORVELANT_API void EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return;
  auto& list = records();
  auto it = std::find_if(list.begin(), list.end(), [&](const DcRecord& r) { return r.paint && r.hdc == paint->hdc; });
  if (it == list.end()) {
    if (paint->hdc) kernel::warn("user", "EndPaint: %p is no paint DC", static_cast<void*>(paint->hdc));
    // BeginPaint hides the caret before it can fail to get a DC, so it is shown again here too.
    // The symbol is weak and null when not linked.
    if (ShowCaret && window(hwnd)) ShowCaret(hwnd);
    return;
  }
  DcRecord record = std::move(*it);
  list.erase(it);
  gdi::DeleteSurfaceDC(record.hdc);
  // The window comes from the record, not from the caller's `hwnd`.
  if (Window* w = window(record.hwnd)) present(*w, record.region);
  if (ShowCaret && window(hwnd)) ShowCaret(hwnd);
}

// ---- GetDC (USER.66), GetWindowDC (USER.67), ReleaseDC (USER.68) ---------------------------------
MORVELANT_API HDC GetDC(HWND hwnd) {
  // Null means the desktop, for which visible_region returns an empty region.
  Window* w = hwnd ? window_checked(hwnd, "GetDC") : desktop_window();
  if (!w) return nullptr;
  return hand_out(*w, Area::Client, visible_region(*w, Area::Client), false);
}

MORVELANT_API HDC GetWindowDC(HWND hwnd) {
  Window* w = hwnd ? window_checked(hwnd, "GetWindowDC") : desktop_window();
  if (!w) return nullptr;
  return hand_out(*w, Area::Window, visible_region(*w, Area::Window), false);
}

// Presents the bounds of what the DC could touch: one rectangle, cheap.
MORVELANT_API int16_t ReleaseDC(HWND, HDC hdc) {
  auto& list = records();
  // A paint DC is refused here; it has to go back through EndPaint.
  auto it = std::find_if(list.begin(), list.end(), [&](const DcRecord& r) { return !r.paint && r.hdc == hdc; });
  if (it == list.end()) {
    kernel::warn("user", "ReleaseDC: %p is no DC from GetDC", static_cast<void*>(hdc));
    return 0;
  }
  DcRecord record = std::move(*it);
  list.erase(it);
  gdi::DeleteSurfaceDC(record.hdc);
  if (Window* w = window(record.hwnd); w && !record.region.empty()) present(*w, gdi::Region(record.region.bounds()));
  return 1;
}
