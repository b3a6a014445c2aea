// BitBlt from a bitmap to a surface whose host counts its own writes moves only
// what changed since the bitmap's last copy there. Whatever the bitmap, the
// surface or anyone else did in between, the surface must end as a full copy
// would leave it.
#include <sys/mman.h>
#include <unistd.h>

#include <random>

#include "gdi/surface_dc.h"
#include "gdi_fixture.h"
#include "objects.h"

namespace gdi_test {
namespace {

constexpr int kW = 96, kH = 64;

// A surface of our own, with the host's write count.
struct Screen {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kW * kH, 0x00123456u);
  uint64_t generation = 0;
  bool counts = true;  // false: a host that keeps no count
  // A host that wants to know what GDI wrote: a word a row, bands of 16 columns.
  bool keeps_rows = false;
  static constexpr int kShift = 4;
  std::vector<uint64_t> rows = std::vector<uint64_t>(kH, 0);
  bool lendable = false;  // GDI may keep a bitmap on these pixels

  host::Surface surface() {
    host::Surface s{pixels.data(), kW, kH, kW, 0, 0, counts ? &generation : nullptr};
    if (keeps_rows) {
      s.changed_rows = rows.data();
      s.changed_shift = kShift;
    }
    s.lendable = lendable;
    return s;
  }
  // Paints through a DC the way USER's BeginPaint hands one out, then lets it go.
  template <class F>
  void paint(const gdi::Region& clip, F&& f) {
    HDC dc = gdi::CreateSurfaceDC(surface(), 0, 0, clip);
    ASSERT_NE(dc, nullptr);
    f(dc);
    gdi::DeleteSurfaceDC(dc);
  }
};

COLORREF bitmap_pixel(const Canvas& c, int x, int y) { return c.at(x, y); }

// A rectangle with its corners drawn from x and y, in order (possibly empty).
RECT random_rect(std::mt19937& rng, std::uniform_int_distribution<int>& x, std::uniform_int_distribution<int>& y) {
  int16_t a = static_cast<int16_t>(x(rng)), b = static_cast<int16_t>(x(rng));
  int16_t c = static_cast<int16_t>(y(rng)), d = static_cast<int16_t>(y(rng));
  return RECT{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
}

// The blit as a full copy would do it: every pixel of the rectangle inside the clip.
void model_copy(std::vector<uint32_t>& model, const Canvas& c, const RECT& r, const gdi::Box& clip) {
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kH); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kW); ++x)
      if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
        model[static_cast<size_t>(y) * kW + x] = gdi::to_xrgb(bitmap_pixel(c, x, y));
}

