// Windows: CreateWindow (USER.41), DestroyWindow (USER.53), geometry, window
// words and text.
//
// Every top-level window has a host window; child windows draw into their
// top-level window's surface. A handle stays valid until the end of its
// WM_NCDESTROY; after that it is void, and so is every copy of it.
#include <algorithm>
#include <cstring>

#include "kernel/trace.h"
#include "user_private.h"

namespace user {

namespace {

// The right and bottom edges lie outside the box, so two boxes that share an edge never both claim
// a point, and an empty box contains none. A box from 0 to 10 holds 9 but not 10.
bool contains(const gdi::Box& b, int x, int y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

// The list is chosen by the live parent, so this must run while the parent can still be looked up.
// A handle that is not in the chosen list leaves it unchanged.
void unlink(Window& w) {
  std::vector<HWND>& list = parent_of(w) ? parent_of(w)->children : state().top_levels;
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

// `full`: the window was created, so it gets WM_DESTROY; a failed WM_NCCREATE gets only WM_NCDESTROY.
void destroy(HWND hwnd, bool full) {
  Window* w = window(hwnd);
  // The flag is set before anything below can run a window procedure, so a nested call for the
  // same window returns here. CreateWindow also reads it and refuses new children for a window on
  // its way out.
  if (!w || w->destroying) return;
  w->destroying = true;

  // Owned windows go first, then the window hides and lets go of focus and capture.
  std::vector<HWND> owned;
  // The owned windows are gathered first because each destroy call edits top_levels, which would
  // break a loop still walking it.
  for (HWND t : state().top_levels)
    if (Window* o = window(t); o && o->owner == hwnd) owned.push_back(t);
  for (HWND t : owned) destroy(t, true);

  // From here on the window is looked up again by handle after steps that can run window
  // procedures, instead of relying on a pointer taken before them.
  if ((w = window(hwnd)) && (w->style & WS_VISIBLE)) {
    // Visibility and area are read before WS_VISIBLE is cleared, since is_visible is false
    // afterwards. A window inside a hidden ancestor covered nothing on screen, so nothing is
    // exposed for it.
    bool was_visible = is_visible(*w);
    gdi::Box area = outer_screen(*w);
    w->style &= ~WS_VISIBLE;
    if (w->host_window) current_host().show_window(w->host_window, false);
    if (was_visible) expose_under(*w, area);
  }
  if ((w = window(hwnd))) release_window(*w);

  // WM_DESTROY reaches the window before its children, WM_NCDESTROY after them.
  if (full) send(hwnd, WM_DESTROY, 0, 0);
  if ((w = window(hwnd))) {
    // Works on a copy, because each child removes itself from w->children through unlink.
    std::vector<HWND> children = w->children;
    for (HWND c : children) destroy(c, true);
  }
  send(hwnd, WM_NCDESTROY, 0, 0);

  if (!(w = window(hwnd))) return;
  // Timers and queued messages are dropped after the last message has been sent, so those the
  // window procedure added while handling WM_DESTROY or WM_NCDESTROY go too.
  kill_window_timers(hwnd);
  purge_window_messages(hwnd);
  unlink(*w);
  if (w->host_window) current_host().destroy_window(w->host_window);
  if (w->cls && w->cls->windows > 0) --w->cls->windows;
  slot_remove(hwnd);
  // The table entry goes last: the steps above still need the object, and w must not be used after
  // this.
  state().windows.remove(kernel::handle_value(hwnd));
}

// Keeps the low 16 bits of each coordinate, as POINT holds no more. A sum of 40000 wraps to
// -25536.
POINT to_point(int x, int y) { return {static_cast<int16_t>(x), static_cast<int16_t>(y)}; }

}  // namespace

Window* window(HWND hwnd) { return state().windows.get(kernel::handle_value(hwnd)); }

Window* window_checked(HWND hwnd, const char* caller) {
  Window* w = window(hwnd);
  if (!w) kernel::warn("user", "%s: %p is not a window", caller, static_cast<void*>(hwnd));
  return w;
}

// The desktop window is made on first use and again if its handle is no longer live. It has no
// class, is not listed in top_levels, and its rect stays empty because outer_screen asks the host
// for the screen size.
Window* desktop_window() {
  State& s = state();
  if (Window* d = window(s.desktop)) return d;
  auto object = std::make_unique<Window>();
  object->desktop = true;
  object->proc = DefWindowProc;
  object->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  uint32_t value = s.windows.add(std::move(object));
  if (!value) kernel::fatal("user", "no handle left for the desktop window");
  s.desktop = kernel::make_handle<HWND>(value);
  // The handle is known only once the table has taken the object, so the field is filled in
  // through a fresh lookup.
  Window* d = window(s.desktop);
  d->handle = s.desktop;
  slot_add(s.desktop);
  return d;
}

// Null means either that there is no parent or that the parent's handle is no longer live. Owners
// are not followed, so an owned window counts as a root.
Window* parent_of(const Window& w) { return w.parent ? window(w.parent) : nullptr; }

// Climbs until parent_of gives null. For a child created directly on the desktop that is the
// desktop window itself, so the result need not satisfy is_top_level.
Window* top_level_of(Window& w) {
  Window* p = &w;
  while (Window* q = parent_of(*p)) p = q;
  return p;
}

bool is_top_level(const Window& w) { return !(w.style & WS_CHILD) && !w.desktop; }

// The walk follows parents, not owners: hiding an owner does not by itself make its owned windows
// invisible here.
bool is_visible(const Window& w) {
  for (const Window* p = &w; p; p = parent_of(*p))
    if (!(p->style & WS_VISIBLE)) return false;
  return true;
}

bool is_enabled(const Window& w) { return !(w.style & WS_DISABLED); }

// The walk starts at `h` itself, so a window is within itself. A handle that is not live gives
// false, which lets callers pass the stored focus or capture unchecked.
bool is_within(HWND h, HWND ancestor) {
  if (!ancestor) return false;
  for (Window* p = window(h); p; p = parent_of(*p))
    if (p->handle == ancestor) return true;
  return false;
}

// Works together with client_screen: each asks the other one level up until a window without a
// parent is reached. A child at (10, 10, 60, 40) in a window at (100, 100) with insets 4 and 24 is
// offset by the client corner (104, 124) and lands at (114, 134, 164, 164).
gdi::Box outer_screen(const Window& w) {
  if (w.desktop) {
    host::Rect r = current_host().screen();
    // A 16-bit desktop ends at 32766: a window one pixel larger each way must still fit.
    constexpr int kMaxSide = 32766;
    if (r.w > kMaxSide || r.h > kMaxSide) {
      // The notice is given once per run, but the sides are cut on each call.
      static bool told = false;
      if (!told) {
        told = true;
        kernel::notice("user", "the screen (%d x %d) is larger than a 16-bit desktop can hold; using %d x %d of it",
                       r.w, r.h, std::min(r.w, kMaxSide), std::min(r.h, kMaxSide));
      }
      r.w = std::min(r.w, kMaxSide);
      r.h = std::min(r.h, kMaxSide);
    }
    return {r.x, r.y, r.x + r.w, r.y + r.h};
  }
  gdi::Box b = w.rect;
  if (const Window* p = parent_of(w)) {
    gdi::Box c = client_screen(*p);
    b = {b.left + c.left, b.top + c.top, b.right + c.left, b.bottom + c.top};
  }
  return b;
}

gdi::Box client_screen(const Window& w) {
  gdi::Box o = outer_screen(w);
  gdi::Box c{o.left + w.insets.left, o.top + w.insets.top, o.right - w.insets.right, o.bottom - w.insets.bottom};
  // A window smaller than its frame gets an empty client area instead of a negative one. With a
  // width of 5 and borders of 4, right would fall 3 pixels left of left, so it is raised to left.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

gdi::Box client_box(const Window& w) {
  gdi::Box c = client_screen(w);
  return {0, 0, c.right - c.left, c.bottom - c.top};
}

// One frame kind wins, in the order dialog, thick, thin, and the caption height is added to the
// top alone. At 96 dpi plain WS_CAPTION gives a width of 1 and a top of 21; adding DS_MODALFRAME
// on a top-level window gives 4 and 24.
gdi::Box frame_insets(DWORD style, bool child) {
  int width = 0;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so WS_DLGFRAME means a dialog frame only
  // without WS_BORDER. DS_MODALFRAME is ignored for children because the low style bits there
  // belong to the control's class, where the same bit has other meanings.
  bool dialog_frame = (!child && (style & DS_MODALFRAME)) || ((style & WS_DLGFRAME) && !(style & WS_BORDER));
  if (dialog_frame) width = kDlgFrame;
  else if (style & WS_THICKFRAME) width = kThickFrame;
  else if (style & WS_BORDER) width = kBorder;
  int top = width + ((style & WS_CAPTION) == WS_CAPTION ? caption_height() : 0);
  return {width, top, width, width};
}

host::WindowDesc host_desc(const Window& w) {
  host::WindowDesc d;
  gdi::Box o = outer_screen(w), c = client_screen(w);
  d.outer = {o.left, o.top, o.right - o.left, o.bottom - o.top};
  d.client = {c.left, c.top, c.right - c.left, c.bottom - c.top};
  bool caption = (w.style & WS_CAPTION) == WS_CAPTION;
  // Both caption bits must be set to count as a caption, so a WS_POPUP window with just WS_BORDER
  // is still a Popup to the host.
  d.kind = (w.style & WS_POPUP) && !caption ? host::WindowKind::Popup : host::WindowKind::Framed;
  d.title = w.text;
  d.save_under = w.cls && (w.cls->wc.style & CS_SAVEBITS);
  return d;
}

const std::vector<HWND>& top_levels() { return state().top_levels; }

void raise(Window& w) {
  auto& list = state().top_levels;
  auto it = std::find(list.begin(), list.end(), w.handle);
  // Children are not in this list and so are left alone, as is a window that is already topmost.
  if (it == list.end() || it == list.begin()) return;
  // Whatever lay above it and shared its pixels covered part of it.
  bool covered = false;
  gdi::Box mine = outer_screen(w);
  // Equal pixel pointers mean two windows draw into the same memory, where the upper one has
  // overwritten part of the lower. Windows with separate surfaces need no repaint from USER when
  // the order changes.
  uint32_t* pixels = w.host_window ? current_host().surface(w.host_window).pixels : nullptr;
  for (auto above = list.begin(); above != it; ++above)
    if (Window* a = window(*above);
        a && is_visible(*a) && a->host_window && pixels && current_host().surface(a->host_window).pixels == pixels) {
      gdi::Box b = outer_screen(*a);
      // The comparisons are strict, so boxes that merely touch along an edge do not count as
      // covering.
      if (b.left < mine.right && mine.left < b.right && b.top < mine.bottom && mine.top < b.bottom) covered = true;
    }
  // The reordering waits until the loop is done, because the loop needs the old order and erase
  // makes `it` invalid.
  list.erase(it);
  list.insert(list.begin(), w.handle);
  if (covered && is_visible(w)) {
    invalidate(w, client_box(w), Erase::Yes);
    w.frame_dirty = w.insets.top > 0 || w.insets.left > 0;
  }
}

// Calls the procedure directly, without the queue. A window that is gone yields 0, which
// CreateWindow reads as a refusal of WM_NCCREATE.
LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = window(hwnd);
  if (!w || !w->proc) return 0;
  // Nothing is read from w after the call, since the procedure may destroy the window.
  WNDPROCPTR proc = w->proc;
  return proc(hwnd, message, wParam, lParam);
}

}  // namespace user

using namespace user;

// ---- CreateWindow (USER.41) -------------------------------------------------------------
MORVELANT_API HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int16_t x, int16_t y, int16_t width,
                                int16_t height, HWND parent, HMENU menu, HINSTANCE hInstance, void* param) {
  WindowClass* cls = find_class(className);
  if (!cls) {
    // An integer class name is an atom in pointer form and must not be printed as a string.
    if (className && !IS_INTRESOURCE(className))
      kernel::warn("user", "CreateWindow: no window class \"%s\"", className);
    else kernel::warn("user", "CreateWindow: no window class");
    return nullptr;
  }
  bool child = style & WS_CHILD;
  Window* parent_window = nullptr;
  if (child) {
    parent_window = window_checked(parent, "CreateWindow");
    // A parent already being destroyed is refused: destroy walks a copy of its child list, so a
    // child added after that copy would be missed.
    if (!parent_window || parent_window->destroying) return nullptr;
  } else if (parent && !window_checked(parent, "CreateWindow")) {
    return nullptr;
  }

  host::Rect screen = current_host().screen();
  int left = x, top = y, w = width, h = height;
  // CW_USEDEFAULT in x also replaces y, and in width also replaces height; in y or height alone it
  // has no such effect. On a 1280 x 800 screen a top-level window gets (160, 100) and 960 x 600, a
  // child gets zeros.
  if (x == CW_USEDEFAULT) {
    left = child ? 0 : screen.w / 8;
    top = child ? 0 : screen.h / 8;
  }
  if (width == CW_USEDEFAULT) {
    w = child ? 0 : screen.w * 3 / 4;
    h = child ? 0 : screen.h * 3 / 4;
  }
  w = std::max(w, 0);
  h = std::max(h, 0);

  auto object = std::make_unique<Window>();
  object->cls = cls;
  object->proc = cls->wc.lpfnWndProc;
  object->style = style & ~WS_VISIBLE;  // shown after WM_CREATE, as ShowWindow does
  object->parent = child ? parent : nullptr;
  object->owner = child ? nullptr : parent;
  object->instance = hInstance;
  // For a child the menu argument carries the control's id, of which the low 16 bits are kept.
  object->id = child ? static_cast<WORD>(reinterpret_cast<uintptr_t>(menu)) : 0;
  object->rect = {left, top, left + w, top + h};
  // The frame widths are worked out once here and stored. client_screen uses the stored values,
  // not the current style.
  object->insets = frame_insets(style, child);
  object->extra.assign(static_cast<size_t>(std::max<int16_t>(cls->wc.cbWndExtra, 0)), 0);

  State& s = state();
  uint32_t value = s.windows.add(std::move(object));
  if (!value) {
    kernel::warn("user", "CreateWindow: no window handle left");
    return nullptr;
  }
  HWND hwnd = kernel::make_handle<HWND>(value);
  Window* win = window(hwnd);
  win->handle = hwnd;
  slot_add(hwnd);
  // The window is counted and linked before its first message, so destroy can undo both in the
  // same way if creation fails later.
  ++cls->windows;
  if (child) parent_window->children.push_back(hwnd);
  else s.top_levels.insert(s.top_levels.begin(), hwnd);
  if (!child) {
    host::WindowDesc desc = host_desc(*win);
    // win->text is still empty at this point, so the host's title is taken from the argument. An
    // integer name has no characters to show.
    if (windowName && !IS_INTRESOURCE(windowName)) desc.title = windowName;
    win->host_window = current_host().create_window(desc);
    if (!win->host_window) kernel::warn("user", "CreateWindow: the host made no window");
  }

  // The structure holds the final position and size, with CW_USEDEFAULT already replaced, but the
  // style as passed in, WS_VISIBLE included.
  CREATESTRUCT cs{param,
                  hInstance,
                  menu,
                  parent,
                  static_cast<int16_t>(h),
                  static_cast<int16_t>(w),
                  static_cast<int16_t>(top),
                  static_cast<int16_t>(left),
                  static_cast<LONG>(style),
                  windowName,
                  className,
                  0};
  // One copy serves both messages, so it has to outlive the WM_CREATE send. What the procedure
  // writes into it does not alter the window's rect.
  LowCopy copy(&cs, sizeof cs);
  if (!send(hwnd, WM_NCCREATE, 0, copy.lparam())) {
    destroy(hwnd, false);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_NCCREATE and still returned nonzero.
  if (!window(hwnd)) return nullptr;
  if (send(hwnd, WM_CREATE, 0, copy.lparam()) == -1) {
    destroy(hwnd, true);
    return nullptr;
  }
  // WM_CREATE may also have destroyed the window, or it may be part way through destruction
  // further up the call stack. Neither may be shown.
  if (!(win = window(hwnd)) || win->destroying) return nullptr;
  if (style & WS_VISIBLE) show_window(*win, SW_SHOW);
  // Showing sends messages too, so the handle is checked once more before it is returned.
  return window(hwnd) ? hwnd : nullptr;
}

// ---- DestroyWindow (USER.53) ------------------------------------------------------------------
MORVELANT_API BOOL DestroyWindow(HWND hwnd) {
  Window* w = window_checked(hwnd, "DestroyWindow");
  if (!w) return FALSE;
  if (w->desktop) {
    kernel::warn("user", "DestroyWindow: the desktop window stays");
    return FALSE;
  }
  // A window's own messages may ask again while it goes (WM_KILLFOCUS, WM_DESTROY).
  if (w->destroying) return FALSE;
  destroy(hwnd, true);
  return TRUE;
}

MORVELANT_API BOOL IsWindow(HWND hwnd) { return window(hwnd) != nullptr; }

MORVELANT_API BOOL IsWindowVisible(HWND hwnd) {
  Window* w = window(hwnd);
  return w && is_visible(*w);
}

MORVELANT_API BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = window(hwnd);
  return w && is_enabled(*w);
}

// Returns TRUE when the window was disabled before.
MORVELANT_API BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = window_checked(hwnd, "EnableWindow");
  if (!w) return FALSE;
  bool was_disabled = w->style & WS_DISABLED;
  // Equal sides mean the window is already in the requested state, so no WM_ENABLE is sent.
  // Disabling a disabled window compares true with true and returns TRUE.
  if (was_disabled == !enable) return was_disabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    State& s = state();
    // The focus and the capture may sit on a descendant, which a disabled ancestor must not leave
    // active. SetFocus can run window procedures, so w is not used after it and WM_ENABLE goes out
    // by handle.
    if (is_within(s.focus, hwnd)) SetFocus(nullptr);
    if (is_within(s.capture, hwnd)) s.capture = nullptr;
  }
  send(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return was_disabled;
}

