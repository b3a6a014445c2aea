// Randomized checks of Polygon: shared edges, and an independent per-pixel reference.
#include <cmath>
#include <random>

#include "gdi_fixture.h"

namespace gdi_test {
namespace {

constexpr COLORREF kFill = RGB(255, 255, 255);
constexpr COLORREF kLine = RGB(0, 0, 255);
constexpr COLORREF kNone = Tools::kNone;

PixelSet fill_of(Canvas& c, const std::vector<POINT>& pts) {
  c.clear(RGB(0, 0, 0));
  Tools tools(c.dc(), kNone, kFill);
  Polygon(c.dc(), pts.data(), static_cast<int16_t>(pts.size()));
  return c.pixels_of(kFill);
}

int64_t side(POINT a, POINT b, POINT p) {
  return (int64_t{b.x} - a.x) * (int64_t{p.y} - a.y) - (int64_t{b.y} - a.y) * (int64_t{p.x} - a.x);
}

TEST(PolygonProperty, TwoTrianglesSharingAnEdgeCoverTheirUnionExactlyOnce) {
  std::mt19937 rng(20240611);
  constexpr int kSize = 40;
  Canvas first(kSize, kSize), second(kSize, kSize), both(kSize, kSize);
  int checked = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // Mostly around the bitmap, some far off it.
    const int spread = trial % 10 == 0 ? 30000 : 30;
    std::uniform_int_distribution<int> coord(-spread, kSize + spread);
    auto point = [&] { return POINT{static_cast<int16_t>(coord(rng)), static_cast<int16_t>(coord(rng))}; };
    POINT p = point(), q = point(), r = point(), s = point();
    // r and s strictly on opposite sides of the shared edge p-q.
    if (side(p, q, r) == 0 || side(p, q, s) == 0 || (side(p, q, r) > 0) == (side(p, q, s) > 0)) continue;
    ++checked;
    // Two passes, one triangle each, then count per pixel.
    PixelSet a = fill_of(first, {p, q, r});
    PixelSet b = fill_of(second, {q, p, s});
    PixelSet quad = fill_of(both, {p, s, q, r});
    for (const Pixel& px : a) ASSERT_FALSE(b.count(px)) << "pixel " << px.first << "," << px.second << " painted twice";
    // No pixel of the union is missed: together they are exactly the quadrilateral's fill.
    ASSERT_EQ(a | b, quad) << "trial " << trial << picture(a, kSize, kSize) << picture(b, kSize, kSize);
  }
  EXPECT_GT(checked, 200);
}

// ---- An independent reference: every pixel tested on its own ------------------------

// Pixel (x, y) is inside when the crossings at or left of x on its row are odd
// (alternate) or wind to nonzero (winding). An edge with top a and bottom b
// counts on rows a.y <= y < b.y, and its crossing ax + ceil((bx-ax)(y-ay)/(by-ay))
// lies at or left of x exactly when (bx-ax)(y-ay) <= (x-ax)(by-ay).
struct RefEdge {
  POINT top, bottom;
  int dir;
};

// The edges that count on row y, oriented top to bottom.
std::vector<RefEdge> reference_row_edges(const std::vector<POINT>& pts, int64_t y) {
  std::vector<RefEdge> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    POINT a = pts[i], b = pts[(i + 1) % pts.size()];
    int dir = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      dir = -1;
    }
    if (a.y <= y && y < b.y) out.push_back({a, b, dir});
  }
  return out;
}

bool reference_inside(const std::vector<RefEdge>& row_edges, int64_t x, int64_t y, bool winding) {
  int parity = 0, wind = 0;
  for (const RefEdge& e : row_edges) {
    const POINT a = e.top, b = e.bottom;
    if ((int64_t{b.x} - a.x) * (y - a.y) <= (x - a.x) * (int64_t{b.y} - a.y)) {
      parity ^= 1;
      wind += e.dir;
    }
  }
  return winding ? wind != 0 : parity != 0;
}

// The line rule by direct search: the minor coordinate nearest to k*dv/L, a tie to the smaller.
void reference_line(POINT a, POINT b, int w, int h, std::vector<char>& out) {
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  const int64_t L = std::max(std::llabs(dx), std::llabs(dy));
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  for (int64_t k = 0; k < L; ++k) {
    const int64_t along = x_major ? a.x + k * (dx < 0 ? -1 : 1) : a.y + k * (dy < 0 ? -1 : 1);
    const int64_t num = k * (x_major ? dy : dx);  // offset = num / L
    int64_t best = 0;
    bool found = false;
    for (int64_t m = num / L - 1; m <= num / L + 1; ++m) {
      // |num/L - m| compared as |num - m*L|; on a tie keep the smaller m.
      if (!found || std::llabs(num - m * L) < std::llabs(num - best * L)) best = m, found = true;
    }
    const int64_t px = x_major ? along : a.x + best;
    const int64_t py = x_major ? a.y + best : along;
    if (px >= 0 && px < w && py >= 0 && py < h) out[static_cast<size_t>(py * w + px)] = 2;
  }
}

