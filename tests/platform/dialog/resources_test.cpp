// The binary formats the dialog manager reads: the 16-bit dialog template and
// the icon resources, and the icon they give on a DC.
#include <gtest/gtest.h>

#include <array>

#include "dialog_fixture.h"
#include "gdi_private.h"
#include "dialog_private.h"
#include "dialog_template.h"

namespace {

using dialog_test::dialog_template;
using user::dialog::parse_template;

// Builds the template that the reading and truncation tests share. The class bytes 0x80, 0x82 and
// 0x81 must come back as BUTTON, STATIC and EDIT, and the second item names its content by the
// number 102 instead of by text. No font is passed here, so the one the reading test expects comes
// from dialog_template.
std::vector<uint8_t> sample_template() {
  return dialog_template(0x90C800C0, 34, 32, 189, 153, "Caption",
                         {
                             {0x80, 1, 0x50030001, 102, 133, 67, 16, "OK"},
                             {0x82, 0xFFFF, 0x50000003, 5, 6, 18, 20, "", 102},
                             {0x81, 1000, 0x50810080, 150, 94, 30, 13, ""},
                         });
}

TEST(DialogTemplate, ReadsHeaderFontAndItemsInOrder) {
  std::vector<uint8_t> bytes = sample_template();
  auto t = parse_template(bytes.data(), bytes.size());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->style, 0x90C800C0u);
  EXPECT_EQ(t->x, 34);
  EXPECT_EQ(t->y, 32);
  EXPECT_EQ(t->cx, 189);
  EXPECT_EQ(t->cy, 153);
  EXPECT_EQ(t->caption, "Caption");
  EXPECT_TRUE(t->class_name.empty());
  ASSERT_TRUE(t->has_font);
  EXPECT_EQ(t->point_size, 8);
  EXPECT_EQ(t->face_name, "Helv");
  ASSERT_EQ(t->items.size(), 3u);
  EXPECT_EQ(t->items[0].class_name, "BUTTON");
  EXPECT_EQ(t->items[0].id, 1);
  EXPECT_EQ(t->items[0].style, 0x50030001u);
  EXPECT_EQ(t->items[0].text.text, "OK");
  EXPECT_EQ(t->items[1].class_name, "STATIC");
  EXPECT_TRUE(t->items[1].text.is_ordinal);
  EXPECT_EQ(t->items[1].text.ordinal, 102);
  EXPECT_EQ(t->items[2].class_name, "EDIT");
  EXPECT_EQ(t->items[2].id, 1000);
  EXPECT_EQ(t->items[2].x, 150);
  EXPECT_EQ(t->items[2].cy, 13);
}

