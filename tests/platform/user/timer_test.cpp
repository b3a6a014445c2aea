// Timers on the virtual clock: one pending WM_TIMER per timer however long
// nobody looks, the next one an interval after delivery, across the tick wrap.
#include "user_fixture.h"

namespace usertest {
namespace {

class Timers : public UserTest {
 protected:
  // Removes everything waiting without yielding; counts the WM_TIMERs by identifier.
  std::vector<UINT> take_timers() {
    std::vector<UINT> ids;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
      if (msg.message == WM_TIMER) ids.push_back(msg.wParam);
    return ids;
  }
};

TEST_F(Timers, TenSecondsWithoutLookingLeaveOneMessagePerTimer) {
  HWND hwnd = popup(0, 0, 10, 10);
  ASSERT_EQ(SetTimer(hwnd, 1, 2000, nullptr), 1);
  ASSERT_EQ(SetTimer(hwnd, 2, 3000, nullptr), 2);
  screen->advance(10000);
  std::vector<UINT> ids = take_timers();
  EXPECT_EQ(ids, (std::vector<UINT>{1, 2}));  // the one due first comes first
  // The next one comes a whole interval after the delivery, not at the old schedule.
  screen->advance(1999);
  EXPECT_TRUE(take_timers().empty());
  screen->advance(1);
  EXPECT_EQ(take_timers(), (std::vector<UINT>{1}));
}

TEST_F(Timers, TheTickWrapDoesNotStopATimer) {
  screen->set_start_ticks(0xFFFFFFFFu - 500);
  HWND hwnd = popup(0, 0, 10, 10);
  SetTimer(hwnd, 9, 2000, nullptr);
  screen->advance(1999);
  EXPECT_TRUE(take_timers().empty());
  screen->advance(1);
  EXPECT_EQ(take_timers(), (std::vector<UINT>{9}));
  EXPECT_EQ(screen->ticks(), 1499u);
  screen->advance(2000);
  EXPECT_EQ(take_timers(), (std::vector<UINT>{9}));
}

TEST_F(Timers, SetAgainRestartsAndKillStops) {
  HWND hwnd = popup(0, 0, 10, 10);
  SetTimer(hwnd, 1, 100, nullptr);
  screen->advance(80);
  SetTimer(hwnd, 1, 100, nullptr);  // replaces: due 100 from now
  EXPECT_EQ(user::live_counts().timers, 1u);
  screen->advance(80);
  EXPECT_TRUE(take_timers().empty());
  screen->advance(20);
  EXPECT_EQ(take_timers().size(), 1u);
  screen->advance(5000);
  EXPECT_TRUE(KillTimer(hwnd, 1));  // a pending message goes with it
  EXPECT_TRUE(take_timers().empty());
  EXPECT_FALSE(KillTimer(hwnd, 1));
  EXPECT_EQ(user::live_counts().timers, 0u);
}

TEST_F(Timers, WindowlessTimersGetFreshIdentifiers) {
  UINT a = SetTimer(nullptr, 0, 10, nullptr);
  UINT b = SetTimer(nullptr, 0, 10, nullptr);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE(KillTimer(nullptr, a));
  EXPECT_TRUE(KillTimer(nullptr, b));
}

TEST_F(Timers, GetMessageSleepsUntilTheNextTimer) {
  HWND hwnd = popup(0, 0, 10, 10);
  SetTimer(hwnd, 3, 750, nullptr);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(screen->ticks(), 750u);  // one jump of the clock, not 750 polls
  EXPECT_EQ(msg.time, 750u);
}

}  // namespace
}  // namespace usertest
