// The SDL host's pump and wait state machine on a clock of the test's own, and the
// -fps overlay's restoring of what lies under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdl_overlay.h"
#include "sdl_pacer.h"

namespace host::sdl {
namespace {

constexpr uint64_t ms(double m) { return uint64_t(m * double(kNsPerMs)); }

// Runs one wait to its end on a simulated connection that never becomes readable;
// returns when it ended and counts the pumps and the longest sleep.
struct WaitRun {
  uint64_t end = 0;
  int pumps = 0;
  uint64_t longest_sleep = 0;
  std::vector<uint64_t> uploads;
  int sleeps_while_readable = 0;  // each a busy turn: the descriptor stays readable until a pump reads it
};
WaitRun run_wait(SdlPacer& pacer, uint64_t now, uint32_t timeout_ms, uint64_t signal_at = ~uint64_t(0),
                 uint64_t readable_at = ~uint64_t(0)) {
  WaitRun run;
  pacer.begin_wait(now, timeout_ms);
  for (int guard = 0; guard < 100000; ++guard) {
    SdlPacer::Step step = pacer.step(now, now >= signal_at, false);
    if (step.action == SdlPacer::Action::Done) break;
    if (step.action == SdlPacer::Action::Pump) {
      ++run.pumps;
      continue;
    }
    if (step.action == SdlPacer::Action::Upload) {
      run.uploads.push_back(now);
      continue;
    }
    run.longest_sleep = std::max(run.longest_sleep, step.sleep_ns);
    if (readable_at <= now) ++run.sleeps_while_readable;
    uint64_t wake = now + step.sleep_ns;
    // A signal ends a sleep at once (ppoll under the wait mask), and so does the
    // connection becoming readable, which the sleep then reports.
    if (signal_at > now && signal_at < wake) wake = signal_at;
    const bool readable = readable_at <= wake;
    if (readable) wake = std::max(now, std::min(wake, readable_at));
    now = wake;
    pacer.woke(readable);
  }
  run.end = now;
  return run;
}

TEST(SdlPacer, PollsPumpOnlyWhenSomethingCanHaveCome) {
  SdlPacer pacer;
  EXPECT_TRUE(pacer.poll(ms(50), false));   // the first look pumps: nothing pumped before
  EXPECT_FALSE(pacer.poll(ms(51), false));  // a quiet connection, pumped a moment ago
  EXPECT_TRUE(pacer.poll(ms(52), true));    // SDL already holds events
  EXPECT_FALSE(pacer.poll(ms(101.9), false));
  EXPECT_TRUE(pacer.poll(ms(102), false));  // kPumpEveryMs after the last pump
  pacer.woke(true);                         // a sleep saw the connection readable
  EXPECT_TRUE(pacer.poll(ms(103), false));
  EXPECT_FALSE(pacer.poll(ms(104), false));  // and that is used up by the pump
  SdlPacer in_sdl(false);                    // SDL sleeps itself: every poll pumps
  EXPECT_TRUE(in_sdl.poll(ms(1), false));
  EXPECT_TRUE(in_sdl.poll(ms(1.1), false));
}

TEST(SdlPacer, WaitsEndOnTheTickBoundaryAndLengthenOnlyWhenQuiet) {
  struct Row {
    double activity_ms, start_ms;
    uint32_t timeout;
    double end_ms;
  };
  const Row rows[] = {
      {1000, 1000.3, 1, 1001},  // busy: a wait of 1 lasts to the next millisecond
      {1000, 1000.0, 1, 1001},  {1000, 1000.9, 3, 1003},
      {1000, 1099.5, 1, 1100},   // just under kQuietAfterMs since the last activity
      {1000, 1100.2, 1, 1115},   // quiet: kQuietWaitMs
      {1000, 1300.0, 1, 1330},   // quiet for 300 ms: a tenth of it
      {1000, 2600.0, 1, 2650},   // quiet for long: kLongestQuietWaitMs
      {1000, 1100.2, 25, 1125},  // a long wait stays as asked
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start_ms);
    SdlPacer pacer;
    pacer.activity(ms(row.activity_ms));
    pacer.poll(ms(row.start_ms), false);
    WaitRun run = run_wait(pacer, ms(row.start_ms), row.timeout);
    EXPECT_EQ(run.end, ms(row.end_ms));
  }
}

TEST(SdlPacer, LongWaitsPumpAndSleepInSlicesAndASignalEndsThem) {
  SdlPacer pacer;
  pacer.poll(0, false);
  WaitRun run = run_wait(pacer, 0, 500);
  EXPECT_EQ(run.end, ms(500));
  EXPECT_EQ(run.pumps, 9);                         // at 50, 100, ... 450 ms
  EXPECT_EQ(run.longest_sleep, ms(kPumpEveryMs));  // a pump beat: one sleep between pumps
  // Sleeping in SDL, which a signal cannot wake: short slices.
  SdlPacer in_sdl(false);
  in_sdl.poll(0, false);
  WaitRun sliced = run_wait(in_sdl, 0, 500);
  EXPECT_EQ(sliced.end, ms(500));
  EXPECT_LE(sliced.longest_sleep, ms(kSignalPollMs));
  // A signal 3.3 ms into a wait for ever ends it then, not at the end of a slice.
  SdlPacer second;
  second.poll(ms(1000), false);
  WaitRun ended = run_wait(second, ms(1000), kPacerForever, ms(1003.3));
  EXPECT_EQ(ended.end, ms(1003.3));
  // SDL holding events ends a wait before it sleeps.
  SdlPacer third;
  third.begin_wait(ms(5), 1000);
  EXPECT_EQ(third.step(ms(5), false, true).action, SdlPacer::Action::Done);
}

// The saver at delay 0: a present every millisecond, a wait of 1 between. What
// each present brings reaches the server within one refresh, and the server gets
// at most one upload a refresh; an idle saver's present goes at once.
TEST(SdlPacer, UploadsAtMostOnceARefreshAndNoneLaterThanOneRefresh) {
  for (uint64_t refresh : {kDefaultRefreshNs, uint64_t(1000000000 / 144), ms(40)}) {
    SCOPED_TRACE(refresh);
    SdlPacer pacer;
    pacer.set_refresh_ns(refresh);
    std::vector<uint64_t> uploads;
    uint64_t oldest_unsent = ~uint64_t(0), worst_lag = 0, now = ms(1000);
    auto sent = [&](uint64_t at) {
      uploads.push_back(at);
      if (oldest_unsent != ~uint64_t(0)) worst_lag = std::max(worst_lag, at - oldest_unsent);
      oldest_unsent = ~uint64_t(0);
    };
    for (int step = 0; step < 1000; ++step) {
      now += ms(0.2);  // the step's drawing
      pacer.activity(now);
      if (oldest_unsent == ~uint64_t(0)) oldest_unsent = now;
      if (pacer.upload_now(now)) sent(now);
      WaitRun run = run_wait(pacer, now, 1);
      for (uint64_t at : run.uploads) sent(at);
      now = run.end;
    }
    // The last present, then a wait for ever (a run loop blocked in GetMessage).
    WaitRun last = run_wait(pacer, now, 1000);
    for (uint64_t at : last.uploads) sent(at);
    EXPECT_EQ(oldest_unsent, ~uint64_t(0)) << "a present never reached the server";
    EXPECT_LE(worst_lag, refresh);
    for (size_t i = 1; i < uploads.size(); ++i) ASSERT_GE(uploads[i] - uploads[i - 1], refresh) << i;
    EXPECT_GE(uploads.size(), size_t(ms(1000) / refresh));  // a second of steps: every refresh used
    EXPECT_FALSE(pacer.upload_pending());
    // Long after: a present goes at once.
    EXPECT_TRUE(pacer.upload_now(last.end + refresh));
  }
}

// The run loop on the pacer's clock: an idle step when the tick count has passed
// the deadline (then the deadline is the tick after the step plus the delay), the
// window's 2-second timer's step on top, a wait of 1 between passes.
struct Cadence {
  uint64_t worst_late_ms = 0;  // how many ticks past its first chance an idle step started
  double wakeups_a_second = 0;
  int steps = 0;
  uint64_t longest_pump_gap = 0;  // SDL hands on some events only from a later pump
};
Cadence run_saver(uint32_t delay_ms, uint64_t seconds) {
  SdlPacer pacer;
  Cadence c;
  uint64_t now = ms(5000);
  uint64_t deadline_tick = now / kNsPerMs, timer_tick = deadline_tick + 2000;
  uint64_t wakeups = 0, last_pump = now;
  auto pumped = [&] {
    c.longest_pump_gap = std::max(c.longest_pump_gap, now - last_pump);
    last_pump = now;
  };
  pacer.poll(now, false);
  pacer.presented(now);  // the window's first paint
  const uint64_t end = now + seconds * 1000 * kNsPerMs;
  while (now < end) {
    uint64_t tick = now / kNsPerMs;
    bool timer = tick >= timer_tick;
    if (timer || tick > deadline_tick) {
      if (!timer) {
        c.worst_late_ms = std::max(c.worst_late_ms, tick - (deadline_tick + 1));
        ++c.steps;
      } else {
        timer_tick += 2000;
      }
      now += ms(0.3);  // the step
      pacer.presented(now);
      if (!timer) deadline_tick = now / kNsPerMs + delay_ms;
      continue;
    }
    if (pacer.poll(now, false)) {
      pumped();
      now += ms(0.01);
    }
    pacer.begin_wait(now, 1);
    for (;;) {
      SdlPacer::Step step = pacer.step(now, false, false);
      if (step.action == SdlPacer::Action::Done) break;
      if (step.action == SdlPacer::Action::Pump) pumped();
      if (step.action == SdlPacer::Action::Sleep) {
        now += step.sleep_ns;
        ++wakeups;
        pacer.woke(false);
      }
    }
  }
  c.wakeups_a_second = double(wakeups) / double(seconds);
  return c;
}

TEST(SdlPacer, AnIdleSaverWakesSeldomAndShortDelaysKeepTheirPacing) {
  struct Row {
    uint32_t delay_ms;
    uint64_t most_late_ms;
    double most_wakeups;
  };
  const Row rows[] = {
      // Up to 100 ms: every idle step on its first tick. Beyond, late by at most a
      // tenth of the quiet spell (at most kLongestQuietWaitMs), and few wake-ups
      // (a pacer that waits 1 ms for 100 ms after every present wakes about 160
      // times a second at 1500, 95 at 65535; one that wakes for the pump apart
      // from a lengthened wait's end, 79 and 51).
      {0, 0, 1100},   {1, 0, 1100},   {10, 0, 1100},  {50, 0, 1100},
      {100, 0, 1100}, {250, 25, 150}, {1500, 50, 50}, {65535, 50, 35},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.delay_ms);
    Cadence c = run_saver(row.delay_ms, 200);
    EXPECT_GT(c.steps, 0);
    EXPECT_LE(c.worst_late_ms, row.most_late_ms);
    EXPECT_LE(c.wakeups_a_second, row.most_wakeups);
    // The pump keeps its beat, give or take how much one wait grows on the last.
    EXPECT_LE(c.longest_pump_gap, ms(kPumpEveryMs + kLongestQuietWaitMs / 10));
  }
}