TEST(DialogTemplate, NamedClassesMenusAndCreationData) {
  // All words are little-endian and nothing is padded. After the style come a one-byte item count
  // (1) and the words x, y, cx, cy = 1, 2, 3, 4. The item repeats the four words, then has id 9
  // and style 0x50000000. The byte 2 after "hi" is the length of the creation data, so changing
  // that data means changing the length too.
  std::vector<uint8_t> b = {0x00, 0x00, 0xC0, 0x80,  // style WS_POPUP | WS_CAPTION, no DS_SETFONT
                            1,    1,    0,    2,    0,    3,   0, 4, 0, 0xFF, 7, 0,  // menu: ordinal 7
                            'M',  'y',  0,                                           // class "My"
                            0,                                                       // empty caption
                            1,    0,    2,    0,    3,    0,   4, 0, 9, 0,    0, 0,
                            0,    0x50, 'W',  'i',  'd',  0,      // class by name
                            'h',  'i',  0,    2,    0xAB, 0xCD};  // text, two bytes of creation data
  auto t = parse_template(b.data(), b.size());
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->menu.is_ordinal);
  EXPECT_EQ(t->menu.ordinal, 7);
  EXPECT_EQ(t->class_name, "My");
  // With DS_SETFONT clear, the first item starts right after the caption. A parser that looked for
  // a font here would eat the item's coordinates.
  EXPECT_FALSE(t->has_font);
  ASSERT_EQ(t->items.size(), 1u);
  EXPECT_EQ(t->items[0].class_name, "Wid");
  EXPECT_EQ(t->items[0].text.text, "hi");
  EXPECT_EQ(t->items[0].extra, (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST(DialogTemplate, EveryTruncationIsRejected) {
  std::vector<uint8_t> bytes = sample_template();
  // Tries each proper prefix, from no bytes to all but the last, so the cut falls once inside
  // every field and string. The buffer behind the pointer is still whole, which means the parser
  // has to go by the size it is given.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(parse_template(bytes.data(), n)) << n << " bytes";
  EXPECT_FALSE(parse_template(nullptr, 10));
  // 0x86 and up name no predefined class.
  std::vector<uint8_t> unknown = dialog_template(0x80C00000, 0, 0, 10, 10, "", {{0x99, 1, 0x50000000, 0, 0, 1, 1, ""}});
  // The bytes are complete here, so the class byte 0x99 is what has to cause the refusal.
  EXPECT_FALSE(parse_template(unknown.data(), unknown.size()));
}

// ---- Icons --------------------------------------------------------------------

// A 32 x 32, 16-colour icon: red on the diagonal x == y, black opaque at (31, 0),
// transparent elsewhere. Rows are stored bottom-up.
std::vector<uint8_t> test_icon() {
  // Header, 16 palette entries of 4 bytes, 32 colour rows of 16 bytes (two pixels a byte) and 32
  // mask rows of 4 bytes (eight pixels a byte): 40 + 64 + 512 + 128 = 744 bytes. Zero filling
  // makes every pixel palette entry 0, black and opaque, until the loop changes it.
  std::vector<uint8_t> b(40 + 16 * 4 + 32 * 16 + 32 * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, 32);
  // The height in an icon's header counts the colour rows and the mask rows together, so 64 stands
  // for a 32-row image. The decoder must report 32.
  put32(8, 64);
  b[12] = 1;
  b[14] = 4;
  // Palette entry 9 is bright red (blue, green, red, 0).
  b[40 + 9 * 4 + 2] = 0xFF;
  const size_t xor_at = 40 + 64, and_at = xor_at + 32 * 16;
  for (int row = 0; row < 32; ++row) {
    // Row 0, the top one, goes to stored row 31. The colour and mask planes are both flipped this
    // way and must stay in step.
    size_t stored = 31 - row;
    for (int x = 0; x < 32; ++x) {
      bool red = x == row;
      bool black = row == 0 && x == 31;
      // The even pixel of a pair sits in the high four bits. At x = 5 the byte is 5 / 2 = 2 and
      // the low half gets 0x09.
      if (red) b[xor_at + stored * 16 + x / 2] |= static_cast<uint8_t>(x % 2 ? 0x09 : 0x90);
      // A set mask bit means transparent, and the leftmost pixel is the highest bit. The black
      // pixel needs no colour bits, only its mask bit left clear: x = 31 is byte 3, bit 0x01.
      if (!red && !black) b[and_at + stored * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return b;
}

std::vector<uint8_t> icon_group(std::vector<std::array<int, 4>> entries) {  // w, h, bits, id
  // The 6-byte header holds a zero word, type 1 for icons and the entry count. Only the count's
  // low byte is filled, so a group can have at most 255 entries.
  std::vector<uint8_t> g = {0, 0, 1, 0, static_cast<uint8_t>(entries.size()), 0};
  for (auto [w, h, bits, id] : entries) {
    // Each entry takes 14 bytes, with the image's id as a little-endian word in the last two. For
    // 7101 (0x1BBD) these are 0xBD and 0x1B.
    uint8_t e[14] = {static_cast<uint8_t>(w),
                     static_cast<uint8_t>(h),
                     static_cast<uint8_t>(bits == 4 ? 16 : 0),
                     0,
                     1,
                     0,
                     static_cast<uint8_t>(bits),
                     0,
                     0,
                     2,
                     0,
                     0,
                     static_cast<uint8_t>(id),
                     static_cast<uint8_t>(id >> 8)};
    g.insert(g.end(), e, e + 14);
  }
  return g;
}

TEST(Icon, DecodesColoursMaskAndRowOrder) {
  std::vector<uint8_t> bytes = test_icon();
  auto img = user::dialog::decode_icon_image(bytes.data(), bytes.size());
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 32);
  ASSERT_EQ(img->height, 32);
  EXPECT_EQ(img->argb[0], 0xFFFF0000u);           // (0, 0) red
  EXPECT_EQ(img->argb[5 * 32 + 5], 0xFFFF0000u);  // (5, 5) red
  EXPECT_EQ(img->argb[31], 0xFF000000u);          // (31, 0) opaque black
  EXPECT_EQ(img->argb[31 * 32], 0u);              // (0, 31) transparent
  EXPECT_EQ(img->argb[2 * 32 + 7], 0u);
  // Cuts the image at every seventh length, 0 to 742 of its 744 bytes, so the cuts reach the
  // header, palette, colour rows and mask.
  for (size_t n = 0; n < bytes.size(); n += 7) EXPECT_FALSE(user::dialog::decode_icon_image(bytes.data(), n));
}

TEST(Icon, TheGroupOffersTheImageNearestTo32By32) {
  auto g = icon_group({{16, 16, 4, 5}, {32, 32, 1, 6}, {32, 32, 4, 7}, {48, 48, 4, 8}});
  // Ids 6 and 7 both match the size exactly, and the one with 4 bits a pixel must win over the one
  // with 1.
  EXPECT_EQ(user::dialog::best_icon_in_group(g.data(), g.size(), 32, 32), 7);
  auto only = icon_group({{48, 48, 4, 3}});
  // An exact size is not required: a lone 48 x 48 image is still chosen.
  EXPECT_EQ(user::dialog::best_icon_in_group(only.data(), only.size(), 32, 32), 3);
  // Five bytes are less than the group's own header, and 0 is the answer for no icon.
  EXPECT_EQ(user::dialog::best_icon_in_group(g.data(), 5, 32, 32), 0);
}

TEST(Icon, LoadIconAndDrawIconPaintOnlyTheOpaquePixels) {
  // The group only refers to its image by id, so both resources must be registered before LoadIcon
  // can find 7102 and follow it to 7101.
  dialog_test::register_resource(RT_ICON, 7101, test_icon());
  dialog_test::register_resource(RT_GROUP_ICON, 7102, icon_group({{32, 32, 4, 7101}}));
  HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(7102));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIcon(nullptr, "#7102"), icon) << "the same icon by its number in text";
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(7199)), nullptr);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 40);
  HGDIOBJ old = SelectObject(dc, bitmap);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, white);
  ASSERT_TRUE(DrawIcon(dc, 4, 2, icon));
  const gdi::DC* d = gdi::dc_from_handle(dc);
  // Reads the bitmap's memory directly. Rows are stride pixels apart, which need not equal the
  // width, and from_xrgb turns the stored value into a COLORREF to compare with RGB.
  auto at = [&](int x, int y) { return gdi::from_xrgb(d->pixels[y * d->stride + x]); };
  // The icon's origin is at (4, 2), so icon pixel (x, y) is read at (4 + x, 2 + y).
  EXPECT_EQ(at(4, 2), RGB(255, 0, 0));
  EXPECT_EQ(at(4 + 10, 2 + 10), RGB(255, 0, 0));
  EXPECT_EQ(at(4 + 31, 2), RGB(0, 0, 0));
  EXPECT_EQ(at(4 + 3, 2 + 20), RGB(255, 255, 255));
  EXPECT_EQ(at(3, 2), RGB(255, 255, 255));
  EXPECT_FALSE(DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(uintptr_t{0x12345})));
  // The bitmap has to leave the DC before it is deleted, since GDI objects must not be deleted
  // while selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteObject(white);
  DeleteDC(dc);
}

