// A window's pixels and how they reach the screen: X shared memory of our own for
// the saver's window on X11, SDL's window framebuffer otherwise, or pixels of our
// own blitted into a framebuffer of another format.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdl_host_private.h"
#include "sdl_stats.h"

namespace host::sdl {

// Every change we make ourselves to pixels that surface() handed out (a surface
// made or remade, the -fps text, a window gone), counted for GDI as
// host::Surface::generation: while it stands still, what GDI last copied to a
// surface is still there. One count for the process, so a window or a host made
// anew never meets an old value.
uint64_t g_own_writes = 0;

void sdl_free_source(SdlWindow& window) {
  if (window.source != nullptr) SDL_FreeSurface(window.source);
  window.source = nullptr;
}

namespace {

// The saver's window on X11 gets shared memory of its own; anything else, or a
// display that cannot, keeps SDL's window framebuffer. Never larger than the run's
// screen: a window bigger than that (a hack's, made huge) shows the picture in its
// top-left part, and what would not fit in memory is never asked for.
bool sdl_make_shm(SdlWindow& window, void* display, const Rect& screen) {
  if (window.kind != WindowKind::Popup || display == nullptr) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window.window, &width, &height);
  width = std::min(width, screen.w);
  height = std::min(height, screen.h);
  window.shm = sdl_x11_shm_create(display, sdl_x11_window_id(window.window), width, height);
  if (window.shm == nullptr) return false;
  window.dirty.reset(width, height);
  // GDI's bands of a row are whole tiles of the upload's, 64 of them at most.
  window.changed_shift = 0;
  while ((1 << window.changed_shift) < SdlDirty::kTileWidth || (int64_t{64} << window.changed_shift) < width)
    ++window.changed_shift;
  window.changed.assign(size_t(height), 0);
  return true;
}

// SDL makes a window's framebuffer at the window's whole size (and its size
// arithmetic overflows past 2 GiB): a hack's window made huge gets none until it
// is back to a size that fits.
bool sdl_framebuffer_fits(SdlWindow& window) {
  if (!window.foreign) return true;
  int width = 0, height = 0;
  SDL_GetWindowSize(window.window, &width, &height);
  SdlFit fit = sdl_fit(width, height, sdl_picture_budget());
  return fit.fits && fit.width == width && fit.height == height;
}

}  // namespace

bool SdlHost::acquire_surface(SdlWindow& window) {
  ++g_own_writes;
  if (window.shm == nullptr && sdl_make_shm(window, sdl_x11_display(window.window), screen())) {
    window.direct = true;
    window.stale = false;
    return true;
  }
  if (!sdl_framebuffer_fits(window)) return false;
  window.target = SDL_GetWindowSurface(window.window);
  window.stale = false;
  if (window.target == nullptr) return false;
  SDL_Surface* target = window.target;
  window.direct = target->format->format == SDL_PIXELFORMAT_RGB888 && target->pitch % 4 == 0;
  if (window.direct) {
    // SDL's framebuffer memory may come uninitialised; the window starts black.
    if (!window.foreign) std::memset(target->pixels, 0, size_t(target->pitch) * size_t(target->h));
  } else if (window.buffer.empty()) {
    window.buffer_width = target->w;
    window.buffer_height = target->h;
    window.buffer.assign(size_t(target->w) * size_t(target->h), 0);
  }
  return true;
}