// And where the host keeps rows, every pixel GDI changed on the surface has its
// band's bit set there.
TEST(SurfaceCopy, EndsAsAFullCopyWouldWhateverHappenedBetween) {
  for (const bool keeps_rows : {false, true}) {
    SCOPED_TRACE(keeps_rows ? "the host keeps rows" : "the host keeps no rows");
    std::mt19937 rng(99);
    Canvas canvas(kW, kH);
    canvas.clear(RGB(0, 0, 0));
    Screen screen;
    screen.keeps_rows = keeps_rows;
    std::vector<uint32_t> model = screen.pixels;
    std::uniform_int_distribution<int> x(-8, kW + 8), y(-8, kH + 8), colour(0, 0xFFFFFF), pick(0, 99);
    auto rect = [&] { return random_rect(rng, x, y); };
    for (int step = 0; step < 3000; ++step) {
      const int what = pick(rng);
      const std::vector<uint32_t> before = screen.pixels;
      if (what < 40) {
        // The bitmap changes: a figure, a filled rectangle, a pixel.
        Tools tools(canvas.dc(), static_cast<COLORREF>(colour(rng)), static_cast<COLORREF>(colour(rng)));
        if (what < 25) {
          POINT p[5];
          for (POINT& q : p) q = {static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng))};
          Polygon(canvas.dc(), p, 5);
        } else if (what < 35) {
          RECT r = rect();
          HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(colour(rng)));
          FillRect(canvas.dc(), &r, b);
          DeleteObject(b);
        } else {
          SetPixel(canvas.dc(), static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng)),
                   static_cast<COLORREF>(colour(rng)));
        }
      } else if (what < 85) {
        // A repaint: the whole surface now and then, else a rectangle, clipped like a paint DC.
        const bool whole = what < 45;
        const RECT r = whole ? RECT{0, 0, kW, kH} : rect();
        const RECT cr = whole ? r : rect();
        const gdi::Box clip = whole ? gdi::Box{0, 0, kW, kH}
                                    : gdi::Box{std::max<int>(cr.left, 0), std::max<int>(cr.top, 0),
                                               std::min<int>(cr.right, kW), std::min<int>(cr.bottom, kH)};
        screen.paint(gdi::Region(clip), [&](HDC dc) {
          BitBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
                 canvas.dc(), r.left, r.top, SRCCOPY);
        });
        if (!clip.empty()) model_copy(model, canvas, r, clip);
      } else if (what < 92) {
        // Someone else draws on the surface through GDI, a rectangle or a figure;
        // what that draws is not under test here, what the next copy makes of it is.
        const RECT r = rect();
        const COLORREF c = static_cast<COLORREF>(colour(rng));
        POINT p[4];
        for (POINT& q : p) q = {static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng))};
        screen.paint(gdi::Region(gdi::Box{0, 0, kW, kH}), [&](HDC dc) {
          if (what < 88) {
            HBRUSH b = CreateSolidBrush(c);
            FillRect(dc, &r, b);
            DeleteObject(b);
          } else {
            Tools tools(dc, c, c);
            Polygon(dc, p, 4);
          }
        });
        model = screen.pixels;
      } else {
        // The host changes its own pixels, and says so.
        const RECT r = rect();
        const uint32_t c = static_cast<uint32_t>(colour(rng));
        for (int yy = std::max<int>(r.top, 0); yy < std::min<int>(r.bottom, kH); ++yy)
          for (int xx = std::max<int>(r.left, 0); xx < std::min<int>(r.right, kW); ++xx) {
            screen.pixels[static_cast<size_t>(yy) * kW + xx] = c;
            model[static_cast<size_t>(yy) * kW + xx] = c;
          }
        ++screen.generation;
      }
      for (int i = 0; i < kW * kH; ++i)
        ASSERT_EQ(screen.pixels[static_cast<size_t>(i)], model[static_cast<size_t>(i)])
            << "step " << step << " (operation " << what << ") at " << i % kW << "," << i / kW;
      // What the host wrote itself it knows; what GDI wrote its rows must say.
      if (keeps_rows && what < 92) {
        for (int i = 0; i < kW * kH; ++i) {
          if (screen.pixels[static_cast<size_t>(i)] == before[static_cast<size_t>(i)]) continue;
          ASSERT_TRUE((screen.rows[static_cast<size_t>(i / kW)] >> ((i % kW) >> Screen::kShift)) & 1)
              << "step " << step << " (operation " << what << ") changed " << i % kW << "," << i / kW << " unmarked";
        }
      }
      std::fill(screen.rows.begin(), screen.rows.end(), uint64_t{0});
    }
  }
}