TEST(PolygonProperty, MatchesAnIndependentPerPixelReference) {
  std::mt19937 rng(777);
  constexpr int kW = 48, kH = 36;
  Canvas c(kW, kH);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 2500; ++trial) {
    // Saver-like: up to 39 vertices on a circle or a figure-eight, angular step 6.28 / cos(n).
    const int n = 2 + static_cast<int>(unit(rng) * 38);
    const double cx = -15 + unit(rng) * (kW + 30), cy = -15 + unit(rng) * (kH + 30);
    const double radius = 2 + unit(rng) * 45;
    const double step = 6.28 / std::cos(static_cast<double>(n));
    const bool eight = unit(rng) < 0.5;
    std::vector<POINT> pts;
    for (int i = 0; i < n; ++i) {
      const double t = i * step;
      const double px = cx + radius * std::sin(t);
      const double py = cy + radius * (eight ? std::sin(t) * std::cos(t) : std::cos(t));
      pts.push_back({static_cast<int16_t>(std::lround(px)), static_cast<int16_t>(std::lround(py))});
    }
    const bool winding = trial % 4 == 3;
    const bool outline = trial % 2 == 1;

    c.clear(RGB(0, 0, 0));
    {
      Tools tools(c.dc(), outline ? kLine : kNone, kFill);
      SetPolyFillMode(c.dc(), winding ? WINDING : ALTERNATE);
      Polygon(c.dc(), pts.data(), static_cast<int16_t>(pts.size()));
      SetPolyFillMode(c.dc(), ALTERNATE);
    }
    // Reference picture: 0 background, 1 fill, 2 outline (drawn after the fill).
    std::vector<char> ref(kW * kH, 0);
    for (int y = 0; y < kH; ++y) {
      const std::vector<RefEdge> row_edges = reference_row_edges(pts, y);
      for (int x = 0; x < kW; ++x)
        if (reference_inside(row_edges, x, y, winding)) ref[y * kW + x] = 1;
    }
    if (outline)
      for (size_t i = 0; i < pts.size(); ++i) reference_line(pts[i], pts[(i + 1) % pts.size()], kW, kH, ref);

    const std::vector<COLORREF> got = c.snapshot();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const COLORREF want = ref[y * kW + x] == 2 ? kLine : ref[y * kW + x] == 1 ? kFill : RGB(0, 0, 0);
        ASSERT_EQ(got[y * kW + x], want) << "trial " << trial << " n " << n << " winding " << winding << " at " << x
                                         << "," << y;
      }
  }
}

// Stars with more vertices than the saver makes: many edges active on a row at
// once, crossing each other on nearly every row, and past the count that the
// wide walk takes (it then leaves the polygon to the general one).
TEST(PolygonProperty, StarsWithManyVerticesMatchTheReference) {
  std::mt19937 rng(31337);
  constexpr int kW = 64, kH = 48;
  Canvas c(kW, kH);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int counts[] = {17, 33, 40, 48, 49, 63, 64, 65, 66, 90, 130, 200};
  for (int trial = 0; trial < 240; ++trial) {
    const int n = counts[trial % std::size(counts)];
    const double cx = -10 + unit(rng) * (kW + 20), cy = -10 + unit(rng) * (kH + 20);
    const double radius = 10 + unit(rng) * 60;
    const double step = 6.28 / std::cos(static_cast<double>(n)) + unit(rng);
    std::vector<POINT> pts;
    for (int i = 0; i < n; ++i) {
      const double t = i * step;
      pts.push_back({static_cast<int16_t>(std::lround(cx + radius * std::sin(t))),
                     static_cast<int16_t>(std::lround(cy + radius * std::cos(t)))});
    }
    const bool winding = trial % 3 == 2;
    c.clear(RGB(0, 0, 0));
    {
      Tools tools(c.dc(), kNone, kFill);
      SetPolyFillMode(c.dc(), winding ? WINDING : ALTERNATE);
      Polygon(c.dc(), pts.data(), static_cast<int16_t>(pts.size()));
      SetPolyFillMode(c.dc(), ALTERNATE);
    }
    const std::vector<COLORREF> got = c.snapshot();
    for (int y = 0; y < kH; ++y) {
      const std::vector<RefEdge> row_edges = reference_row_edges(pts, y);
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(got[y * kW + x], reference_inside(row_edges, x, y, winding) ? kFill : RGB(0, 0, 0))
            << "trial " << trial << " n " << n << " winding " << winding << " at " << x << "," << y;
    }
  }
}

