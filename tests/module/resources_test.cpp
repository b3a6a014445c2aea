// module/morvelant.rc and module/morvelant.def as the build compiles and reads them,
// against the bytes that the 16-bit formats and the configuration dialog's layout
// call for, written out here by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

#include "rc.h"

namespace {

// Little-endian bytes, built field by field.
struct Bytes {
  std::vector<uint8_t> v;
  // Returns the object itself, so that calls chain in the order the fields lie in the resource.
  Bytes& b(uint8_t x) {
    v.push_back(x);
    return *this;
  }
  Bytes& w(uint16_t x) { return b(static_cast<uint8_t>(x & 0xFF)).b(static_cast<uint8_t>(x >> 8)); }
  // Low word first, and low byte first within each word: 0x50030001 goes out as 01 00 03 50.
  Bytes& dw(uint32_t x) { return w(static_cast<uint16_t>(x & 0xFFFF)).w(static_cast<uint16_t>(x >> 16)); }
  Bytes& sz(const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    return b(0);
  }
};

// Compiles the script once for the whole suite; the tests share the result and only read it.
class ModuleResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    resources_ = new std::vector<rc::Resource>(rc::compile_file(MODULE_DIR "/morvelant.rc", {}));
  }
  static void TearDownTestSuite() {
    delete resources_;
    resources_ = nullptr;
  }
  // Type and name must both match. The pointer goes into the shared list and is null when nothing
  // matches, so callers assert on it before use.
  static const rc::Resource* find(uint16_t type, uint16_t name) {
    for (const rc::Resource& r : *resources_) {
      if (r.type == rc::Id::of(type) && r.name == rc::Id::of(name)) return &r;
    }
    return nullptr;
  }
  static inline std::vector<rc::Resource>* resources_ = nullptr;
};

constexpr uint16_t kRtIcon = 3, kRtDialog = 5, kRtString = 6, kRtGroupIcon = 14;

TEST_F(ModuleResources, ConfigurationDialogIsTheTemplateOfTheTable) {
  struct Item {
    uint16_t x, y, cx, cy, id;
    uint32_t style;
    uint8_t classByte;
    const char* text;
  };
  // BUTTON 0x80, EDIT 0x81, STATIC 0x82. Styles: WS_CHILD 0x40000000, WS_VISIBLE
  // 0x10000000, WS_BORDER 0x00800000, WS_GROUP 0x00020000, WS_TABSTOP 0x00010000.
  const Item items[] = {
      {102, 133, 67, 16, 1, 0x50030001, 0x80, "OK"},                                  // BS_DEFPUSHBUTTON
      {18, 133, 67, 16, 2, 0x50010000, 0x80, "Cancel"},                               // BS_PUSHBUTTON
      {5, 117, 172, 10, 0xFFFF, 0x50020000, 0x82, "Built with GCC, CMake and SDL2"},  // SS_LEFT
      {29, 5, 130, 45, 0xFFFF, 0x50020001, 0x82,
       "Morvelant is free software. Copy it, share it and pass it on freely. It comes as it is, without any "
       "warranty."},  // SS_CENTER
      {23, 50, 140, 9, 0xFFFF, 0x50020001, 0x82, "The Morvelant project"},
      {24, 60, 140, 8, 0xFFFF, 0x50020001, 0x82, "A screen saver for the desktop"},
      {24, 70, 140, 10, 0xFFFF, 0x50020001, 0x82, "See the README for more"},
      {5, 6, 18, 20, 0xFFFF, 0x50000003, 0x82, "\xFF\x66"},  // SS_ICON, icon group 102 (0xFF, 102, 0)
      {150, 94, 30, 13, 1000, 0x50810080, 0x81, ""},         // ES_LEFT | ES_AUTOHSCROLL
      {10, 95, 133, 11, 0xFFFF, 0x50020000, 0x82, "Set a delay in millisecs (Max 1500)"},
  };
  Bytes expected;
  // The style is followed by the item count in a single byte, which must equal the number of rows
  // in items, then by x, y, width and height.
  expected.dw(0x90C800C0).b(10).w(34).w(32).w(189).w(153);
  expected.b(0).b(0).b(0);  // no menu, the standard class, an empty caption
  // The point size and face name are present only because the style contains DS_SETFONT (0x40).
  expected.w(8).sz("Helv");
  for (const Item& i : items) {
    // A class byte with its high bit set stands in place of a class name, and the last zero says
    // that no creation data follows. For the icon item, the zero that sz adds is the high byte of
    // the number: FF 66 00 is 102.
    expected.w(i.x).w(i.y).w(i.cx).w(i.cy).w(i.id).dw(i.style).b(i.classByte).sz(i.text).b(0);
  }

  const rc::Resource* dialog = find(kRtDialog, 2003);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->data, expected.v);
  EXPECT_EQ(dialog->flags, rc::kMoveable | rc::kPure | rc::kDiscardable);  // loaded when first used
}