// An icon control names its icon group by number in either form: 0xFF and the
// word, as morvelant-rc writes it, or the text "#7102" of older templates.
class IconControl : public dialog_test::DialogTest {};

TEST_F(IconControl, TakesItsIconByNumberInBothForms) {
  dialog_test::register_resource(RT_ICON, 7101, test_icon());
  dialog_test::register_resource(RT_GROUP_ICON, 7102, icon_group({{32, 32, 4, 7101}}));
  dialog_test::register_resource(
      RT_DIALOG, 3101,
      dialog_template(dialog_test::kDialogStyle, 10, 10, 120, 60, "Icons",
                      {
                          {0x80, IDOK, dialog_test::kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 60, 40, 40, 14, "OK"},
                          {0x82, 31, dialog_test::kChild | SS_ICON, 5, 5, 18, 20, "", 7102},
                          {0x82, 32, dialog_test::kChild | SS_ICON, 40, 5, 18, 20, "#7102"},
                      }));
  // Loaded before the dialog runs, so the handles the controls report can be compared with it.
  // This relies on LoadIcon giving the same handle for the same icon.
  HICON expected = LoadIcon(nullptr, MAKEINTRESOURCE(7102));
  ASSERT_NE(expected, nullptr);
  struct Seen {
    HICON icon = nullptr;
    RECT rect{};
  } seen[2];
  // The controls exist only while the dialog runs, so their icons and sizes are copied into seen
  // here and checked after run() returns.
  record_.on_init = [&](HWND dialog) {
    for (int i = 0; i < 2; ++i) {
      HWND c = GetDlgItem(dialog, static_cast<int16_t>(31 + i));
      // Going through uint32_t makes the widening to pointer size fill the upper bits with zeros,
      // not with a copied sign bit. The comparison therefore needs handles that fit in 32 bits.
      seen[i].icon =
          reinterpret_cast<HICON>(static_cast<uintptr_t>(static_cast<uint32_t>(SendMessage(c, STM_GETICON, 0, 0))));
      GetClientRect(c, &seen[i].rect);
    }
  };
  // Scheduled before run(), which returns once Enter has pressed the default button. Without this
  // key nothing here would end the dialog.
  key(300, VK_RETURN);
  EXPECT_EQ(run(3101), IDOK);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i ? "\"#7102\"" : "0xFF 7102");
    EXPECT_EQ(seen[i].icon, expected);
    // The template asks for 18 x 20 dialog units, so a client area of exactly 32 x 32 pixels has
    // to come from the icon.
    EXPECT_EQ(seen[i].rect.right, 32) << "the control takes its icon's size";
    EXPECT_EQ(seen[i].rect.bottom, 32);
  }
}

}  // namespace