// A host that lends its pixels: the canvas goes to live on the surface at its
// first whole repaint (or all but its last row and column, as the saver's is),
// and its drawing waits there as spans until a repaint takes them. A second
// canvas gets the same drawing and is never lent: the surface must end as a full
// copy from it would leave it, with every pixel GDI changed marked in the host's
// rows, whatever happens in between: repaints through one rectangle or through a
// clip of several, someone else drawing on the surface, the host writing its
// pixels (after saying so), and the canvas being read, which takes it back.
TEST(SurfaceCopy, ABitmapKeptOnALentSurfaceShowsWhatAFullCopyWould) {
  std::mt19937 rng(5);
  Canvas canvas(kW, kH), shadow(kW, kH);
  Screen screen;
  screen.keeps_rows = true;
  screen.lendable = true;
  std::vector<uint32_t> model = screen.pixels;
  std::uniform_int_distribution<int> x(-8, kW + 8), y(-8, kH + 8), colour(0, 0xFFFFFF), pick(0, 99);
  auto rect = [&] { return random_rect(rng, x, y); };
  auto both = [&](auto&& draw) {
    draw(canvas.dc());
    draw(shadow.dc());
  };
  int kept_steps = 0, taken_back = 0;
  for (int step = 0; step < 4000; ++step) {
    const int what = pick(rng);
    const std::vector<uint32_t> before = screen.pixels;
    if (what < 40) {
      const COLORREF pen = static_cast<COLORREF>(colour(rng)), brush = static_cast<COLORREF>(colour(rng));
      if (what < 22) {
        POINT p[5];
        for (POINT& q : p) q = {static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng))};
        both([&](HDC dc) {
          Tools tools(dc, pen, brush);
          Polygon(dc, p, 5);
        });
      } else if (what < 30) {
        // A rectangle, or now and then the whole bitmap (a clear).
        const RECT r = what < 27 ? rect() : RECT{-2, -2, kW + 2, kH + 2};
        both([&](HDC dc) {
          HBRUSH b = CreateSolidBrush(brush);
          FillRect(dc, &r, b);
          DeleteObject(b);
        });
      } else if (what < 38) {
        const int16_t x0 = static_cast<int16_t>(x(rng)), y0 = static_cast<int16_t>(y(rng));
        const int16_t x1 = static_cast<int16_t>(x(rng)), y1 = static_cast<int16_t>(y(rng));
        both([&](HDC dc) {
          Tools tools(dc, pen, Tools::kNone);
          MoveTo(dc, x0, y0);
          LineTo(dc, x1, y1);
        });
      } else {
        // Anything else takes the canvas back first.
        const int16_t px = static_cast<int16_t>(x(rng)), py = static_cast<int16_t>(y(rng));
        taken_back += gdi::any_on_surface();
        both([&](HDC dc) { SetPixel(dc, px, py, pen); });
      }
    } else if (what < 85) {
      // A repaint: whole, all but the last row and column, a rectangle, or a
      // rectangle through a clip of two boxes.
      const RECT r = what < 48 ? RECT{0, 0, kW, kH} : what < 56 ? RECT{0, 0, kW - 1, kH - 1} : rect();
      gdi::Region clip(gdi::Box{0, 0, kW, kH});
      if (what >= 75) {
        const RECT a = rect(), b = rect();
        clip = gdi::Region(gdi::Box{a.left, a.top, a.right, a.bottom});
        clip.add(gdi::Box{b.left, b.top, b.right, b.bottom});
        clip.intersect(gdi::Box{0, 0, kW, kH});
      }
      screen.paint(clip, [&](HDC dc) {
        BitBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
               canvas.dc(), r.left, r.top, SRCCOPY);
      });
      for (int yy = std::max<int>(r.top, 0); yy < std::min<int>(r.bottom, kH); ++yy)
        for (int xx = std::max<int>(r.left, 0); xx < std::min<int>(r.right, kW); ++xx)
          if (clip.contains(xx, yy)) model[static_cast<size_t>(yy) * kW + xx] = gdi::to_xrgb(shadow.at(xx, yy));
    } else if (what < 90) {
      // Someone else draws on the surface.
      const RECT r = rect();
      const COLORREF c = static_cast<COLORREF>(colour(rng));
      screen.paint(gdi::Region(gdi::Box{0, 0, kW, kH}), [&](HDC dc) {
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
      });
      model = screen.pixels;
    } else if (what < 95) {
      // The host writes its own pixels, and says so before and after.
      host::surface_changing(screen.pixels.data());
      const size_t at = static_cast<size_t>(pick(rng)) * 61 % screen.pixels.size();
      screen.pixels[at] = model[at] = static_cast<uint32_t>(colour(rng));
      ++screen.generation;
    } else {
      // The canvas is read: taken back, it holds what was drawn.
      taken_back += gdi::any_on_surface();
      const int px = pick(rng) % kW, py = pick(rng) % kH;
      ASSERT_EQ(canvas.at(px, py), shadow.at(px, py)) << "step " << step << " at " << px << "," << py;
    }
    kept_steps += gdi::any_on_surface();
    for (int i = 0; i < kW * kH; ++i)
      ASSERT_EQ(screen.pixels[static_cast<size_t>(i)], model[static_cast<size_t>(i)])
          << "step " << step << " (operation " << what << ") at " << i % kW << "," << i / kW;
    if (what < 90) {
      for (int i = 0; i < kW * kH; ++i) {
        if (screen.pixels[static_cast<size_t>(i)] == before[static_cast<size_t>(i)]) continue;
        ASSERT_TRUE((screen.rows[static_cast<size_t>(i / kW)] >> ((i % kW) >> Screen::kShift)) & 1)
            << "step " << step << " (operation " << what << ") changed " << i % kW << "," << i / kW << " unmarked";
      }
    }
    std::fill(screen.rows.begin(), screen.rows.end(), uint64_t{0});
  }
  // The run went through the kept state, and out of it, many times.
  EXPECT_GT(kept_steps, 1500);
  EXPECT_GT(taken_back, 50);
  for (int yy = 0; yy < kH; ++yy)
    for (int xx = 0; xx < kW; ++xx) ASSERT_EQ(canvas.at(xx, yy), shadow.at(xx, yy)) << xx << "," << yy;
}

