// Reading the 16-bit dialog template (layout in dialog_template.h).
#include "dialog_template.h"

#include <cstring>

#include "kernel/trace.h"

namespace user::dialog {

namespace {

// Decodes a packed little-endian dialog template into a DialogTemplate that holds its own copies
// of texts and bytes. parse_template pulls the fields strictly in stored order through Reader,
// whose position advances with each read. The first read past the end makes Reader fail for good
// and return zeros or empty values, so the parser can test ok() per control and once at the end,
// not after each field.
constexpr uint32_t kSetFont = 0x40;  // DS_SETFONT

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }

  uint8_t byte() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }
  uint16_t word() {
    if (!need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  // Two statements fix the order of the reads; within one expression the compiler could fetch the
  // high word first.
  uint32_t dword() {
    uint32_t lo = word();
    uint32_t hi = word();
    return lo | (hi << 16);
  }
  // Up to its zero, found with memchr rather than byte by byte; without one the
  // template is truncated.
  std::string string() {
    if (!ok_) return {};
    const uint8_t* start = data_ + pos_;
    const void* zero = std::memchr(start, 0, size_ - pos_);
    if (!zero) {
      ok_ = false;
      return {};
    }
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - start);
    pos_ += length + 1;
    return std::string(reinterpret_cast<const char*>(start), length);
  }
  // The next `n` bytes, or nothing when fewer are left.
  std::vector<uint8_t> bytes(size_t n) {
    if (!need(n)) return {};
    std::vector<uint8_t> v(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return v;
  }
  NameOrOrdinal name_or_ordinal() {
    NameOrOrdinal n;
    // A first byte of 0xFF marks a 16-bit ordinal; any other byte already belongs to the text and
    // is left for string() to read.
    if (need(1) && data_[pos_] == 0xFF) {
      ++pos_;
      n.is_ordinal = true;
      n.ordinal = word();
    } else {
      n.text = string();
    }
    return n;
  }

 private:
  bool need(size_t n) {
    // pos_ never passes size_, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (!ok_ || size_ - pos_ < n) ok_ = false;
    return ok_;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

const char* predefined_class(uint8_t code) {
  switch (code) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return "";
  }
}

std::optional<DialogTemplate> parse_template(const uint8_t* data, size_t size) {
  if (!data) return std::nullopt;
  Reader in(data, size);
  DialogTemplate t;
  t.style = in.dword();
  uint8_t count = in.byte();
  t.x = static_cast<int16_t>(in.word());
  t.y = static_cast<int16_t>(in.word());
  t.cx = static_cast<int16_t>(in.word());
  t.cy = static_cast<int16_t>(in.word());
  t.menu = in.name_or_ordinal();
  t.class_name = in.string();
  t.caption = in.string();
  // The font fields are stored only when this bit is set; reading them otherwise would shift every
  // control that follows.
  if (t.style & kSetFont) {
    t.has_font = true;
    t.point_size = in.word();
    t.face_name = in.string();
  }
  for (int i = 0; i < count && in.ok(); ++i) {
    ItemTemplate item;
    item.x = static_cast<int16_t>(in.word());
    item.y = static_cast<int16_t>(in.word());
    item.cx = static_cast<int16_t>(in.word());
    item.cy = static_cast<int16_t>(in.word());
    item.id = in.word();
    item.style = in.dword();
    uint8_t first = in.byte();
    // A high bit makes the byte a class code, so 0x80 is BUTTON. Otherwise it is the name's first
    // letter, already consumed, and must be put in front of the rest; zero is an empty name.
    if (first & 0x80) {
      item.class_name = predefined_class(first);
      if (item.class_name.empty()) {
        kernel::warn("user", "dialog template: unknown control class code 0x%02X", first);
        return std::nullopt;
      }
    } else if (first != 0) {
      item.class_name.push_back(static_cast<char>(first));
      item.class_name += in.string();
    }
    item.text = in.name_or_ordinal();
    uint8_t extra = in.byte();
    item.extra = in.bytes(extra);
    // A control cut off partway is dropped, and the check after the loop then refuses the whole
    // template.
    if (in.ok()) t.items.push_back(std::move(item));
  }
  if (!in.ok()) {
    kernel::warn("user", "dialog template is truncated");
    return std::nullopt;
  }
  return t;
}

}  // namespace user::dialog