// SDL drops a window's framebuffer when the window changes size. What was drawn is
// carried over so the next paint need not start from nothing.
void SdlHost::refresh_surface(SdlWindow& window) {
  ++g_own_writes;
  // A hack's window keeps the image of its run: a new size, once it has settled,
  // starts a new run, so an image made for each step of a burst (or for a size
  // that comes and goes) would be made for nothing. The server clips what is put.
  if (window.shm != nullptr && window.foreign) return;
  if (window.shm != nullptr) {
    SdlShmImage* old = window.shm;
    int old_w = 0, old_h = 0, old_stride = 0;
    uint32_t* old_pixels = sdl_x11_shm_pixels(old, old_w, old_h, old_stride);
    window.shm = nullptr;
    if (!sdl_make_shm(window, sdl_x11_display(window.window), screen())) {
      window.shm = old;  // keep drawing at the old size rather than not at all
      return;
    }
    int w = 0, h = 0, stride = 0;
    uint32_t* pixels = sdl_x11_shm_pixels(window.shm, w, h, stride);
    for (int y = 0; y < std::min(h, old_h); ++y)
      std::memcpy(pixels + size_t(y) * size_t(stride), old_pixels + size_t(y) * size_t(old_stride),
                  size_t(std::min(w, old_w)) * 4);
    sdl_x11_shm_destroy(old, window.foreign && terminating_);
    present_all(window);
    return;
  }
  if (!sdl_framebuffer_fits(window)) {
    window.stale = true;  // nothing is shown until the window has a size that fits
    return;
  }
  if (!window.direct) {
    window.target = SDL_GetWindowSurface(window.window);
    window.stale = window.target == nullptr;
    return;
  }
  SDL_Surface* old = window.target;
  int width = old->w, height = old->h, stride = old->pitch / 4;
  std::vector<uint32_t> keep(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(&keep[size_t(y) * size_t(width)], static_cast<uint32_t*>(old->pixels) + size_t(y) * size_t(stride),
                size_t(width) * 4);
  }
  if (!acquire_surface(window)) {
    window.stale = true;
    return;
  }
  if (!window.direct) {
    // The new framebuffer has another format: from now on we keep our own pixels.
    window.buffer_width = width;
    window.buffer_height = height;
    window.buffer = std::move(keep);
    sdl_free_source(window);
  } else {
    SDL_Surface* now = window.target;
    int rows = std::min(height, now->h), columns = std::min(width, now->w);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(static_cast<uint32_t*>(now->pixels) + size_t(y) * size_t(now->pitch / 4),
                  &keep[size_t(y) * size_t(width)], size_t(columns) * 4);
    }
  }
  present_all(window);
}

Surface SdlHost::surface(WindowId id) {
  SdlWindow* window = find(id);
  if (window == nullptr) return {};
  Surface surface;
  surface.origin_x = window->origin_x;
  surface.origin_y = window->origin_y;
  surface.generation = &g_own_writes;
  if (window->shm != nullptr) {
    surface.pixels = sdl_x11_shm_pixels(window->shm, surface.width, surface.height, surface.stride);
    surface.changed_rows = window->changed.data();
    surface.changed_shift = window->changed_shift;
    // The shared image is this window's alone, and we write it ourselves only to
    // free or remake it (where sdl_x11_shm_destroy says so first) or to draw the
    // -fps box: without that box GDI may keep the canvas here.
    surface.lendable = !(show_fps_ && window->kind == WindowKind::Popup);
  } else if (window->direct) {
    surface.pixels = static_cast<uint32_t*>(window->target->pixels);
    surface.width = window->target->w;
    surface.height = window->target->h;
    surface.stride = window->target->pitch / 4;
  } else {
    surface.pixels = window->buffer.data();
    surface.width = window->buffer_width;
    surface.height = window->buffer_height;
    surface.stride = window->buffer_width;
  }
  return surface;
}