// Pages of [p, p + bytes) in memory now.
size_t resident_pages(const void* p, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(p), bytes, in.data()) != 0) return SIZE_MAX;
  return static_cast<size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// Kept on a surface, a big bitmap gives its memory back to the system (a saver's
// canvas is in memory once, as the window's image, not twice), and keeps it so
// while it is drawn on and repainted; read, it is taken back whole.
TEST(SurfaceCopy, ABigBitmapKeptOnASurfaceHoldsNoMemoryOfItsOwn) {
  constexpr int w = 1024, h = 768;  // 3 MiB: memory mapped on its own
  Canvas canvas(w, h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0x00123456u);
  uint64_t generation = 0;
  host::Surface surface{pixels.data(), w, h, w, 0, 0, &generation};
  surface.lendable = true;
  auto paint = [&](const RECT& r) {
    HDC dc = gdi::CreateSurfaceDC(surface, 0, 0, gdi::Region(gdi::Box{0, 0, w - 1, h - 1}));
    ASSERT_NE(dc, nullptr);
    BitBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
           canvas.dc(), r.left, r.top, SRCCOPY);
    gdi::DeleteSurfaceDC(dc);
  };
  const gdi::Bitmap* bitmap = gdi::tables().bitmaps.get(kernel::handle_value(canvas.bitmap()));
  ASSERT_NE(bitmap, nullptr);
  const size_t bytes = bitmap->pixels.get_deleter().mapped;
  ASSERT_GT(bytes, 0u);
  {
    Tools tools(canvas.dc(), RGB(0, 0, 0), RGB(200, 100, 50));
    Rectangle(canvas.dc(), 10, 10, 500, 400);
  }
  ASSERT_GT(resident_pages(bitmap->pixels.get(), bytes), 0u);
  paint({0, 0, w, h});
  ASSERT_TRUE(gdi::any_on_surface());
  EXPECT_EQ(resident_pages(bitmap->pixels.get(), bytes), 0u);
  EXPECT_EQ(pixels[20 * w + 20], gdi::to_xrgb(RGB(200, 100, 50)));
  {
    Tools tools(canvas.dc(), RGB(0, 0, 0), RGB(10, 20, 30));
    const POINT p[4] = {{600, 100}, {900, 200}, {700, 700}, {650, 300}};
    Polygon(canvas.dc(), p, 4);
  }
  EXPECT_EQ(pixels[300 * w + 700], 0u) << "shown before the repaint";
  paint({600, 100, 900, 700});
  EXPECT_EQ(pixels[300 * w + 700], gdi::to_xrgb(RGB(10, 20, 30)));
  EXPECT_EQ(resident_pages(bitmap->pixels.get(), bytes), 0u);
  // Drawing that is never repainted does not pile up without end: the bitmap
  // takes its pixels back on the way, and they hold every figure.
  for (int i = 0; i < 400 && gdi::any_on_surface(); ++i) {
    Tools tools(canvas.dc(), RGB(0, 0, 0), RGB(i % 200, 7, 9));
    const POINT p[5] = {{0, 0}, {1000, 760}, {1000, 0}, {0, 760}, {500, 10}};
    Polygon(canvas.dc(), p, 5);
  }
  EXPECT_FALSE(gdi::any_on_surface());
  EXPECT_EQ(canvas.at(20, 20), RGB(200, 100, 50));
  paint({0, 0, w, h});
  ASSERT_TRUE(gdi::any_on_surface());
  {
    Tools tools(canvas.dc(), RGB(0, 0, 0), RGB(10, 20, 30));
    const POINT p[4] = {{600, 100}, {900, 200}, {700, 700}, {650, 300}};
    Polygon(canvas.dc(), p, 4);
  }
  paint({600, 100, 900, 700});
  // Read, it holds its drawing again, its margin (under the clip) included.
  EXPECT_EQ(canvas.at(700, 300), RGB(10, 20, 30));
  EXPECT_FALSE(gdi::any_on_surface());
  EXPECT_EQ(canvas.at(20, 20), RGB(200, 100, 50));
  EXPECT_EQ(canvas.at(w - 1, h - 1), RGB(0, 0, 0));
}

