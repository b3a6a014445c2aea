// A memory DC over a small bitmap, and pixel sets to compare against the rules.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gdi/counts.h"
#include "gdi_private.h"
#include "windows.h"

namespace gdi_test {

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

// A w x h bitmap selected into a fresh memory DC; everything made is given back on destruction.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, static_cast<int16_t>(w), static_cast<int16_t>(h));
    old_bitmap_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_bitmap_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return w_; }
  int height() const { return h_; }

  void clear(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, static_cast<int16_t>(w_), static_cast<int16_t>(h_)};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  // The pixel at (x, y) as a COLORREF, read straight from the bitmap (GetPixel would apply the clip).
  COLORREF at(int x, int y) const {
    const gdi::DC* dc = gdi::dc_from_handle(dc_);
    return gdi::from_xrgb(dc->pixels[y * dc->stride + x]);
  }
  // The pixels holding `color`.
  PixelSet pixels_of(COLORREF color) const {
    const std::vector<COLORREF> all = snapshot();
    PixelSet out;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (all[y * w_ + x] == color) out.insert({x, y});
    return out;
  }
  std::vector<COLORREF> snapshot() const {
    const gdi::DC* dc = gdi::dc_from_handle(dc_);
    std::vector<COLORREF> out;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) out.push_back(gdi::from_xrgb(dc->pixels[y * dc->stride + x]));
    return out;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_bitmap_;
};

// Selects a pen and a brush for a scope and deletes what it made.
class Tools {
 public:
  // A colour of kNone means the null pen or brush.
  static constexpr COLORREF kNone = 0xFFFFFFFFu;
  Tools(HDC dc, COLORREF pen, COLORREF brush) : dc_(dc) {
    pen_ = pen == kNone ? nullptr : CreatePen(PS_SOLID, 1, pen);
    brush_ = brush == kNone ? nullptr : CreateSolidBrush(brush);
    old_pen_ = SelectObject(dc, pen_ ? static_cast<HGDIOBJ>(pen_) : GetStockObject(NULL_PEN));
    old_brush_ = SelectObject(dc, brush_ ? static_cast<HGDIOBJ>(brush_) : GetStockObject(NULL_BRUSH));
  }
  ~Tools() {
    SelectObject(dc_, old_pen_);
    SelectObject(dc_, old_brush_);
    if (pen_) DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ old_pen_, old_brush_;
};

inline PixelSet row_span(int y, int x0, int x1) {  // x0 <= x <= x1
  PixelSet out;
  for (int x = x0; x <= x1; ++x) out.insert({x, y});
  return out;
}
inline PixelSet box_set(int x0, int y0, int x1, int y1) {  // inclusive corners
  PixelSet out;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.insert({x, y});
  return out;
}
inline PixelSet operator|(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}
inline PixelSet in_row(const PixelSet& s, int y) {
  PixelSet out;
  for (const Pixel& p : s)
    if (p.second == y) out.insert(p);
  return out;
}

// Text picture of a pixel set for failure messages: '#' set, '.' not.
inline std::string picture(const PixelSet& s, int w, int h) {
  std::string out = "\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out += s.count({x, y}) ? '#' : '.';
    out += '\n';
  }
  return out;
}

inline bool counts_equal(const gdi::LiveCounts& a, const gdi::LiveCounts& b) {
  return a.dcs == b.dcs && a.bitmaps == b.bitmaps && a.pens == b.pens && a.brushes == b.brushes && a.fonts == b.fonts &&
         a.regions == b.regions;
}

}  // namespace gdi_test
