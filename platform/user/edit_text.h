// The single-line edit field's text and selection, and what typing and the editing
// keys do to them, with no window: edit.cpp keeps the state in each field (its
// text is the window's text), reads the Shift key, measures, draws and beeps; the
// fuzz target drives these alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "win_types.h"

namespace user::dialog {

struct EditText {
  std::string& text;
  int& caret;   // insertion point, 0 .. text.size()
  int& anchor;  // the other end of the selection
  int& limit;   // the longest text typing may make; 0: none

  int sel_start() const { return std::min(caret, anchor); }
  int sel_end() const { return std::max(caret, anchor); }
};

enum class EditResult {
  None,     // nothing to do
  Moved,    // the caret or the selection may have moved
  Changed,  // the text changed
  Refused,  // a change the limit does not allow: a beep
};

// Left, Right, Home and End (extending the selection with Shift) and Delete; any
// other key is None.
EditResult edit_key(EditText& e, WPARAM vk, bool shift);
// Backspace, or a character that replaces the selection; other control
// characters (Tab, Enter, Escape, the Ctrl combinations) type nothing.
EditResult edit_char(EditText& e, uint8_t ch);
// EM_SETSEL: a start below 0 is the end of the text, an end below 0 or past it too.
void edit_select(EditText& e, int start, int end);

// The scroll, in pixels of text left of the area, that keeps the caret (at
// `caret_px` of a text `total_px` wide) inside an area `visible` pixels wide, from
// the scroll so far: a quarter of the area's width of context when it must move,
// and no blank space on the right while text is scrolled out on the left.
int edit_scroll(int scroll, int caret_px, int total_px, int visible);

}  // namespace user::dialog
