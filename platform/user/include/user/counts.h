// Live USER objects, for tests: what a run leaves behind shows here.
#pragma once

#include <cstddef>

namespace user {

struct LiveCounts {
  size_t windows;  // the desktop window not counted
  size_t timers;
  size_t classes;
  int cursor_count;  // ShowCursor's display count
};

LiveCounts live_counts();

// Destroys every window (without sending messages), timer and class, empties the
// queue, forgets focus, capture and key state, and sets the cursor count to 0: USER
// as at the start of the program, for the next run after a screen change and for
// each test. Call it while the host of those windows is still installed.
void reset_task_state();

}  // namespace user
