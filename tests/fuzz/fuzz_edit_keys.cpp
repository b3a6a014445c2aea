// Keystrokes, selections and limits in any order into the edit field's text and
// selection (edit_text.h), with no window: the caret and the anchor stay inside
// the text, nothing but a change changes the text, the limit stops growth and nothing
// else, Backspace and Delete take out exactly what they say, a character typed
// replaces the selection, and the scroll keeps the caret inside the area. The
// field in a dialog, painted and focused, is the dialog tests' (tests/platform/dialog).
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
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t op = data[i], arg = data[i + 1];
    const std::string before = text;
    const int start = e.sel_start(), end = e.sel_end();
    EditResult result = EditResult::Moved;
    switch (op % 6) {
      case 0:
      case 1: {
        result = user::dialog::edit_char(e, arg);
        const int grown = static_cast<int>(text.size()) - static_cast<int>(before.size());
        if (arg == '\b' && result == EditResult::Changed) {
          // The selection, or the one character before the caret.
          const int from = start == end ? start - 1 : start;
          check(text == before.substr(0, static_cast<size_t>(from)) + before.substr(static_cast<size_t>(end)));
          check(caret == from && anchor == from);
        } else if (arg >= 0x20 && arg != 0x7F && result == EditResult::Changed) {
          check(text == before.substr(0, static_cast<size_t>(start)) + static_cast<char>(arg) +
                            before.substr(static_cast<size_t>(end)));
          check(caret == start + 1 && anchor == caret);
        } else if (arg >= 0x20 && arg != 0x7F) {
          // Refused only for growing past the limit.
          check(result == EditResult::Refused && limit > 0 && start == end && static_cast<int>(before.size()) >= limit);
        }
        check(grown <= 0 || limit == 0 || static_cast<int>(text.size()) <= limit);
        // Backspace never beeps: whatever it may take out goes.
        if (arg == '\b') check(result == (start == end && start == 0 ? EditResult::None : EditResult::Changed));
        break;
      }
      case 2: {
        const WPARAM vk = kKeys[arg % kKeyCount];
        result = user::dialog::edit_key(e, vk, (op & 8) != 0);
        if (vk == VK_DELETE) {
          const bool nothing = start == end && end == static_cast<int>(before.size());
          check(result == (nothing ? EditResult::None : EditResult::Changed));
          const int to = start == end && !nothing ? end + 1 : end;
          check(text == before.substr(0, static_cast<size_t>(start)) + before.substr(static_cast<size_t>(to)));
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
    check(caret >= 0 && anchor >= 0 && caret <= static_cast<int>(text.size()) &&
          anchor <= static_cast<int>(text.size()));
    if (result != EditResult::Changed) check(text == before);
  }
  return 0;
}
