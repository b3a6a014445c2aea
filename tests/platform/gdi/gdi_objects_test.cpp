// Objects and DCs: selection, deletion, stock objects, bad handles, sizes, live counts, saved states.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "gdi/font_engine.h"
#include "gdi/helpers.h"
#include "gdi_fixture.h"
#include "gdi_private.h"
#include "host/headless/headless_host.h"

namespace gdi_test {
namespace {

TEST(MemoryDC, StartsWithTheDocumentedDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // The stock 1 x 1 bitmap, BLACK_PEN and WHITE_BRUSH come back from the first selections.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 3);
  HGDIOBJ first_bitmap = SelectObject(dc, bitmap);
  BITMAP bm{};
  ASSERT_EQ(GetObject(first_bitmap, sizeof bm, &bm), static_cast<int16_t>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, GetStockObject(ANSI_VAR_FONT)), GetStockObject(SYSTEM_FONT));
  // ALTERNATE, text black, background white and OPAQUE.
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(9, 9, 9)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // A second selection returns the object selected by the first.
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_EQ(SelectObject(dc, first_bitmap), bitmap);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(MemoryDC, ACompatibleDCOfAnotherDCIsAnOrdinaryMemoryDC) {
  Canvas c(2, 2);
  HDC other = CreateCompatibleDC(c.dc());
  ASSERT_NE(other, nullptr);
  const gdi::DC* dc = gdi::dc_from_handle(other);
  EXPECT_EQ(dc->kind, gdi::DCKind::Memory);
  EXPECT_EQ(dc->width, 1);
  EXPECT_TRUE(DeleteDC(other));
}

TEST(Objects, DeleteRefusesSelectedAndStockObjects) {
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(a, 4, 4);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  HGDIOBJ old_bitmap = SelectObject(a, bitmap);
  HGDIOBJ old_pen = SelectObject(a, pen);
  // Still selected: refused, and the object stays usable.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_TRUE(LineTo(a, 3, 0));
  EXPECT_EQ(GetPixel(a, 0, 0), RGB(1, 1, 1));
  // A bitmap is selected into one DC at a time; a pen may be in several.
  EXPECT_EQ(SelectObject(b, bitmap), nullptr);
  HGDIOBJ b_old_pen = SelectObject(b, pen);
  EXPECT_EQ(b_old_pen, GetStockObject(BLACK_PEN));
  SelectObject(b, b_old_pen);
  // Stock objects are never deleted.
  for (int index : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, ANSI_VAR_FONT})
    EXPECT_FALSE(DeleteObject(GetStockObject(static_cast<int16_t>(index)))) << index;
  EXPECT_FALSE(DeleteObject(old_bitmap));  // the stock 1 x 1 bitmap
  // Deselected, the bitmap moves to the other DC, then deletes once free.
  SelectObject(a, old_bitmap);
  SelectObject(a, old_pen);
  EXPECT_NE(SelectObject(b, bitmap), nullptr);
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteObject(pen));
  // Deleting the DC lets go of what it held.
  EXPECT_TRUE(DeleteDC(b));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(a));
}

