// Keystrokes, selections and limits in any order into the edit field's text and
// selection (edit_text.h), with no window: the caret and the anchor stay inside
// the text, Backspace and Delete take out exactly what they say and are never
// refused, a character typed replaces the selection unless it would grow the text
// past the limit, only the arrows, Home and End move, and the scroll keeps the caret
// inside the area. The field in a dialog, painted and focused, is the dialog tests'
// (tests/platform/dialog).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "edit_text.h"
#include "windows.h"

namespace {

using user::dialog::EditResult;
using user::dialog::EditText;

const uint16_t kKeys[] = {VK_BACK, VK_DELETE, VK_LEFT,   VK_RIGHT,  VK_HOME, VK_END,  VK_SHIFT,
                          VK_TAB,  VK_RETURN, VK_ESCAPE, VK_INSERT, VK_UP,   VK_DOWN, VK_CONTROL};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// A font of its own: every character's width from 1 to 8 pixels.
int width_of(const std::string& text, int to) {
  int px = 0;
  for (int i = 0; i < to; ++i) px += 1 + (static_cast<uint8_t>(text[static_cast<size_t>(i)]) & 7);
  return px;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the dialog leaves it: the text selected whole, no limit.
  std::string text = "1500";
  int caret = 4, anchor = 0, limit = 0, scroll = 0;
  EditText e{text, caret, anchor, limit};
  // What the text must be, kept by the rules above rather than by the field: compared
  // by length after every step and whole at the end, so a step costs no copy.
  std::string model = text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i], arg = data[i + 1];
    const int start = e.sel_start(), end = e.sel_end(), length = static_cast<int>(text.size());
    // Takes out [from, to) of the model: the result must be a change, the caret at `from`.
    auto removed = [&](EditResult result, int from, int to) {
      check(result == EditResult::Changed && caret == from && anchor == from);
      model.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    };
    switch (op % 6) {
      case 0:
      case 1: {
        const EditResult result = user::dialog::edit_char(e, arg);
        if (arg == '\b') {
          // The selection, or the one character before the caret; never refused.
          if (start == end && start == 0) check(result == EditResult::None);
          else removed(result, start == end ? start - 1 : start, end);
        } else if (arg >= 0x20 && arg != 0x7F) {
          // Refused only when it would grow the text past the limit.
          if (start == end && limit > 0 && length >= limit) {
            check(result == EditResult::Refused);
          } else {
            check(result == EditResult::Changed && caret == start + 1 && anchor == caret);
            model.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), 1, static_cast<char>(arg));
          }
        } else {
          check(result == EditResult::None);
        }
        break;
      }
      case 2: {
        const WPARAM vk = kKeys[arg % kKeyCount];
        const EditResult result = user::dialog::edit_key(e, vk, (op & 8) != 0);
        if (vk == VK_DELETE) {
          // The selection, or the one character after the caret; never refused.
          if (start == end && end == length) check(result == EditResult::None);
          else removed(result, start, start == end ? end + 1 : end);
        } else {
          const bool moves = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END;
          check(result == (moves ? EditResult::Moved : EditResult::None));
        }
        break;
      }
      case 3: user::dialog::edit_select(e, (op >> 3) % 40 - 4, arg % 40 - 4); break;
      case 4: limit = arg; break;
      case 5: {
        // The area's width from the input; the caret inside it and the text's end at its right
        // edge once it is scrolled.
        const int visible = 1 + arg;
        const int caret_px = width_of(text, caret), total = width_of(text, static_cast<int>(text.size()));
        scroll = user::dialog::edit_scroll(scroll, caret_px, total, visible);
        check(scroll >= 0 && scroll <= caret_px && caret_px <= scroll + visible);
        check(scroll <= std::max(0, total - visible));
        break;
      }
    }
    check(text.size() == model.size());
    check(caret >= 0 && anchor >= 0 && caret <= static_cast<int>(text.size()) &&
          anchor <= static_cast<int>(text.size()));
  }
  check(text == model);
  return 0;
}
