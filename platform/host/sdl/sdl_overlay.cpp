/*
 * Measures how often the window is presented and draws the rate over the picture without losing
 * the pixels beneath. The caller passes each freshly written rectangle to absorb, then calls
 * count, and calls draw when the text changed or the box was painted over. The box is worked out
 * anew from the surface each time, and under_ is valid only while it equals under_box_. Absorb
 * must come before draw, since draw rebuilds the whole box from under_.
 */
#include "sdl_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host::sdl {

namespace {

constexpr int kGlyphW = 5, kGlyphH = 7, kScale = 2, kGap = 2, kMargin = 8;
constexpr int kMaxChars = 12;
// White never comes out of the figure engine (its colours stop at 254): the
// counter cannot be mistaken for the picture.
constexpr uint32_t kInk = 0xFFFFFF;
constexpr uint32_t kEdge = 0x000000;

struct Glyph {
  char c;
  uint8_t rows[kGlyphH];  // five bits a row, the leftmost pixel in bit 4
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}}, {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
};

const Glyph* glyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;  // a blank
}

// Coordinates are relative to the text's top-left corner. A cell is 12 pixels wide, 10 of glyph
// and 2 of gap: x = 13 gives index 1, in = 1, so the glyph's leftmost column, bit 4.
bool ink(const char* text, int x, int y) {
  // The rim test asks for -1, which division would round to 0 and so take for the first column or
  // row.
  if (x < 0 || y < 0 || y >= kGlyphH * kScale) return false;
  int cell = kGlyphW * kScale + kGap;
  int index = x / cell, in = x % cell;
  if (index >= int(std::strlen(text)) || in >= kGlyphW * kScale) return false;
  const Glyph* g = glyph(text[index]);
  return g != nullptr && (g->rows[y / kScale] >> (kGlyphW - 1 - in / kScale) & 1) != 0;
}

Rect intersect(const Rect& a, const Rect& b) {
  int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  int right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

void SdlFpsOverlay::format(double per_second, char* out, int size) {
  // The clamp bounds the length: "99999.0 fps" is 11 characters, within kMaxChars and text_.
  if (per_second < 0) per_second = 0;
  if (per_second > 99999) per_second = 99999;
  std::snprintf(out, size_t(size), "%.1f fps", per_second);
}

bool SdlFpsOverlay::count(uint64_t now_ns) {
  // The first present only opens the window, so presents_ counts intervals: 30 more over 1.5 s
  // give "20.0 fps".
  if (!started_) {
    started_ = true;
    window_start_ns_ = now_ns;
    presents_ = 0;
    return false;
  }
  ++presents_;
  uint64_t elapsed = now_ns - window_start_ns_;
  if (elapsed < 1000000000ull) return false;
  char next[sizeof text_];
  format(double(presents_) * 1e9 / double(elapsed), next, sizeof next);
  window_start_ns_ = now_ns;
  presents_ = 0;
  if (std::strcmp(next, text_) == 0) return false;
  std::memcpy(text_, next, sizeof text_);
  return true;
}

Rect SdlFpsOverlay::box(const Surface& surface) const {
  if (text_[0] == '\0') return {};
  // Room for the longest text, one pixel of edge on every side.
  int w = kMaxChars * (kGlyphW * kScale + kGap) + 2, h = kGlyphH * kScale + 2;
  // On a surface 100 high the box starts at y = 100 - 8 - 16 = 76; a smaller surface clips it.
  Rect r = {kMargin, surface.height - kMargin - h, w, h};
  return intersect(r, {0, 0, surface.width, surface.height});
}

void SdlFpsOverlay::take_under(const Surface& surface, const Rect& b) {
  under_box_ = b;
  under_.resize(size_t(b.w) * size_t(b.h));
  for (int y = 0; y < b.h; ++y)
    std::memcpy(&under_[size_t(y) * size_t(b.w)], surface.pixels + size_t(b.y + y) * size_t(surface.stride) + b.x,
                size_t(b.w) * 4);
}

void SdlFpsOverlay::absorb(const Surface& surface, const Rect& rect) {
  Rect b = box(surface);
  if (b.empty()) return;
  // A box that has moved or changed size makes under_ useless; draw then takes all of it afresh.
  if (b.x != under_box_.x || b.y != under_box_.y || b.w != under_box_.w || b.h != under_box_.h) return;
  // Only the overlap is copied, because the box's other pixels on the surface may be our own text.
  Rect r = intersect(rect, b);
  for (int y = r.y; y < r.y + r.h; ++y)
    std::memcpy(&under_[size_t(y - b.y) * size_t(b.w) + size_t(r.x - b.x)],
                surface.pixels + size_t(y) * size_t(surface.stride) + r.x, size_t(r.w) * 4);
}

void SdlFpsOverlay::draw(const Surface& surface) {
  Rect b = box(surface);
  if (b.empty() || surface.pixels == nullptr) return;
  if (b.x != under_box_.x || b.y != under_box_.y || b.w != under_box_.w || b.h != under_box_.h) take_under(surface, b);
  for (int y = 0; y < b.h; ++y) {
    uint32_t* row = surface.pixels + size_t(b.y + y) * size_t(surface.stride) + b.x;
    for (int x = 0; x < b.w; ++x) {
      // The text, one pixel in from the box's edge, with a dark rim so it reads on any colour.
      int tx = x - 1, ty = y - 1;
      uint32_t pixel = under_[size_t(y) * size_t(b.w) + size_t(x)];
      if (ink(text_, tx, ty)) {
        // Ink is tested before the rim, so a neighbouring stroke never darkens a lit pixel.
        pixel = kInk;
      } else if (ink(text_, tx - 1, ty) || ink(text_, tx + 1, ty) || ink(text_, tx, ty - 1) || ink(text_, tx, ty + 1)) {
        pixel = kEdge;
      }
      row[x] = pixel;
    }
  }
}

}  // namespace host::sdl