// The skipping is real: a pixel the host changes without counting it survives a
// repaint of a bitmap area that was not written since the last copy, and is put
// right as soon as the host counts, another DC draws, or the host keeps no count.
TEST(SurfaceCopy, OnlyWrittenColumnsMoveWhileNothingElseTouchedTheSurface) {
  enum Between { kNothing, kHostCounts, kOtherDraw, kNoCount };
  const struct {
    Between between;
    bool survives;
  } cases[] = {{kNothing, true}, {kHostCounts, false}, {kOtherDraw, false}, {kNoCount, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.between));
    Canvas canvas(kW, kH);
    canvas.clear(RGB(0, 0, 0));
    Screen screen;
    screen.counts = c.between != kNoCount;
    auto repaint = [&](const RECT& r) {
      screen.paint(gdi::Region(gdi::Box{0, 0, kW, kH}), [&](HDC dc) {
        BitBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
               canvas.dc(), r.left, r.top, SRCCOPY);
      });
    };
    repaint({0, 0, kW, kH});
    ASSERT_EQ(screen.pixels[0], 0u);
    // A pixel changes behind GDI's back (the sentinel), then a figure elsewhere in the rectangle.
    screen.pixels[5 * kW + 5] = 0x00ABCDEFu;
    if (c.between == kHostCounts) ++screen.generation;
    if (c.between == kOtherDraw)
      screen.paint(gdi::Region(gdi::Box{0, 0, kW, kH}), [&](HDC dc) { SetPixel(dc, 90, 60, RGB(1, 2, 3)); });
    {
      Tools tools(canvas.dc(), RGB(0, 0, 0), RGB(200, 10, 10));
      Rectangle(canvas.dc(), 20, 20, 40, 40);
    }
    repaint({0, 0, 50, 50});
    EXPECT_EQ(screen.pixels[5 * kW + 5] == 0x00ABCDEFu, c.survives);
    // The figure itself arrived in every case.
    EXPECT_EQ(screen.pixels[30 * kW + 30], gdi::to_xrgb(RGB(200, 10, 10)));
  }
}