TEST(Objects, DeadAndWrongKindHandlesFail) {
  Canvas c(4, 4);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_TRUE(DeleteObject(brush));
  HDC dead_dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(DeleteDC(dead_dc));
  HRGN region = CreateRectRgn(0, 0, 2, 2);
  HDC as_dc = reinterpret_cast<HDC>(brush);
  HDC wrong_dc = reinterpret_cast<HDC>(region);
  RECT r{0, 0, 2, 2};
  POINT pts[] = {{0, 0}, {2, 0}, {0, 2}};
  BITMAP bm;
  // Each call gives its failure value for a dead, a wrong-kind and a made-up handle.
  for (HDC bad : {dead_dc, as_dc, wrong_dc, reinterpret_cast<HDC>(uintptr_t{0x12345678}), static_cast<HDC>(nullptr)}) {
    if (bad) {
      EXPECT_EQ(CreateCompatibleDC(bad), nullptr);  // null asks for a screen-compatible DC
    }
    EXPECT_FALSE(DeleteDC(bad));
    EXPECT_EQ(CreateCompatibleBitmap(bad, 4, 4), nullptr);
    EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_FALSE(Polygon(bad, pts, 3));
    EXPECT_FALSE(LineTo(bad, 1, 1));
    EXPECT_EQ(MoveTo(bad, 1, 1), 0u);
    EXPECT_FALSE(Rectangle(bad, 0, 0, 2, 2));
    EXPECT_FALSE(PatBlt(bad, 0, 0, 2, 2, BLACKNESS));
    EXPECT_FALSE(BitBlt(bad, 0, 0, 2, 2, c.dc(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 2, 2, bad, 0, 0, SRCCOPY));
    EXPECT_EQ(FillRect(bad, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(GetPixel(bad, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(SetPixel(bad, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetDeviceCaps(bad, BITSPIXEL), 0);
    EXPECT_EQ(SaveDC(bad), 0);
    EXPECT_FALSE(RestoreDC(bad, -1));
    EXPECT_EQ(SetPolyFillMode(bad, WINDING), 0);
    EXPECT_EQ(SelectClipRgn(bad, nullptr), ERROR);
    EXPECT_EQ(GetClipBox(bad, &r), ERROR);
  }
  // Dead or wrong-kind objects given to a live DC.
  EXPECT_EQ(SelectObject(c.dc(), brush), nullptr);
  EXPECT_EQ(SelectObject(c.dc(), c.dc()), nullptr);
  EXPECT_EQ(FillRect(c.dc(), &r, brush), 0);
  EXPECT_EQ(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(region)), 0);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(c.dc()));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(GetObject(brush, sizeof bm, &bm), 0);
  EXPECT_EQ(CombineRgn(region, region, reinterpret_cast<HRGN>(brush), RGN_OR), ERROR);
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(17), nullptr);
  EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
  // Nothing was drawn by any of it.
  EXPECT_EQ(c.pixels_of(RGB(0, 0, 0)).size(), 16u);
  EXPECT_TRUE(DeleteObject(region));
}

TEST(Objects, AbsurdBitmapSizesFailWithoutACrash) {
  HDC dc = CreateCompatibleDC(nullptr);
  const gdi::LiveCounts before = gdi::live_counts();
  // Zero, negative, and more than 1 GiB of pixels all fail with 0.
  const int16_t sizes[][2] = {{0, 10}, {10, 0}, {-1, 10}, {10, -32768}, {32767, 32767}, {32767, 8193}};
  for (const auto& s : sizes) EXPECT_EQ(CreateCompatibleBitmap(dc, s[0], s[1]), nullptr) << s[0] << "x" << s[1];
  EXPECT_TRUE(counts_equal(gdi::live_counts(), before));
  // A long thin one is fine.
  HBITMAP wide = CreateCompatibleBitmap(dc, 32767, 1);
  ASSERT_NE(wide, nullptr);
  BITMAP bm{};
  EXPECT_EQ(GetObject(wide, sizeof bm, &bm), static_cast<int16_t>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 32767);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_TRUE(DeleteObject(wide));
  EXPECT_TRUE(DeleteDC(dc));
}

// Whether the kernel may back the mapping holding `p` with huge pages (its
// THPeligible line); false when it says nothing.
bool huge_page_eligible(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &from, &to) == 2 && line.find(':') > line.find(' '))
      inside = from <= at && at < to;
    else if (inside && line.rfind("THPeligible:", 0) == 0) return line.find('1') != std::string::npos;
  }
  return false;
}

// Pixels start black at every size; from 2 MiB up they start on a huge page's
// boundary, with the kernel asked for huge pages (where it gives them at all), and
// take no more than the page their last pixel is on: not a huge page mostly unused.
TEST(Objects, BitmapPixelsStartBlackAndBigOnesOnHugePages) {
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(thp, modes);
  const bool thp_on = !modes.empty() && modes.find("[never]") == std::string::npos;
  constexpr size_t kHuge = size_t{2} << 20;
  for (size_t count : {size_t{1}, size_t{1000}, kHuge / 4 - 1, kHuge / 4, size_t{1920} * 1080 + 7}) {
    gdi::Pixels pixels = gdi::allocate_pixels(count);
    ASSERT_NE(pixels, nullptr) << count;
    EXPECT_EQ(std::count(pixels.get(), pixels.get() + count, 0u), static_cast<ptrdiff_t>(count)) << count;
    pixels[count - 1] = 0x00ffffffu;
    if (count * 4 >= kHuge) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(pixels.get()) % kHuge, 0u) << count;
      const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
      EXPECT_EQ(pixels.get_deleter().mapped % page, 0u) << count;
      EXPECT_GE(pixels.get_deleter().mapped, count * 4) << count;
      EXPECT_LT(pixels.get_deleter().mapped, count * 4 + page) << count;
      if (thp_on) {
        EXPECT_TRUE(huge_page_eligible(pixels.get())) << count;
      }
    } else {
      EXPECT_EQ(pixels.get_deleter().mapped, 0u) << count;
    }
  }
}

TEST(Objects, LiveCountsReturnToZeroAfterACycle) {
  const gdi::LiveCounts before = gdi::live_counts();
  {
    // The canvas's frame: DC, bitmap, pen, brush, region, font; select, draw, select back, delete.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 16);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(200, 10, 10));
    LOGFONT lf{};
    lf.lfHeight = 8;
    HFONT font = gdi::create_font_object(lf);
    HRGN region = CreateRectRgn(1, 1, 10, 10);
    const gdi::LiveCounts during = gdi::live_counts();
    EXPECT_EQ(during.dcs, before.dcs + 1);
    EXPECT_EQ(during.bitmaps, before.bitmaps + 1);
    EXPECT_EQ(during.pens, before.pens + 1);
    EXPECT_EQ(during.brushes, before.brushes + 1);
    EXPECT_EQ(during.fonts, before.fonts + 1);
    EXPECT_EQ(during.regions, before.regions + 1);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_font = SelectObject(dc, font);
    SelectClipRgn(dc, region);
    const POINT pts[] = {{0, 0}, {15, 3}, {4, 15}};
    Polygon(dc, pts, 3);
    SaveDC(dc);
    SelectObject(dc, old_pen);
    RestoreDC(dc, -1);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(region));
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  EXPECT_TRUE(counts_equal(gdi::live_counts(), before));
}

