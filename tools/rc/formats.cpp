// The resources in the layouts of the 16-bit resource compiler. Every number is
// little-endian; nothing is padded or aligned.
//
// String table (RT_STRING, 6), resource id = string id / 16 + 1: sixteen entries,
// entry i for string id (resource id - 1) * 16 + i, each a length BYTE followed by
// that many ANSI characters, with no terminating zero. An absent string has length 0.
//
// Dialog template (RT_DIALOG, 5):
//   DWORD style; BYTE itemCount; WORD x, y, cx, cy     (dialog units)
//   menu name   0 for none, a zero-terminated name, or 0xFF and a WORD ordinal
//   class name  zero-terminated; empty for the standard dialog class
//   caption     zero-terminated
//   when style has DS_SETFONT: WORD pointSize; zero-terminated face name
// then itemCount items, one after another:
//   WORD x, y, cx, cy; WORD id; DWORD style
//   class       one BYTE: 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC, 0x83 LISTBOX,
//               0x84 SCROLLBAR, 0x85 COMBOBOX; or a zero-terminated class name
//               (whose first byte is below 0x80)
//   text        zero-terminated; or, for a resource number, the byte 0xFF and the
//               number as a WORD (three bytes, no terminator). An SS_ICON control
//               names its icon group here, by name or by number; so no text of
//               another kind may begin with 0xFF
//   BYTE        count of creation data that follows; always 0 from this compiler
//
// Icon group (RT_GROUP_ICON, 14): WORD 0; WORD 1 (icons); WORD count; then for each
//   image BYTE width, height, colorCount (0 for 256 colours or more), 0; WORD planes,
//   bitCount; DWORD bytesInRes; WORD nID, the name of the RT_ICON resource holding it.
//
// Icon image (RT_ICON, 3): the image as the .ico file holds it: a BITMAPINFOHEADER
//   whose height counts the colour bitmap and the mask together, the colour table,
//   the colour (XOR) bits and the AND mask, each row padded to 4 bytes, bottom row
//   first. A mask bit of 1 marks a transparent pixel.
#include "formats.h"