// Input on the X connection ends a wait when the sleep sees it, whatever was
// asked: a key must not wait for the end of a timeout, nor for ever.
TEST(SdlPacer, AReadableConnectionEndsAWait) {
  struct Row {
    uint32_t timeout;
    double readable_ms, end_ms;
  };
  const Row rows[] = {
      {kPacerForever, 1007.7, 1007.7},
      {500, 1123.4, 1123.4},
      {500, 1050.0, 1050.0},  // on a pump's beat
      {5, 1300.0, 1005.0},    // after the end: the wait ends as asked
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.readable_ms);
    SdlPacer pacer;
    pacer.activity(ms(1000));
    pacer.poll(ms(1000), false);
    WaitRun run = run_wait(pacer, ms(1000), row.timeout, ~uint64_t(0), ms(row.readable_ms));
    EXPECT_EQ(run.end, ms(row.end_ms));
    EXPECT_EQ(run.sleeps_while_readable, 0);
  }
}

TEST(SdlFpsOverlay, TheAreaUnderTheTextComesBack) {
  char text[16];
  SdlFpsOverlay::format(987.64, text, sizeof text);
  EXPECT_STREQ(text, "987.6 fps");

  const int w = 320, h = 120;
  std::vector<uint32_t> pixels(size_t(w * h), 0x123456);
  Surface surface{pixels.data(), w, h, w, 0, 0};
  SdlFpsOverlay overlay;
  overlay.count(0);
  for (int i = 1; i <= 900; ++i) overlay.count(uint64_t(i) * 1000000000ull / 900);
  ASSERT_STREQ(overlay.text(), "900.0 fps");
  Rect box = overlay.box(surface);
  ASSERT_FALSE(box.empty());
  overlay.draw(surface);
  auto count = [&](uint32_t colour) {
    size_t n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
      for (int x = box.x; x < box.x + box.w; ++x) n += pixels[size_t(y * w + x)] == colour;
    return n;
  };
  EXPECT_GT(count(0xFFFFFF), 50u);
  // The platform paints a new picture over the lower half of the box...
  Rect painted = {0, box.y + box.h / 2, w, h - (box.y + box.h / 2)};
  for (int y = painted.y; y < painted.y + painted.h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y * w + x)] = 0x00AA00;
  overlay.absorb(surface, painted);
  // ... and the text changes to one with fewer glyphs: nothing of the old text stays.
  for (int i = 1; i <= 5; ++i) overlay.count(1000000000ull + uint64_t(i) * 1000000000ull / 5);
  ASSERT_STREQ(overlay.text(), "5.0 fps");
  overlay.draw(surface);
  size_t white = count(0xFFFFFF), black = count(0x000000);
  size_t under = count(0x123456) + count(0x00AA00);
  EXPECT_EQ(white + black + under, size_t(box.w * box.h));
  EXPECT_GT(count(0x00AA00), 0u);
  EXPECT_GT(count(0x123456), 0u);
  // Where the old text's last glyphs stood, the picture is back.
  int last = box.x + box.w - 6;
  EXPECT_EQ(pixels[size_t((box.y + 3) * w + last)], 0x123456u);
  EXPECT_EQ(pixels[size_t((box.y + box.h - 3) * w + last)], 0x00AA00u);
}

}  // namespace
}  // namespace host::sdl
