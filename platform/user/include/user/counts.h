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
// queue, forgets focus, capture and key state, and sets the cursor count to 0, so
// each test starts from nothing. Call it while the host of those windows is still
// installed.
void reset_for_tests();

}  // namespace user