// A comb of upright edges side by side, in order of x on every row, but for one
// pair next to each other that cross halfway down: the only change of order in
// the whole figure, placed at every position (and so across the edges of every
// group of sixteen that the wide walk keeps together).
TEST(PolygonProperty, OneCrossingAnywhereInACombOfEdges) {
  constexpr int kW = 200, kH = 24, kBottom = 20;
  Canvas c(kW, kH);
  const int edge_counts[] = {16, 17, 32, 33, 48, 49, 64};
  for (int edges : edge_counts)
    for (int crossing = 0; crossing + 1 < edges; ++crossing) {
      // Edge k runs from (3k, 0) to (3k, kBottom), joined to the next at the
      // bottom (k even) or the top; the pair crossing swaps their bottom ends.
      std::vector<POINT> pts;
      auto bottom_x = [&](int k) { return 3 * (k == crossing ? k + 1 : k == crossing + 1 ? k - 1 : k) + 1; };
      for (int k = 0; k < edges; ++k) {
        const POINT top{static_cast<int16_t>(3 * k + 1), 0}, bottom{static_cast<int16_t>(bottom_x(k)), kBottom};
        if (k % 2 == 0) {
          pts.push_back(top);
          pts.push_back(bottom);
        } else {
          pts.push_back(bottom);
          pts.push_back(top);
        }
      }
      if (edges % 2 == 1) pts.push_back({static_cast<int16_t>(3 * edges + 1), kBottom});  // closed below
      c.clear(RGB(0, 0, 0));
      {
        Tools tools(c.dc(), kNone, kFill);
        Polygon(c.dc(), pts.data(), static_cast<int16_t>(pts.size()));
      }
      const std::vector<COLORREF> got = c.snapshot();
      for (int y = 0; y < kH; ++y) {
        const std::vector<RefEdge> row_edges = reference_row_edges(pts, y);
        for (int x = 0; x < kW; ++x)
          ASSERT_EQ(got[y * kW + x], reference_inside(row_edges, x, y, false) ? kFill : RGB(0, 0, 0))
              << edges << " edges, crossing at " << crossing << ", pixel " << x << "," << y;
      }
    }
}