// A bitmap filled whole in one colour copies the tiles written since and fills
// the rest with that colour. Cleared between repaints, through clips, repainted
// whole, all but its last row and column (as the saver does after a clear) or in
// pieces, at two tile sizes: the surface ends as a full copy would leave it.
TEST(SurfaceCopy, AClearedBitmapCopiesAsAFullCopyWould) {
  const struct { int w, h; } sizes[] = {{96, 64}, {300, 40}};  // tiles of 2 and of 8 pixels
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.w);
    const int w = size.w, h = size.h;
    std::mt19937 rng(7);
    Canvas canvas(w, h);
    std::vector<uint32_t> screen(static_cast<size_t>(w) * h, 0x00123456u), model = screen;
    uint64_t generation = 0;
    std::uniform_int_distribution<int> x(-8, w + 8), y(-8, h + 8), colour(0, 0xFFFFFF), pick(0, 99);
    auto rect = [&] { return random_rect(rng, x, y); };
    auto paint = [&](const RECT& r) {
      const gdi::Box clip{std::max<int>(r.left, 0), std::max<int>(r.top, 0), std::min<int>(r.right, w),
                          std::min<int>(r.bottom, h)};
      HDC dc = gdi::CreateSurfaceDC({screen.data(), w, h, w, 0, 0, &generation}, 0, 0, gdi::Region(clip));
      ASSERT_NE(dc, nullptr);
      BitBlt(dc, r.left, r.top, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top),
             canvas.dc(), r.left, r.top, SRCCOPY);
      gdi::DeleteSurfaceDC(dc);
      for (int yy = clip.top; yy < clip.bottom; ++yy)
        for (int xx = clip.left; xx < clip.right; ++xx)
          model[static_cast<size_t>(yy) * w + xx] = gdi::to_xrgb(canvas.at(xx, yy));
    };
    const RECT whole{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    for (int step = 0; step < 1500; ++step) {
      const int what = pick(rng);
      if (what < 20) {
        // A clear: the whole bitmap, sometimes by a rectangle larger than it, or
        // through a clip that keeps part of it out (then it is no clear at all).
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(colour(rng)));
        RECT r = what < 12 ? whole : RECT{-3, -3, static_cast<int16_t>(w + 3), static_cast<int16_t>(h + 3)};
        if (what >= 16) {
          SaveDC(canvas.dc());
          IntersectClipRect(canvas.dc(), 0, 0, static_cast<int16_t>(w - 1 - step % 3), static_cast<int16_t>(h));
        }
        FillRect(canvas.dc(), &r, b);
        if (what >= 16) RestoreDC(canvas.dc(), -1);
        DeleteObject(b);
      } else if (what < 50) {
        Tools tools(canvas.dc(), static_cast<COLORREF>(colour(rng)), static_cast<COLORREF>(colour(rng)));
        POINT p[5];
        for (POINT& q : p) q = {static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng))};
        Polygon(canvas.dc(), p, 5);
      } else if (what < 90) {
        // A repaint: whole, all but the last row and column, or a rectangle.
        const RECT r = what < 62   ? whole
                       : what < 74 ? RECT{0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)}
                                   : rect();
        paint(r);
      } else if (what < 95) {
        // Someone else writes the surface through GDI.
        const RECT r = rect();
        HDC dc =
            gdi::CreateSurfaceDC({screen.data(), w, h, w, 0, 0, &generation}, 0, 0, gdi::Region(gdi::Box{0, 0, w, h}));
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(colour(rng)));
        FillRect(dc, &r, b);
        DeleteObject(b);
        gdi::DeleteSurfaceDC(dc);
        model = screen;
      } else {
        // The host changes a pixel of its own, and counts it.
        const size_t at = static_cast<size_t>(pick(rng)) * 7 % screen.size();
        screen[at] = model[at] = static_cast<uint32_t>(colour(rng));
        ++generation;
      }
      for (size_t i = 0; i < screen.size(); ++i)
        ASSERT_EQ(screen[i], model[i]) << "step " << step << " (operation " << what << ") at " << i % w << "," << i / w;
    }
  }
}

