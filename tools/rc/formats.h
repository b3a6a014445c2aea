// The 16-bit binary resource layouts; formats.cpp describes each one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rc.h"

namespace rc {

// Predefined control classes, stored as one byte in a dialog item.
enum ControlClass : uint8_t {
  kButton = 0x80,
  kEdit = 0x81,
  kStatic = 0x82,
  kListBox = 0x83,
  kScrollBar = 0x84,
  kComboBox = 0x85,
};

struct DialogItem {
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  uint8_t classByte = 0;  // a ControlClass, or 0 when className names the class
  std::string className;
  std::string text;
  std::optional<uint16_t> textOrdinal;  // a resource number in place of the text
};

struct DialogTemplate {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::optional<Id> menu;
  std::string className;  // empty: the standard dialog class
  std::string caption;
  uint16_t pointSize = 0;  // with faceName, written when style has DS_SETFONT
  std::string faceName;
  std::vector<DialogItem> items;
};

constexpr uint32_t kDsSetFont = 0x40;

std::vector<uint8_t> write_dialog(const DialogTemplate& dialog);

// Entry i of block b is string (b - 1) * 16 + i.
std::vector<uint8_t> write_string_block(const std::array<std::string, 16>& strings);

// One image of an icon file: its directory entry and its bytes (the DIB).
struct IconImage {
  uint8_t width = 0, height = 0, colorCount = 0;
  uint16_t planes = 0, bitCount = 0;
  std::vector<uint8_t> bits;
};

// Reads an .ico file's images; the message of a failure names what is wrong.
std::vector<IconImage> read_icon_file(const std::vector<uint8_t>& file, std::string& whyNot);

// The icon group directory naming images firstId, firstId + 1, ...
std::vector<uint8_t> write_icon_group(const std::vector<IconImage>& images, uint16_t firstId);

}  // namespace rc