// Large figures (long runs of a row, long edges) under the three kinds of clip a
// DC can have: the bitmap alone, one rectangle inside it, and a region of
// several rectangles. The one-rectangle path and the general path must both
// give exactly the reference's pixels, and nothing outside the clip changes.
TEST(PolygonProperty, LargeFiguresMatchTheReferenceUnderEveryKindOfClip) {
  std::mt19937 rng(4242);
  constexpr int kW = 230, kH = 170;
  constexpr COLORREF kBackground = RGB(10, 20, 30);
  Canvas c(kW, kH);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> cx(-20, kW + 20), cy(-20, kH + 20);
  enum Clip { kBitmap, kOneRect, kRegion };
  for (int trial = 0; trial < 240; ++trial) {
    const Clip clip = static_cast<Clip>(trial % 3);
    const int n = 2 + static_cast<int>(unit(rng) * 38);
    const double x0 = cx(rng), y0 = cy(rng), radius = 5 + unit(rng) * 160;
    const double step = 6.28 / std::cos(static_cast<double>(n));
    const bool eight = unit(rng) < 0.5;
    std::vector<POINT> pts;
    for (int i = 0; i < n; ++i) {
      const double t = i * step;
      const double py = eight ? std::atan(std::sin(2 * t)) : std::cos(t);
      pts.push_back({static_cast<int16_t>(std::lround(x0 + radius * std::sin(t))),
                     static_cast<int16_t>(std::lround(y0 + radius * py))});
    }
    // The clip as rectangles, in device (= bitmap) pixels.
    std::vector<RECT> rects;
    if (clip == kOneRect || clip == kRegion) {
      const int pieces = clip == kOneRect ? 1 : 2 + trial % 4;
      for (int i = 0; i < pieces; ++i) {
        std::uniform_int_distribution<int> x(-10, kW + 10), y(-10, kH + 10);
        int16_t l = static_cast<int16_t>(x(rng)), r = static_cast<int16_t>(x(rng));
        int16_t t = static_cast<int16_t>(y(rng)), b = static_cast<int16_t>(y(rng));
        rects.push_back({std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
      }
    }
    auto in_clip = [&](int x, int y) {
      if (clip == kBitmap) return true;
      for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
      return false;
    };

    c.clear(kBackground);
    HRGN region = nullptr;
    if (clip != kBitmap) {
      region = CreateRectRgn(0, 0, 0, 0);
      for (const RECT& r : rects) {
        HRGN piece = CreateRectRgnIndirect(&r);
        CombineRgn(region, region, piece, RGN_OR);
        DeleteObject(piece);
      }
      SelectClipRgn(c.dc(), region);
    }
    {
      Tools tools(c.dc(), kLine, kFill);
      Polygon(c.dc(), pts.data(), static_cast<int16_t>(pts.size()));
    }
    if (region) {
      SelectClipRgn(c.dc(), nullptr);
      DeleteObject(region);
    }

    std::vector<char> ref(kW * kH, 0);
    for (int y = 0; y < kH; ++y) {
      const std::vector<RefEdge> row_edges = reference_row_edges(pts, y);
      for (int x = 0; x < kW; ++x)
        if (reference_inside(row_edges, x, y, false)) ref[y * kW + x] = 1;
    }
    for (size_t i = 0; i < pts.size(); ++i) reference_line(pts[i], pts[(i + 1) % pts.size()], kW, kH, ref);

    const std::vector<COLORREF> got = c.snapshot();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const char r = in_clip(x, y) ? ref[y * kW + x] : 0;
        const COLORREF want = r == 2 ? kLine : r == 1 ? kFill : kBackground;
        ASSERT_EQ(got[y * kW + x], want) << "trial " << trial << " clip " << clip << " n " << n << " at " << x << ","
                                         << y;
      }
  }
}

// Figures nearly as wide and as tall as a bitmap of 4100 x 560 pixels: more
// rows of masks than are kept for a whole figure, so the interior is written a
// band of rows at a time and the outline by spans. With the pen and without,
// through the bitmap's clip and a rectangle's.
TEST(PolygonProperty, FiguresTooLargeForOneSetOfMasksMatchTheReference) {
  std::mt19937 rng(5150);
  constexpr int kW = 4100, kH = 560;
  Canvas c(kW, kH);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 6; ++trial) {
    const int n = 5 + static_cast<int>(unit(rng) * 34);
    const double step = 6.28 / std::cos(static_cast<double>(n));
    std::vector<POINT> pts;
    for (int i = 0; i < n; ++i) {
      const double t = i * step;
      pts.push_back({static_cast<int16_t>(std::lround(kW / 2 + 2150 * std::sin(t))),
                     static_cast<int16_t>(std::lround(kH / 2 + 300 * std::cos(t)))});
    }
    const bool outline = trial % 2 == 1;
    const bool clipped = trial % 3 == 2;
    const RECT box{37, 3, kW - 21, kH - 2};
    c.clear(RGB(0, 0, 0));
    if (clipped) IntersectClipRect(c.dc(), box.left, box.top, box.right, box.bottom);
    {
      Tools tools(c.dc(), outline ? kLine : kNone, kFill);
      Polygon(c.dc(), pts.data(), static_cast<int16_t>(pts.size()));
    }
    if (clipped) SelectClipRgn(c.dc(), nullptr);
    std::vector<char> ref(static_cast<size_t>(kW) * kH, 0);
    for (int y = 0; y < kH; ++y) {
      const std::vector<RefEdge> row_edges = reference_row_edges(pts, y);
      for (int x = 0; x < kW; ++x)
        if (reference_inside(row_edges, x, y, false)) ref[static_cast<size_t>(y) * kW + x] = 1;
    }
    if (outline)
      for (size_t i = 0; i < pts.size(); ++i) reference_line(pts[i], pts[(i + 1) % pts.size()], kW, kH, ref);
    const std::vector<COLORREF> got = c.snapshot();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool in = !clipped || (x >= box.left && x < box.right && y >= box.top && y < box.bottom);
        const char r = in ? ref[static_cast<size_t>(y) * kW + x] : 0;
        const COLORREF want = r == 2 ? kLine : r == 1 ? kFill : RGB(0, 0, 0);
        ASSERT_EQ(got[static_cast<size_t>(y) * kW + x], want)
            << "trial " << trial << " n " << n << " outline " << outline << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace gdi_test