MORVELANT_API HWND GetParent(HWND hwnd) {
  Window* w = window_checked(hwnd, "GetParent");
  if (!w) return nullptr;
  // A child gives its parent; a top-level window gives its owner, but only while that owner is
  // still live.
  return w->parent ? w->parent : (window(w->owner) ? w->owner : nullptr);
}

MORVELANT_API HWND GetDesktopWindow(void) { return desktop_window()->handle; }

// ---- Geometry ------------------------------------------------------------------------------
MORVELANT_API void GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = window_checked(hwnd, "GetWindowRect");
  if (!w || !rect) return;
  gdi::Box b = outer_screen(*w);
  SetRect(rect, static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), static_cast<int16_t>(b.right),
          static_cast<int16_t>(b.bottom));
}

MORVELANT_API void GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = window_checked(hwnd, "GetClientRect");
  if (!w || !rect) return;
  gdi::Box b = client_box(*w);
  SetRect(rect, 0, 0, static_cast<int16_t>(b.right), static_cast<int16_t>(b.bottom));
}

MORVELANT_API void ClientToScreen(HWND hwnd, LPPOINT point) {
  Window* w = window_checked(hwnd, "ClientToScreen");
  if (!w || !point) return;
  gdi::Box c = client_screen(*w);
  *point = to_point(point->x + c.left, point->y + c.top);
}