// Only the painted rectangles go to the server, and nothing is allocated: the
// rectangle list is kept from one present to the next, and a window that is not
// XRGB8888 has its own pixels wrapped as an SDL surface once.
void SdlHost::present(WindowId id, const Rect* rects, int count) {
  SdlWindow* window = find(id);
  if (window == nullptr || rects == nullptr || count <= 0) return;
  sdl_count(SdlStat::Presents);
  // Ended by XScreenSaver: its window may already be gone.
  if (window->foreign && terminating_) return;
  if (window->stale) {
    refresh_surface(*window);
    if (window->stale) return;
  }
  SDL_Surface* target = window->target;
  int width = 0, height = 0;
  if (window->shm != nullptr) {
    int stride = 0;
    sdl_x11_shm_pixels(window->shm, width, height, stride);
  } else {
    width = window->direct ? target->w : std::min(target->w, window->buffer_width);
    height = window->direct ? target->h : std::min(target->h, window->buffer_height);
  }
  Rect bounds = {0, 0, width, height};
  if (!window->direct && window->source == nullptr) {
    window->source =
        SDL_CreateRGBSurfaceWithFormatFrom(window->buffer.data(), window->buffer_width, window->buffer_height, 32,
                                           window->buffer_width * 4, SDL_PIXELFORMAT_RGB888);
    if (window->source != nullptr) SDL_SetSurfaceBlendMode(window->source, SDL_BLENDMODE_NONE);
  }
  bool overlay = show_fps_ && window->kind == WindowKind::Popup;
  Surface pixels = overlay ? surface(id) : Surface{};
  rects_.clear();
  size_t painted = 0;  // rects_[0, painted) are what was painted; the -fps box may follow
  for (int i = 0; i < count; ++i) {
    Rect r = {rects[i].x - window->origin_x, rects[i].y - window->origin_y, rects[i].w, rects[i].h};
    r = sdl_intersect(r, bounds);
    if (r.empty()) continue;
    if (overlay) overlay_.absorb(pixels, r);
    rects_.push_back({r.x, r.y, r.w, r.h});
  }
  if (rects_.empty()) return;
  painted = rects_.size();
  uint64_t now = now_ns();
  if (overlay) {
    bool changed = overlay_.count(now);
    Rect box = overlay_.box(pixels);
    bool covered = false;
    for (const SDL_Rect& r : rects_) covered = covered || !sdl_intersect({r.x, r.y, r.w, r.h}, box).empty();
    if (!box.empty() && (changed || covered)) {
      overlay_.draw(pixels);
      ++g_own_writes;
      rects_.push_back({box.x, box.y, box.w, box.h});
    }
  }
  if (window->source != nullptr) {
    for (SDL_Rect rect : rects_) {
      SDL_Rect into = rect;
      SDL_BlitSurface(window->source, &rect, target, &into);
    }
  }
  pacer_.presented(now);
  if (window->shm != nullptr) {
    // The server takes what changed at most once a refresh: the pixels stay in the
    // shared image, exactly as drawn, until it does. Of a painted rectangle only
    // what GDI wrote changed (a repaint copies only what differs); what we wrote
    // ourselves, the -fps box, changed whole.
    for (size_t i = 0; i < rects_.size(); ++i) {
      const SDL_Rect& r = rects_[i];
      if (i < painted) window->dirty.take_bands(window->changed, window->changed_shift, {r.x, r.y, r.w, r.h});
      else window->dirty.add({r.x, r.y, r.w, r.h});
    }
    if (pacer_.upload_now(now)) upload_pending();
    return;
  }
  sdl_count(SdlStat::Uploads);
  if (SDL_UpdateWindowSurfaceRects(window->window, rects_.data(), int(rects_.size())) != 0) window->stale = true;
}

void SdlHost::upload(SdlWindow& window) {
  if (window.shm == nullptr || window.dirty.empty()) return;
  window.dirty.take(uploads_);
  static_assert(sizeof(Rect) == 4 * sizeof(int));
  sdl_x11_shm_put(window.shm, &uploads_.data()->x, int(uploads_.size()));
  sdl_count(SdlStat::Uploads);
}

void SdlHost::upload_pending() {
  for (SdlWindow& window : windows_) {
    if (!(window.foreign && terminating_)) upload(window);
  }
}

void SdlHost::present_all(SdlWindow& window) {
  if (window.foreign && terminating_) return;
  Surface whole = surface(window.id);
  Rect rect = {whole.origin_x, whole.origin_y, whole.width, whole.height};
  // All of it goes to the server again, whoever changed it and whether anyone did.
  if (window.shm != nullptr) window.dirty.add({0, 0, whole.width, whole.height});
  present(window.id, &rect, 1);
}

}  // namespace host::sdl
