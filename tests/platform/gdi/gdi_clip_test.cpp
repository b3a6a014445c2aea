// Clipping: regions, clip regions of DCs, surface DCs, and BitBlt against both.
#include <numeric>

#include "gdi_fixture.h"
#include "gdi/surface_dc.h"

namespace gdi_test {
namespace {

constexpr COLORREF kInk = RGB(250, 20, 30);

// A canvas whose pixel (x, y) holds a colour unique to it.
void paint_gradient(Canvas& c) {
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      SetPixel(c.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y), RGB(x * 7 + 1, y * 5 + 1, 77));
}
COLORREF gradient(int x, int y) { return RGB(x * 7 + 1, y * 5 + 1, 77); }

TEST(Regions, CombineAndBoxes) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(15, 5, 5, 20);  // given backwards: put in order
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  RECT r{};
  EXPECT_EQ(GetRgnBox(b, &r), SIMPLEREGION);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 15);
  EXPECT_EQ(GetRgnBox(d, &r), NULLREGION);
  // Each mode's type and bounds.
  struct Case {
    int16_t mode, type;
    RECT bounds;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},  {RGN_OR, COMPLEXREGION, {0, 0, 15, 20}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 20}}, {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
  };
  for (const Case& cs : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, cs.mode), cs.type) << cs.mode;
    GetRgnBox(d, &r);
    EXPECT_EQ(r.left, cs.bounds.left) << cs.mode;
    EXPECT_EQ(r.top, cs.bounds.top) << cs.mode;
    EXPECT_EQ(r.right, cs.bounds.right) << cs.mode;
    EXPECT_EQ(r.bottom, cs.bounds.bottom) << cs.mode;
  }
  // The destination may be an operand.
  EXPECT_EQ(CombineRgn(a, a, a, RGN_XOR), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, b, 99), ERROR);
  for (HRGN h : {a, b, d}) EXPECT_TRUE(DeleteObject(h));
}

TEST(Clip, DrawingStaysInsideTheClipRegion) {
  Canvas c(12, 12);
  // Clip to two separate boxes.
  HRGN left = CreateRectRgn(1, 1, 4, 11);
  HRGN right = CreateRectRgn(7, 2, 11, 6);
  CombineRgn(left, left, right, RGN_OR);
  EXPECT_EQ(SelectClipRgn(c.dc(), left), COMPLEXREGION);
  // The DC keeps its own copy of the region.
  DeleteObject(left);
  DeleteObject(right);
  RECT box{};
  EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.right, 11);
  EXPECT_EQ(box.bottom, 11);
  {
    Tools tools(c.dc(), kInk, kInk);
    const POINT tri[] = {{-5, 0}, {20, 0}, {6, 20}};
    Polygon(c.dc(), tri, 3);
    MoveTo(c.dc(), 0, 11);
    LineTo(c.dc(), 12, 11);
  }
  HBRUSH brush = CreateSolidBrush(kInk);
  RECT all{0, 0, 12, 12};
  FillRect(c.dc(), &all, brush);
  // Only the clip's pixels changed.
  EXPECT_EQ(c.pixels_of(kInk), box_set(1, 1, 3, 10) | box_set(7, 2, 10, 5));
  // IntersectClipRect narrows it further.
  EXPECT_EQ(IntersectClipRect(c.dc(), 0, 0, 2, 2), SIMPLEREGION);
  EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(c.dc(), 5, 5, 5, 9), NULLREGION);
  FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(c.pixels_of(RGB(255, 255, 255)).empty());
  DeleteObject(brush);
}

TEST(SurfaceDC, OffsetAndClipInSurfacePixels) {
  std::vector<uint32_t> pixels(20 * 10, 0x00112233u);
  host::Surface surface{pixels.data(), 16, 10, 20, 0, 0};  // stride wider than the width
  gdi::Region clip(gdi::Box{4, 2, 30, 8});                 // reaches past the surface
  HDC dc = gdi::CreateSurfaceDC(surface, 3, 2, clip);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0xAA, 0xBB, 0xCC));
  RECT all{-10, -10, 100, 100};
  FillRect(dc, &all, brush);
  // Device (x, y) is surface (x + 3, y + 2); only the clip inside the surface changes.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 4 && x < 16 && y >= 2 && y < 8;
      EXPECT_EQ(pixels[y * 20 + x], inside ? 0x00AABBCCu : 0x00112233u) << x << "," << y;
    }
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0xAA, 0xBB, 0xCC));  // surface (4, 2)
  EXPECT_EQ(GetPixel(dc, 0, 0), 0xFFFFFFFFu);            // surface (3, 2): clipped
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 13);
  // A compatible DC of it is an ordinary memory DC; a surface DC takes no bitmap.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
  EXPECT_NE(SelectObject(memory, bitmap), nullptr);
  // Each kind of DC is freed only its own way.
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(gdi::DeleteSurfaceDC(memory));
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_TRUE(gdi::DeleteSurfaceDC(dc));
  EXPECT_FALSE(gdi::DeleteSurfaceDC(dc));
  DeleteObject(bitmap);
  DeleteObject(brush);
}