MORVELANT_API void ScreenToClient(HWND hwnd, LPPOINT point) {
  Window* w = window_checked(hwnd, "ScreenToClient");
  if (!w || !point) return;
  gdi::Box c = client_screen(*w);
  *point = to_point(point->x - c.left, point->y - c.top);
}

MORVELANT_API BOOL MoveWindow(HWND hwnd, int16_t x, int16_t y, int16_t width, int16_t height, BOOL repaint) {
  Window* w = window_checked(hwnd, "MoveWindow");
  if (!w || w->desktop) return FALSE;
  // The old geometry is saved before the rect changes; it decides below what to expose and which
  // messages to send.
  gdi::Box old_rect = w->rect;
  gdi::Box old_outer = outer_screen(*w);
  gdi::Box old_client = client_box(*w);
  gdi::Box new_rect{x, y, x + std::max<int>(width, 0), y + std::max<int>(height, 0)};
  // An unchanged rectangle succeeds without messages, and without a repaint even when `repaint` is
  // set.
  if (new_rect.left == old_rect.left && new_rect.top == old_rect.top && new_rect.right == old_rect.right &&
      new_rect.bottom == old_rect.bottom)
    return TRUE;
  bool visible = is_visible(*w);
  w->rect = new_rect;
  // The host has no move: a top-level window gets a new host window in the new place.
  bool recreated = false;
  if (w->host_window) {
    current_host().destroy_window(w->host_window);
    w->host_window = current_host().create_window(host_desc(*w));
    if (w->style & WS_VISIBLE) current_host().show_window(w->host_window, true);
    recreated = true;
  }
  // A new host window starts without the old picture, so a recreated window is painted even when
  // the caller asked for no repaint.
  if (visible && (repaint || recreated)) {
    expose_under(*w, old_outer);
    invalidate(*w, client_box(*w), Erase::Yes);
    w->frame_dirty = w->insets.left > 0 || w->insets.top > 0;
  }
  gdi::Box client = client_box(*w);
  // WM_SIZE follows the client size, not the outer one, so a plain move sends none. The width
  // travels in the low word and the height in the high word.
  if (client.right != old_client.right || client.bottom != old_client.bottom)
    send(hwnd, WM_SIZE, kSizeRestored, MAKELPARAM(client.right, client.bottom));
  // The WM_SIZE handler may have destroyed the window, hence the new lookup. WM_MOVE carries the
  // client corner: a window moved to (100, 50) with insets 4 and 24 reports (104, 74).
  if ((w = window(hwnd)) && (new_rect.left != old_rect.left || new_rect.top != old_rect.top))
    send(hwnd, WM_MOVE, 0, MAKELPARAM(new_rect.left + w->insets.left, new_rect.top + w->insets.top));
  return TRUE;
}