TEST_F(ModuleResources, String1001NamesTheProfileFile) {
  // Block 1001 / 16 + 1 = 63 holds strings 1008 to 1023; 1001 is its entry 9.
  const std::vector<uint8_t> expected = {0,   0,   0,   0,   0,   0,   0,   0, 0, 11, 'c', 'o', 'n', 't',
                                         'r', 'o', 'l', '.', 'i', 'n', 'i', 0, 0, 0,  0,   0,   0};
  // Block 63 starts at string (63 - 1) * 16 = 992, so nine empty strings precede 1001 and six
  // follow it. Each string is a length byte and its characters with no terminator, so an empty one
  // is a single zero and "control.ini" starts with 11.
  const rc::Resource* block = find(kRtString, 63);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->data, expected);
  EXPECT_EQ(block->flags, rc::kMoveable | rc::kPure | rc::kDiscardable | rc::kPreload);
  // A second block would mean that the script defines a string outside the sixteen of block 63.
  int blocks = 0;
  for (const rc::Resource& r : *resources_) blocks += r.type == rc::Id::of(kRtString);
  EXPECT_EQ(blocks, 1);
}

uint16_t word_at(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// The high word is widened to 32 unsigned bits before the shift, since shifting it as an int could
// reach the sign bit.
uint32_t dword_at(const std::vector<uint8_t>& b, size_t at) {
  return word_at(b, at) | uint32_t{word_at(b, at + 2)} << 16;
}

TEST_F(ModuleResources, IconGroup102IsTheOnlyGroupAndNamesIcon1) {
  int groups = 0;
  for (const rc::Resource& r : *resources_) groups += r.type == rc::Id::of(kRtGroupIcon);
  EXPECT_EQ(groups, 1);
  const rc::Resource* group = find(kRtGroupIcon, 102);
  const rc::Resource* icon = find(kRtIcon, 1);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(icon, nullptr);
  const std::vector<uint8_t>& g = group->data;
  // A 6-byte header and one 14-byte entry. The assertion stops the test before the fixed offsets
  // below, which run up to byte 19, are read.
  ASSERT_EQ(g.size(), 6u + 14u);
  EXPECT_EQ(word_at(g, 0), 0);  // reserved
  EXPECT_EQ(word_at(g, 2), 1);  // icons
  EXPECT_EQ(word_at(g, 4), 1);  // one image
  EXPECT_EQ(g[6], 32);          // width
  EXPECT_EQ(g[7], 32);          // height
  EXPECT_EQ(g[8], 16);          // colours
  EXPECT_EQ(g[9], 0);
  EXPECT_EQ(word_at(g, 10), 1);  // planes
  EXPECT_EQ(word_at(g, 12), 4);  // bits per pixel
  // The entry repeats the size of the image it names, so the two resources have to agree.
  EXPECT_EQ(dword_at(g, 14), icon->data.size());
  EXPECT_EQ(word_at(g, 18), 1);  // the RT_ICON resource's name
  // Both loaded when first used.
  EXPECT_EQ(group->flags, rc::kMoveable | rc::kPure | rc::kDiscardable);
  EXPECT_EQ(icon->flags, rc::kMoveable | rc::kPure | rc::kDiscardable);
}

TEST_F(ModuleResources, IconIsARedStarWithBlackOutlinesOverTransparency) {
  const rc::Resource* icon = find(kRtIcon, 1);
  ASSERT_NE(icon, nullptr);
  const std::vector<uint8_t>& d = icon->data;
  // 16 palette entries of 4 bytes, 32 rows of 16 bytes at four bits a pixel, and 32 rows of 4
  // bytes at one bit a pixel: 40 + 64 + 512 + 128 = 744 bytes.
  const size_t header = 40, palette = 16 * 4, xorBits = 32 * 16, andBits = 32 * 4;
  ASSERT_EQ(d.size(), header + palette + xorBits + andBits);
  EXPECT_EQ(dword_at(d, 0), 40u);
  EXPECT_EQ(dword_at(d, 4), 32u);
  EXPECT_EQ(dword_at(d, 8), 64u);  // the colour bitmap and the mask
  EXPECT_EQ(word_at(d, 12), 1);
  EXPECT_EQ(word_at(d, 14), 4);
  EXPECT_EQ(dword_at(d, 16), 0u);  // BI_RGB

  // The standard palette, red green blue.
  const uint8_t standard[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    const uint8_t* entry = &d[header + 4 * i];  // blue green red 0
    EXPECT_EQ(entry[2], standard[i][0]) << "palette entry " << i;
    EXPECT_EQ(entry[1], standard[i][1]) << "palette entry " << i;
    EXPECT_EQ(entry[0], standard[i][2]) << "palette entry " << i;
  }

  int red = 0, black = 0, transparent = 0;
  // The bounds start outside the square on the wrong sides, so the first opaque pixel sets all
  // four.
  int left = 32, right = -1, top = 32, bottom = -1;
  for (int y = 0; y < 32; ++y) {
    int row = 31 - y;  // bottom row first
    for (int x = 0; x < 32; ++x) {
      // Two pixels share a byte, the left one in the high half: x = 5 is the low half of byte 2.
      uint8_t pair = d[header + palette + row * 16 + x / 2];
      int index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      // The leftmost pixel is the highest bit of its mask byte: x = 10 is bit 5 of byte 1.
      bool masked = (d[header + palette + xorBits + row * 4 + x / 8] >> (7 - x % 8)) & 1;
      const uint8_t* rgb = standard[index];
      bool isBlack = rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
      bool isRed = rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0;
      ASSERT_TRUE(isBlack || isRed) << "pixel " << x << "," << y << " has colour " << index;
      if (masked) {
        // Where the mask is set the screen is kept and the colour is XORed onto it, so anything
        // but black would alter the background.
        EXPECT_TRUE(isBlack) << "transparent pixel " << x << "," << y << " must be black";
        ++transparent;
        // Transparent pixels are left out of the colour counts and of the bounds, which therefore
        // measure the star alone.
        continue;
      }
      (isRed ? red : black)++;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GT(red, 100);
  EXPECT_GT(black, 80);
  EXPECT_GT(transparent, 300);
  EXPECT_GE(right - left + 1, 28);  // over most of the square
  EXPECT_GE(bottom - top + 1, 28);
  // The star's points reach the edges; its corners stay clear.
  for (int corner : {0, 31}) {
    // The top bit of a row's first byte is x = 0, so this reads the left end of the bottom row
    // (corner 0) and of the top row (corner 31, mask byte 124).
    EXPECT_TRUE((d[header + palette + xorBits + corner * 4] >> 7) & 1);
  }
}

TEST(ModuleIconFile, ImageMagickReadsIt) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(
      popen("identify -format '%w %h' '" MODULE_DIR "/morvelant.ico' 2>/dev/null", "r"), &pclose);
  ASSERT_TRUE(pipe);
  char buffer[64] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, pipe.get());
  // Released before closing, because the exit status is needed here and the pointer's deleter
  // would otherwise close the pipe a second time.
  int status = pclose(pipe.release());
  // Only a failure with no output counts as a missing tool; if anything was printed, it is
  // compared.
  if (status != 0 && n == 0) GTEST_SKIP() << "ImageMagick's identify is not installed";
  // identify prints the format once for each image with nothing between, so a second image in the
  // file would fail this too.
  EXPECT_EQ(std::string(buffer, n), "32 32");
}

TEST(ModuleDefinition, IsTheScreenSaversDefinition) {
  rc::ModuleDefinition def = rc::read_module_definition(MODULE_DIR "/morvelant.def");
  EXPECT_EQ(def.name, "MORVELANT");
  EXPECT_FALSE(def.isLibrary);
  EXPECT_EQ(def.description, "SCRNSAVE :Morvelant");
  EXPECT_EQ(def.exeType, "WINDOWS 3.10");
  EXPECT_TRUE(def.protectedMode);
  EXPECT_EQ(def.codeAttributes, "MOVEABLE PRELOAD DISCARDABLE");
  EXPECT_EQ(def.dataAttributes, "MOVEABLE PRELOAD MULTIPLE");
  EXPECT_EQ(def.heapSize, 0x28F0u);
  EXPECT_EQ(def.stackSize, 0x28F0u);
  // In order of ordinal, 1 to 5, not alphabetical: the loop compares by position.
  const char* const names[] = {"WNDPROC", "CNEWTON", "LINES", "CLEARSCREEN", "POLY"};
  // Asserted rather than expected, because the loop indexes five exports.
  ASSERT_EQ(def.exports.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const rc::Export& e = def.exports[i];
    EXPECT_EQ(e.name, names[i]);
    // The internal name equals the exported one, so no entry point is exported under an alias.
    EXPECT_EQ(e.internal, names[i]);
    EXPECT_EQ(e.ordinal, i + 1);
    EXPECT_TRUE(e.residentName) << e.name;
    EXPECT_FALSE(e.noData) << e.name;
  }
}

}  // namespace
