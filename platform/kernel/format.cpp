// wsprintf, wvsprintf, lstrlen, lstrcmpi, lstrcpy.
#include <cstring>

#include "kernel/trace.h"
#include "win_kernel.h"

namespace {

// The most characters one call writes, terminator not counted, so a caller whose text may reach
// the limit needs room for 1025 bytes.
constexpr size_t kMaxOutput = 1024;

// Bounded writer over the caller's buffer, which it doesn't own. Characters beyond kMaxOutput are
// dropped silently, so length_ never passes the limit and finish() has a fixed last place for its
// terminator.
class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer) {}
  void put(char c) {
    if (length_ < kMaxOutput) buffer_[length_++] = c;
  }
  void put(const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i) put(text[i]);
  }
  void pad(char c, size_t count) {
    // Stopping at the limit matters here: a width can be as large as 999999, and the loop would
    // otherwise spin on dropped characters.
    for (size_t i = 0; i < count && length_ < kMaxOutput; ++i) put(c);
  }
  bool full() const { return length_ >= kMaxOutput; }
  int finish() {
    buffer_[length_] = '\0';
    return static_cast<int>(length_);
  }

 private:
  char* buffer_;
  size_t length_ = 0;
};

struct Conversion {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  size_t width = 0;
  size_t precision = 0;
  // Tells "%.0s", which prints nothing, from "%s", which prints the whole text; precision is 0 in
  // both.
  bool has_precision = false;
};

// `body` (digits or text) with its `prefix` (sign, "0x"), padded to the width.
void emit(Output& out, const Conversion& conv, const char* prefix, const char* body, size_t length) {
  // With width 6, prefix "-" and body "42", fill is 3: the result is "   -42", "-00042" with the
  // zero flag, or "-42   " with the left flag. Zeros go between sign and digits, and left
  // overrides zero.
  size_t prefix_length = std::strlen(prefix);
  size_t total = prefix_length + length;
  size_t fill = conv.width > total ? conv.width - total : 0;
  if (!conv.left && !conv.zero) out.pad(' ', fill);
  out.put(prefix, prefix_length);
  if (!conv.left && conv.zero) out.pad('0', fill);
  out.put(body, length);
  if (conv.left) out.pad(' ', fill);
}

void emit_number(Output& out, const Conversion& conv, uint32_t magnitude, bool negative, unsigned base, bool upper) {
  char digits[40];
  size_t count = 0;
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits come out lowest first, so they are stored from the end of the array backwards. Testing
  // after the first pass makes zero print as "0".
  do {
    digits[sizeof digits - 1 - count++] = alphabet[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  // For numbers the precision is a minimum digit count: "%.4x" of 0xAB gives "00ab". A precision
  // of 32 or more is ignored, which keeps the zeros inside the 40-byte array.
  size_t precision = conv.has_precision && conv.precision < 32 ? conv.precision : 0;
  while (count < precision) digits[sizeof digits - 1 - count++] = '0';
  const char* prefix = negative ? "-" : conv.alternate && base == 16 ? (upper ? "0X" : "0x") : "";
  emit(out, conv, prefix, digits + sizeof digits - count, count);
}

// Leaves `p` on the first character that is no digit; without digits the result is 0.
size_t parse_number(const char*& p) {
  size_t value = 0;
  while (*p >= '0' && *p <= '9') {
    // Further digits are consumed but no longer counted, so the value stays at or below 999999 and
    // can't overflow.
    if (value < 100000) value = value * 10 + static_cast<size_t>(*p - '0');
    ++p;
  }
  return value;
}

}  // namespace

// ---- wvsprintf (USER.421) -----------------------------------------------------------------------
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args) {
  if (buffer == nullptr) {
    kernel::warn("kernel", "wvsprintf: no buffer");
    return 0;
  }
  Output out(buffer);
  if (format == nullptr) return out.finish();
  // Each conversion leaves `p` on its type character, and the loop's increment steps over it. Once
  // the output is full, the remaining arguments are not read.
  for (const char* p = format; *p && !out.full(); ++p) {
    if (*p != '%') {
      out.put(*p);
      continue;
    }
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == '-') conv.left = true;
      else if (*p == '0') conv.zero = true;
      else if (*p == '#') conv.alternate = true;
      else break;
    }
    conv.width = parse_number(p);
    if (*p == '.') {
      ++p;
      conv.has_precision = true;
      conv.precision = parse_number(p);
    }
    bool wide = false;
    if (*p == 'l' || *p == 'L') {
      wide = true;
      ++p;
    }
    // Without 'l' an integer is the 16-bit platform's int: it travels promoted,
    // and only its low 16 bits count.
    switch (*p) {
      case 'd':
      case 'i': {
        int value = va_arg(args, int);
        // Without 'l', 40000 prints as -25536.
        int32_t number = wide ? static_cast<int32_t>(value) : static_cast<int16_t>(value);
        // Negating in unsigned arithmetic also covers the lowest value, -2147483648, whose
        // magnitude doesn't fit an int32_t.
        uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
        emit_number(out, conv, magnitude, number < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned value = va_arg(args, unsigned);
        // An argument of -1 gives 65535 with "%u" and 4294967295 with "%lu".
        uint32_t number = wide ? static_cast<uint32_t>(value) : static_cast<uint16_t>(value);
        emit_number(out, conv, number, false, *p == 'u' ? 10 : 16, *p == 'X');
        break;
      }
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        // The length is given as 1, so even a zero character is written and counted in the result.
        emit(out, conv, "", &c, 1);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) text = "(null)";
        // With a precision, no more than that many bytes are read, so the text then needs no
        // terminator.
        size_t length = conv.has_precision ? strnlen(text, conv.precision) : std::strlen(text);
        emit(out, conv, "", text, length);
        break;
      }
      // The format ended inside a conversion. Returning here keeps the loop's increment from
      // stepping past the terminator.
      case '\0': return out.finish();
      default:
        // "%%" and any unknown type: the character itself.
        out.put(*p);
        break;
    }
  }
  return out.finish();
}

// ---- wsprintf (USER.420) ------------------------------------------------------------------------
int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int length = wvsprintf(buffer, format, args);
  va_end(args);
  return length;
}

// ---- lstrlen (KERNEL.90) ------------------------------------------------------------------------
int lstrlen(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// ---- lstrcmpi (USER.471) ------------------------------------------------------------------------
int lstrcmpi(LPCSTR a, LPCSTR b) {
  // Null compares as an empty string: equal to "" and before any other text.
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    // Unsigned bytes put those above 0x7F after ASCII. Only A to Z are folded, and to lower case,
    // so '_' (95) sorts before 'A' (compared as 97).
    auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// ---- lstrcpy (KERNEL.88) ------------------------------------------------------------------------
LPSTR lstrcpy(LPSTR destination, LPCSTR source) {
  if (destination == nullptr || source == nullptr) {
    kernel::warn("kernel", "lstrcpy: null %s", destination ? "source" : "destination");
    return nullptr;
  }
  // The count includes the terminator, and memmove allows the two strings to overlap. The
  // destination's size isn't known here: the caller must provide the room.
  std::memmove(destination, source, std::strlen(source) + 1);
  return destination;
}