// Skips hidden and disabled windows, as the original does: the pointer's message goes to the parent.
MORVELANT_API HWND WindowFromPoint(POINT point) {
  for (HWND t : state().top_levels) {
    Window* cur = window(t);
    // The list is topmost first, so the first hit wins. A disabled top-level window is still a hit
    // here; the test for disabled windows applies to children.
    if (!cur || !(cur->style & WS_VISIBLE) || !contains(outer_screen(*cur), point.x, point.y)) continue;
    for (;;) {
      // A point on the frame belongs to the window itself, so its children are not searched.
      if (!contains(client_screen(*cur), point.x, point.y)) break;
      Window* next = nullptr;
      for (HWND c : cur->children)
        if (Window* cw = window(c); cw && (cw->style & WS_VISIBLE) && contains(outer_screen(*cw), point.x, point.y)) {
          next = cw;
          break;
        }
      // A disabled child ends the descent and its parent is returned; siblings lying beneath that
      // child are not tried.
      if (!next || !is_enabled(*next)) break;
      cur = next;
    }
    return cur->handle;
  }
  return nullptr;
}

// Point in the parent's client coordinates; hidden and disabled children count.
MORVELANT_API HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* w = window_checked(parent, "ChildWindowFromPoint");
  if (!w || !contains(client_box(*w), point.x, point.y)) return nullptr;
  // Looks one level down, topmost child first. A child's rect is already in the parent's client
  // coordinates, so the point needs no conversion.
  for (HWND c : w->children)
    if (Window* cw = window(c); cw && contains(cw->rect, point.x, point.y)) return c;
  return parent;
}