TEST(Objects, FontsKeepTheirLogfont) {
  LOGFONT lf{};
  lf.lfHeight = -11;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Helv");
  HFONT font = gdi::create_font_object(lf);
  const LOGFONT* stored = gdi::font_from_handle(font);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::memcmp(stored, &lf, sizeof lf), 0);
  LOGFONT back{};
  EXPECT_EQ(GetObject(font, sizeof back, &back), static_cast<int16_t>(sizeof back));
  EXPECT_STREQ(back.lfFaceName, "Helv");
  EXPECT_NE(gdi::font_from_handle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT))), nullptr);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(gdi::font_from_handle(font), nullptr);
}

TEST(SavedState, RestoreBringsBackObjectsAttributesAndClip) {
  Canvas c(8, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
  const int16_t level = SaveDC(c.dc());
  EXPECT_EQ(level, 1);
  HGDIOBJ before_pen = SelectObject(c.dc(), pen);
  SetPolyFillMode(c.dc(), WINDING);
  MoveTo(c.dc(), 5, 5);
  IntersectClipRect(c.dc(), 0, 0, 2, 2);
  EXPECT_EQ(SaveDC(c.dc()), 2);
  SetTextColor(c.dc(), RGB(1, 1, 1));
  // A pen held by a saved state is in use too.
  SelectObject(c.dc(), before_pen);
  EXPECT_FALSE(DeleteObject(pen));
  // Restoring level 1 drops level 2 as well.
  EXPECT_TRUE(RestoreDC(c.dc(), level));
  EXPECT_EQ(GetPolyFillMode(c.dc()), ALTERNATE);
  EXPECT_EQ(MoveTo(c.dc(), 0, 0), static_cast<DWORD>(MAKELONG(0, 0)));
  RECT box{};
  EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 8);
  EXPECT_EQ(SelectObject(c.dc(), GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(RestoreDC(c.dc(), -1));
  EXPECT_FALSE(RestoreDC(c.dc(), 0));
  EXPECT_TRUE(DeleteObject(pen));
  {
    // The scope guard of platform code puts the state back.
    gdi::ScopedDCState guard(c.dc());
    SetBkMode(c.dc(), TRANSPARENT);
  }
  EXPECT_EQ(SetBkMode(c.dc(), OPAQUE), OPAQUE);
}

TEST(DeviceCaps, ScreenAndFormat) {
  Canvas c(2, 2);
  EXPECT_GT(GetDeviceCaps(c.dc(), HORZRES), 0);
  EXPECT_GT(GetDeviceCaps(c.dc(), VERTRES), 0);
  EXPECT_EQ(GetDeviceCaps(c.dc(), BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(c.dc(), PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
}

// The display's resolution comes to the nearest step; the logical resolution, the
// stock fonts and the dialog font's pixels follow it.
TEST(DeviceCaps, ResolutionStepsAndTheFontsThatFollowThem) {
  struct Row {
    int display;  // what the host says
    int step;     // LOGPIXELSX and Y
    int system;   // the system font's cell
    int helv8;    // 8 points, as dialogs ask for them (a negative character height)
  };
  const Row rows[] = {
      {96, 96, 16, -11},   {0, 96, 16, -11},    {-20, 96, 16, -11},  {108, 96, 16, -11},
      {109, 120, 20, -14}, {120, 120, 20, -14}, {132, 120, 20, -14}, {133, 144, 24, -17},
      {168, 144, 24, -17}, {169, 192, 32, -22}, {192, 192, 32, -22}, {400, 192, 32, -22},
  };
  auto& screen = static_cast<host::HeadlessHost&>(host::current());
  Canvas c(2, 2);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.display);
    screen.set_dpi(row.display);
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSX), row.step);
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), row.step);
    LOGFONT system{};
    ASSERT_EQ(GetObject(GetStockObject(SYSTEM_FONT), sizeof system, &system), int16_t(sizeof system));
    EXPECT_EQ(system.lfHeight, row.system);
    // A DC's default font is the same stock font, realized at today's size.
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc(), &tm);
    EXPECT_NEAR(tm.tmHeight, row.system, 1);
    EXPECT_EQ(gdi::fonts::dialog_logfont(8, "Helv").lfHeight, row.helv8);
    // A font of height 0 is the device's default size: the system font's cell.
    LOGFONT default_size{};
    std::strcpy(default_size.lfFaceName, "Helv");
    EXPECT_NEAR(gdi::fonts::realize(default_size).metrics().height, row.system, 1);
  }
  screen.set_dpi(96);
}

}  // namespace
}  // namespace gdi_test