// A figure filled without a pen tells the record every tile it wrote, whatever
// the tile's width: its pixels alone reach the surface, on a bitmap's copy and
// through a host's rows. Star figures of many vertices at widths whose tiles go
// from one pixel to 128, off every edge, and on a bitmap large enough that a
// figure's interior is written a band of rows at a time.
TEST(SurfaceCopy, AFigureWithoutAPenMarksEveryTileItWrites) {
  const struct {
    int w, h, steps;
  } sizes[] = {{40, 24, 200},   {96, 24, 200},   {200, 24, 200},  {400, 24, 200}, {700, 24, 200},
               {1500, 24, 200}, {3000, 24, 200}, {5000, 24, 200}, {4100, 600, 6}};
  for (const auto& size : sizes) {
    const int w = size.w, h = size.h;
    SCOPED_TRACE(w);
    std::mt19937 rng(static_cast<uint32_t>(w));
    Canvas canvas(w, h);
    canvas.clear(RGB(0, 0, 0));
    std::vector<uint32_t> screen(static_cast<size_t>(w) * h, 0x00123456u);
    std::vector<uint64_t> rows(h, 0);
    int shift = 0;
    while ((64 << shift) < w) ++shift;
    uint64_t generation = 0;
    auto surface = [&] {
      host::Surface s{screen.data(), w, h, w, 0, 0, &generation};
      s.changed_rows = rows.data();
      s.changed_shift = shift;
      return s;
    };
    auto blit = [&] {
      HDC dc = gdi::CreateSurfaceDC(surface(), 0, 0, gdi::Region(gdi::Box{0, 0, w, h}));
      ASSERT_NE(dc, nullptr);
      BitBlt(dc, 0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h), canvas.dc(), 0, 0, SRCCOPY);
      gdi::DeleteSurfaceDC(dc);
    };
    blit();
    std::uniform_int_distribution<int> x(-20, w + 20), y(-10, h + 10), n(3, 40), colour(1, 0xFFFFFF);
    for (int step = 0; step < size.steps; ++step) {
      POINT p[40];
      const int count = n(rng);
      for (int i = 0; i < count; ++i) p[i] = {static_cast<int16_t>(x(rng)), static_cast<int16_t>(y(rng))};
      const COLORREF c = static_cast<COLORREF>(colour(rng));
      {
        Tools tools(canvas.dc(), Tools::kNone, c);
        Polygon(canvas.dc(), p, static_cast<int16_t>(count));
      }
      blit();
      for (int i = 0; i < w * h; ++i)
        ASSERT_EQ(screen[static_cast<size_t>(i)], gdi::to_xrgb(canvas.at(i % w, i / w)))
            << "step " << step << " at " << i % w << "," << i / w;
      // The same figure on the surface itself: every pixel it changed is in its row's record.
      const std::vector<uint32_t> before = screen;
      std::fill(rows.begin(), rows.end(), uint64_t{0});
      HDC dc = gdi::CreateSurfaceDC(surface(), 0, 0, gdi::Region(gdi::Box{0, 0, w, h}));
      ASSERT_NE(dc, nullptr);
      {
        Tools tools(dc, Tools::kNone, c ^ 0x00FFFFFFu);
        Polygon(dc, p, static_cast<int16_t>(count));
      }
      gdi::DeleteSurfaceDC(dc);
      for (int i = 0; i < w * h; ++i) {
        if (screen[static_cast<size_t>(i)] == before[static_cast<size_t>(i)]) continue;
        ASSERT_TRUE((rows[static_cast<size_t>(i / w)] >> ((i % w) >> shift)) & 1)
            << "step " << step << " changed " << i % w << "," << i / w << " unmarked";
      }
      std::fill(rows.begin(), rows.end(), uint64_t{0});
      blit();
    }
  }
}

}  // namespace
}  // namespace gdi_test