// ---- Window words ----------------------------------------------------------------------------
namespace {

// The value at `offset` of the window's extra bytes, replaced by *replacement when
// one is given; 0 for an offset outside them.
template <class T>
T extra_value(user::Window& w, int16_t offset, const T* replacement, const char* call) {
  // The whole value must fit, not just its first byte. With 4 extra bytes a LONG at offset 0 fits,
  // but at offset 2 it would end at 6 and is refused.
  if (offset < 0 || static_cast<size_t>(offset) + sizeof(T) > w.extra.size()) {
    kernel::warn("user", "%s: offset %d out of range", call, offset);
    return 0;
  }
  T old;
  // Copied bytewise because the offset may be unaligned for T.
  std::memcpy(&old, &w.extra[static_cast<size_t>(offset)], sizeof(T));
  if (replacement) std::memcpy(&w.extra[static_cast<size_t>(offset)], replacement, sizeof(T));
  return old;
}

}  // namespace

MORVELANT_API LONG GetWindowLong(HWND hwnd, int16_t offset) {
  Window* w = window_checked(hwnd, "GetWindowLong");
  if (!w) return 0;
  switch (offset) {
    case GWL_WNDPROC: return procedure_token(reinterpret_cast<void*>(w->proc));
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return 0;
  }
  return extra_value<LONG>(*w, offset, nullptr, "GetWindowLong");
}