TEST(SurfaceDC, AnEmptySurfaceDrawsNothing) {
  HDC desktop = gdi::CreateSurfaceDC(host::Surface{}, 0, 0, gdi::Region(gdi::Box{0, 0, 640, 480}));
  ASSERT_NE(desktop, nullptr);
  RECT all{0, 0, 640, 480};
  EXPECT_NE(FillRect(desktop, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  const POINT tri[] = {{0, 0}, {600, 0}, {0, 400}};
  EXPECT_TRUE(Polygon(desktop, tri, 3));
  EXPECT_EQ(GetPixel(desktop, 1, 1), 0xFFFFFFFFu);
  RECT box{1, 1, 1, 1};
  EXPECT_EQ(GetClipBox(desktop, &box), NULLREGION);
  // Bitmaps compatible with it are 32-bit.
  HBITMAP bitmap = CreateCompatibleBitmap(desktop, 640, 480);
  BITMAP bm{};
  GetObject(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(gdi::DeleteSurfaceDC(desktop));
}

TEST(BitBlt, ClippedToTheDestinationRegionAndBothBitmaps) {
  Canvas src(8, 8), dst(10, 10);
  paint_gradient(src);
  dst.clear(kInk);
  // The destination's clip: an L of two boxes.
  HRGN clip = CreateRectRgn(0, 0, 10, 3);
  HRGN leg = CreateRectRgn(0, 3, 3, 10);
  CombineRgn(clip, clip, leg, RGN_OR);
  SelectClipRgn(dst.dc(), clip);
  DeleteObject(clip);
  DeleteObject(leg);
  // Destination (x, y) takes source (x - 1, y + 2); the block overhangs both bitmaps.
  EXPECT_TRUE(BitBlt(dst.dc(), -2, -3, 14, 14, src.dc(), -3, -1, SRCCOPY));
  SelectClipRgn(dst.dc(), nullptr);  // to read every pixel back
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const int sx = x - 1, sy = y + 2;
      const bool in_clip = y < 3 || x < 3;
      const bool in_source = sx >= 0 && sx < 8 && sy >= 0 && sy < 8;
      // Pixels outside the clip or without a source pixel never change.
      EXPECT_EQ(GetPixel(dst.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y)),
                in_clip && in_source ? gradient(sx, sy) : kInk)
          << x << "," << y;
    }
  // The source is read, never changed.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(GetPixel(src.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y)), gradient(x, y));
  // Empty or negative blocks copy nothing.
  const auto before = dst.snapshot();
  EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 0, 5, src.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(dst.dc(), 5, 5, -3, 5, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.snapshot(), before);
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
  // Every direction of overlap, with a simple clip and with a clip in two pieces.
  const int shifts[][2] = {{2, 1}, {-2, -1}, {3, -2}, {-1, 3}, {0, 2}, {2, 0}};
  for (bool split : {false, true}) {
    for (const auto& s : shifts) {
      Canvas c(9, 9);
      paint_gradient(c);
      if (split) {
        HRGN a = CreateRectRgn(0, 0, 9, 4);
        HRGN b = CreateRectRgn(0, 5, 4, 9);
        CombineRgn(a, a, b, RGN_OR);
        SelectClipRgn(c.dc(), a);
        DeleteObject(a);
        DeleteObject(b);
      }
      BitBlt(c.dc(), static_cast<int16_t>(1 + s[0]), static_cast<int16_t>(1 + s[1]), 6, 6, c.dc(), 1, 1, SRCCOPY);
      SelectClipRgn(c.dc(), nullptr);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
          const int sx = x - s[0], sy = y - s[1];
          const bool in_block = sx >= 1 && sx < 7 && sy >= 1 && sy < 7;
          const bool in_clip = !split || y < 4 || (y >= 5 && x < 4);
          // Copied pixels show the source as it was before the copy.
          EXPECT_EQ(GetPixel(c.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y)),
                    in_block && in_clip ? gradient(sx, sy) : gradient(x, y))
              << "shift " << s[0] << "," << s[1] << " split " << split << " at " << x << "," << y;
        }
    }
  }
}

TEST(BitBlt, OtherOperations) {
  Canvas a(4, 4), b(4, 4);
  // The operations without a source work as PatBlt; others fail.
  EXPECT_TRUE(BitBlt(a.dc(), 0, 0, 2, 2, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(a.pixels_of(RGB(255, 255, 255)), box_set(0, 0, 1, 1));
  EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 2, 2, b.dc(), 0, 0, 0x00EE0086UL));
}

}  // namespace
}  // namespace gdi_test