namespace rc {

namespace {

class Writer {
 public:
  void byte(uint8_t b) { out_.push_back(b); }
  void word(uint16_t w) {
    byte(static_cast<uint8_t>(w & 0xFF));
    byte(static_cast<uint8_t>(w >> 8));
  }
  void dword(uint32_t d) {
    word(static_cast<uint16_t>(d & 0xFFFF));
    word(static_cast<uint16_t>(d >> 16));
  }
  void sz(const std::string& s) {
    out_.insert(out_.end(), s.begin(), s.end());
    byte(0);
  }
  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

uint16_t read_word(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t read_dword(const std::vector<uint8_t>& b, size_t at) {
  return read_word(b, at) | (static_cast<uint32_t>(read_word(b, at + 2)) << 16);
}

}  // namespace

std::vector<uint8_t> write_dialog(const DialogTemplate& d) {
  Writer w;
  w.dword(d.style);
  w.byte(static_cast<uint8_t>(d.items.size()));
  w.word(static_cast<uint16_t>(d.x));
  w.word(static_cast<uint16_t>(d.y));
  w.word(static_cast<uint16_t>(d.cx));
  w.word(static_cast<uint16_t>(d.cy));
  if (!d.menu) {
    w.byte(0);
  } else if (d.menu->isNumber) {
    w.byte(0xFF);
    w.word(d.menu->number);
  } else {
    w.sz(d.menu->name);
  }
  w.sz(d.className);
  w.sz(d.caption);
  if (d.style & kDsSetFont) {
    w.word(d.pointSize);
    w.sz(d.faceName);
  }
  for (const DialogItem& item : d.items) {
    w.word(static_cast<uint16_t>(item.x));
    w.word(static_cast<uint16_t>(item.y));
    w.word(static_cast<uint16_t>(item.cx));
    w.word(static_cast<uint16_t>(item.cy));
    w.word(item.id);
    w.dword(item.style);
    if (item.classByte != 0) {
      w.byte(item.classByte);
    } else {
      w.sz(item.className);
    }
    if (item.textOrdinal) {
      w.byte(0xFF);
      w.word(*item.textOrdinal);
    } else {
      w.sz(item.text);
    }
    w.byte(0);
  }
  return w.take();
}

std::vector<uint8_t> write_string_block(const std::array<std::string, 16>& strings) {
  Writer w;
  for (const std::string& s : strings) {
    w.byte(static_cast<uint8_t>(s.size()));
    for (char c : s) w.byte(static_cast<uint8_t>(c));
  }
  return w.take();
}

std::vector<IconImage> read_icon_file(const std::vector<uint8_t>& file, std::string& whyNot) {
  std::vector<IconImage> images;
  if (file.size() < 6 || read_word(file, 0) != 0 || read_word(file, 2) != 1) {
    whyNot = "not an icon file";
    return {};
  }
  uint16_t count = read_word(file, 4);
  if (count == 0) {
    whyNot = "icon file without images";
    return {};
  }
  if (file.size() < 6 + 16u * count) {
    whyNot = "icon directory cut short";
    return {};
  }
  for (uint16_t i = 0; i < count; ++i) {
    size_t e = 6 + 16u * i;
    IconImage image;
    image.width = file[e];
    image.height = file[e + 1];
    image.colorCount = file[e + 2];
    image.planes = read_word(file, e + 4);
    image.bitCount = read_word(file, e + 6);
    uint32_t size = read_dword(file, e + 8);
    uint32_t offset = read_dword(file, e + 12);
    if (offset > file.size() || size > file.size() - offset) {
      whyNot = "image " + std::to_string(i + 1) + " lies outside the file";
      return {};
    }
    image.bits.assign(file.begin() + offset, file.begin() + offset + size);
    if (size >= 8 && image.bits[0] == 0x89 && image.bits[1] == 'P') {
      whyNot = "image " + std::to_string(i + 1) + " is PNG-compressed; 16-bit icons hold bitmaps";
      return {};
    }
    if (size < 40 || read_dword(image.bits, 0) != 40) {
      whyNot = "image " + std::to_string(i + 1) + " does not start with a BITMAPINFOHEADER";
      return {};
    }
    uint32_t bmWidth = read_dword(image.bits, 4);
    uint32_t bmHeight = read_dword(image.bits, 8);
    uint32_t width = image.width == 0 ? 256 : image.width;
    uint32_t height = image.height == 0 ? 256 : image.height;
    if (bmWidth != width || bmHeight != 2 * height) {
      whyNot = "image " + std::to_string(i + 1) + ": its bitmap is " + std::to_string(bmWidth) + " x " +
               std::to_string(bmHeight) + ", the directory says " + std::to_string(width) + " x " +
               std::to_string(height) + " (the bitmap's height counts the mask too)";
      return {};
    }
    // Many icon files leave these two at 0; the bitmap itself knows.
    if (image.planes == 0) image.planes = read_word(image.bits, 12);
    if (image.bitCount == 0) image.bitCount = read_word(image.bits, 14);
    images.push_back(std::move(image));
  }
  return images;
}

std::vector<uint8_t> write_icon_group(const std::vector<IconImage>& images, uint16_t firstId) {
  Writer w;
  w.word(0);
  w.word(1);
  w.word(static_cast<uint16_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const IconImage& image = images[i];
    w.byte(image.width);
    w.byte(image.height);
    w.byte(image.colorCount);
    w.byte(0);
    w.word(image.planes);
    w.word(image.bitCount);
    w.dword(static_cast<uint32_t>(image.bits.size()));
    w.word(static_cast<uint16_t>(firstId + i));
  }
  return w.take();
}

}  // namespace rc