MORVELANT_API LONG SetWindowLong(HWND hwnd, int16_t offset, LONG value) {
  Window* w = window_checked(hwnd, "SetWindowLong");
  if (!w) return 0;
  switch (offset) {
    case GWL_WNDPROC: {
      void* procedure = procedure_from_token(value);
      if (!procedure) {
        kernel::warn("user", "SetWindowLong: GWL_WNDPROC needs a value from GetWindowLong");
        return 0;
      }
      LONG old = procedure_token(reinterpret_cast<void*>(w->proc));
      // Takes effect with the next send; a call already running continues in the old procedure.
      w->proc = reinterpret_cast<WNDPROCPTR>(procedure);
      return old;
    }
    case GWL_STYLE: {
      LONG old = static_cast<LONG>(w->style);
      // Only the stored bits change here: no message is sent and nothing is repainted.
      w->style = static_cast<DWORD>(value);
      return old;
    }
    case GWL_EXSTYLE: return 0;
  }
  return extra_value<LONG>(*w, offset, &value, "SetWindowLong");
}

MORVELANT_API WORD GetWindowWord(HWND hwnd, int16_t offset) {
  Window* w = window_checked(hwnd, "GetWindowWord");
  if (!w) return 0;
  switch (offset) {
    case GWW_ID: return w->id;
    case GWW_HWNDPARENT:
      // Same choice as GetParent, reduced to the 16-bit word that hwnd_from_word can turn back
      // into a handle.
      return w->parent ? word_from_hwnd(w->parent) : (window(w->owner) ? word_from_hwnd(w->owner) : 0);
    case GWW_HINSTANCE: return LOWORD(kernel::handle_value(w->instance));
  }
  return extra_value<WORD>(*w, offset, nullptr, "GetWindowWord");
}

