// The 16-bit dialog template, as a dialog resource holds it:
//
//   DWORD style; BYTE count; WORD x, y, cx, cy;
//   menu     (0, 0xFF + WORD ordinal, or a zero-terminated string)
//   class    (0 for the dialog class, or a string)
//   caption  (a string)
//   [DS_SETFONT: WORD points; face name string]
//   count items: WORD x, y, cx, cy, id; DWORD style;
//                class (one byte 0x80.. for BUTTON, EDIT, STATIC, LISTBOX, SCROLLBAR, COMBOBOX, or a string)
//                text  (a string, or 0xFF + WORD ordinal)
//                BYTE extra-byte count, then those bytes
//
// Items follow one another byte-packed, with no alignment, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace user::dialog {

// A string or an ordinal, as names and texts are stored in resources.
struct NameOrOrdinal {
  bool is_ordinal = false;
  uint16_t ordinal = 0;
  std::string text;
};

struct ItemTemplate {
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  uint32_t style = 0;
  std::string class_name;  // "BUTTON", "EDIT", ... also for the one-byte class codes
  NameOrOrdinal text;
  std::vector<uint8_t> extra;
};

struct DialogTemplate {
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  std::string class_name;  // empty: the dialog class
  std::string caption;
  bool has_font = false;
  uint16_t point_size = 0;
  std::string face_name;
  std::vector<ItemTemplate> items;
};

// Reads a template; nullopt when it is truncated or malformed.
std::optional<DialogTemplate> parse_template(const uint8_t* data, size_t size);

// The class a one-byte class code names ("" for an unknown code).
const char* predefined_class(uint8_t code);

}  // namespace user::dialog
