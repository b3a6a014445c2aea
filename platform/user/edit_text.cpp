// The edit field's text and selection under the keys (see edit_text.h).
#include "edit_text.h"

#include "windows.h"

namespace user::dialog {
namespace {

// Replaces the selection with `insert` (which may be empty). The limit stops a
// text from growing past it; one made longer by a lower limit can still shrink.
EditResult replace_selection(EditText& e, const std::string& insert) {
  int a = e.sel_start(), b = e.sel_end();
  if (a == b && insert.empty()) return EditResult::None;
  const int size = static_cast<int>(e.text.size()) - (b - a) + static_cast<int>(insert.size());
  // Only growth is refused, so a same-length replacement passes even over the limit: with limit 5
  // and 8 characters, typing over one selected character gives 8 and is allowed, inserting one
  // gives 9 and is refused.
  if (e.limit > 0 && size > e.limit && size > static_cast<int>(e.text.size())) return EditResult::Refused;
  e.text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  e.caret = e.anchor = a + static_cast<int>(insert.size());
  return EditResult::Changed;
}

}  // namespace

EditResult edit_key(EditText& e, WPARAM vk, bool shift) {
  const int n = static_cast<int>(e.text.size());
  auto move = [&](int to) {
    e.caret = std::clamp(to, 0, n);
    if (!shift) e.anchor = e.caret;
    return EditResult::Moved;
  };
  switch (vk) {
    // Without Shift, an arrow collapses a selection to its edge instead of stepping: caret 5 and
    // anchor 2 go to 2 on Left, to 5 on Right.
    case VK_LEFT: return move(!shift && e.caret != e.anchor ? e.sel_start() : e.caret - 1);
    case VK_RIGHT: return move(!shift && e.caret != e.anchor ? e.sel_end() : e.caret + 1);
    case VK_HOME: return move(0);
    case VK_END: return move(n);
    case VK_DELETE:
      if (e.caret == e.anchor) {
        if (e.caret >= n) return EditResult::None;
        // Selects the character after the caret, so that replace_selection has something to cut.
        e.anchor = e.caret + 1;
      }
      return replace_selection(e, "");
    default: return EditResult::None;
  }
}

EditResult edit_char(EditText& e, uint8_t ch) {
  if (ch == '\b') {
    if (e.caret == e.anchor) {
      if (e.caret == 0) return EditResult::None;
      e.anchor = e.caret - 1;
    }
    return replace_selection(e, "");
  }
  if (ch < 0x20 || ch == 0x7F) return EditResult::None;
  return replace_selection(e, std::string(1, static_cast<char>(ch)));
}

void edit_select(EditText& e, int start, int end) {
  const int n = static_cast<int>(e.text.size());
  if (start < 0) start = n;
  if (end < 0 || end > n) end = n;
  // The caret takes `end` even when it lies before `start`: 4 and 1 select [1, 4) with the caret
  // at 1.
  e.anchor = std::min(start, n);
  e.caret = end;
}

int edit_scroll(int scroll, int caret_px, int total_px, int visible) {
  if (caret_px < scroll) scroll = std::max(0, caret_px - visible / 4);
  // With visible 100, total 300 and scroll 0, a caret at 120 gives 120 - 100 + 25 = 45; a caret at
  // 300 gives 225, which the clamp cuts to 200.
  if (caret_px > scroll + visible) scroll = caret_px - visible + visible / 4;
  scroll = std::clamp(scroll, 0, std::max(0, total_px - visible));
  if (caret_px > scroll + visible) scroll = caret_px - visible;
  return scroll;
}

}  // namespace user::dialog