MORVELANT_API WORD SetWindowWord(HWND hwnd, int16_t offset, WORD value) {
  Window* w = window_checked(hwnd, "SetWindowWord");
  if (!w) return 0;
  switch (offset) {
    case GWW_ID: {
      WORD old = w->id;
      w->id = value;
      return old;
    }
    case GWW_HWNDPARENT: {
      WORD old = GetWindowWord(hwnd, GWW_HWNDPARENT);
      // Only the owner can be changed. For a child the value is ignored, and the current parent is
      // still returned.
      if (!w->parent) w->owner = hwnd_from_word(value);
      return old;
    }
    // The instance is fixed at creation, so the new value is ignored and the current one returned.
    case GWW_HINSTANCE: return LOWORD(kernel::handle_value(w->instance));
  }
  return extra_value<WORD>(*w, offset, &value, "SetWindowWord");
}

// ---- Text: through WM_SETTEXT and WM_GETTEXT, so controls keep their own ----------------------
MORVELANT_API void SetWindowText(HWND hwnd, LPCSTR text) {
  if (!window_checked(hwnd, "SetWindowText")) return;
  if (!text) text = "";
  // The extra byte carries the terminating zero. The copy lasts until send has returned, so a
  // receiver that wants to keep the text must copy it.
  LowCopy copy(text, std::strlen(text) + 1);
  send(hwnd, WM_SETTEXT, 0, copy.lparam());
}

MORVELANT_API int16_t GetWindowText(HWND hwnd, LPSTR buffer, int16_t cchBuffer) {
  if (!window_checked(hwnd, "GetWindowText") || !buffer || cchBuffer <= 0) return 0;
  // The procedure writes into low memory of the caller's size, and the result is copied out
  // afterwards, because the caller's own pointer may not fit in an LPARAM.
  LowCopy scratch(static_cast<size_t>(cchBuffer));
  LRESULT n = send(hwnd, WM_GETTEXT, static_cast<WPARAM>(cchBuffer), scratch.lparam());
  if (!scratch.data()) n = 0;
  // The count comes from a window procedure and may be out of range, so it is limited to leave
  // room for the zero. With a buffer of 10, an answer of 25 becomes 9 and the zero goes to
  // buffer[9].
  n = std::clamp<LRESULT>(n, 0, cchBuffer - 1);
  if (n > 0) std::memcpy(buffer, scratch.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return static_cast<int16_t>(n);
}

MORVELANT_API int16_t GetWindowTextLength(HWND hwnd) {
  if (!window_checked(hwnd, "GetWindowTextLength")) return 0;
  // Asks the window procedure instead of reading the text field, since a control may keep its text
  // elsewhere.
  return static_cast<int16_t>(send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}
