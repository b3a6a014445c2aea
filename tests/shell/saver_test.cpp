// The saver end to end on the headless host's virtual clock: pacing of the
// drawing steps, what ends the saver, the command line, the single instance,
// clean-up, and what the screen shows.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "canvas.h"
#include "delay.h"
#include "gdi/counts.h"
#include "gdi_private.h"
#include "objects.h"
#include "generator.h"
#include "host/headless/png_writer.h"
#include "kernel/task.h"
#include "module.h"
#include "step.h"
#include "random.h"
#include "reference_saver.h"
#include "saver_harness.h"
#include "user/counts.h"
#include "winmain.h"

namespace {

// ---- Pacing ---------------------------------------------------------------------

// Idle steps: after one ends, the next starts only once the tick count is more
// than the delay past the end; timer steps come every 2 s on top.
TEST(SaverPacing, IdleStepsFollowTheDelay) {
  struct Case {
    int delay;
    uint32_t cost;
    uint64_t run_ms;
    size_t timer_steps;
  } cases[] = {
      {0, 0, 1000, 0}, {100, 40, 10500, 5}, {1500, 0, 10500, 5}, {3000, 0, 13000, 6}, {65535, 0, 70500, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay) + ", step cost " + std::to_string(c.cost));
    SaverRun run;
    run.delay = c.delay;
    run.step_cost_ms = c.cost;
    run.end_ms = c.run_ms;
    run.Run();
    EXPECT_EQ(run.timer_steps(), c.timer_steps);
    ASSERT_GE(run.idle_steps(), 1u);

    const StepRecord* last_idle = nullptr;
    uint64_t tick = 0;
    for (const StepRecord& s : run.steps) {
      if (s.timer) {
        // The timer keeps its 2-second beat; a step already running only holds its message back.
        tick += 2000;
        EXPECT_GE(s.start_ms, tick);
        EXPECT_LE(s.start_ms, tick + c.cost) << "timer step " << tick / 2000;
        continue;
      }
      if (last_idle) {
        EXPECT_GT(s.start_ms, last_idle->end_ms + c.delay) << "idle step at " << s.start_ms;
      }
      last_idle = &s;
    }
    if (c.delay == 0) {
      EXPECT_GE(run.idle_steps(), 900u) << "one idle step a tick";
    }
    if (c.delay == 100) {
      // 40 ms steps under a 100 ms delay start 141 ms apart unless a timer step gets between them.
      size_t exact = 0;
      for (size_t i = 1; i < run.steps.size(); ++i)
        if (!run.steps[i].timer && !run.steps[i - 1].timer)
          exact += (run.steps[i].start_ms - run.steps[i - 1].start_ms == 141);
      EXPECT_GE(exact, run.idle_steps() - 2 * c.timer_steps - 1);
    }
    if (c.delay == 65535) {
      EXPECT_EQ(run.idle_steps(), 2u);
    }
  }
}

// A deadline that wraps past 4294967295 is already passed: idle steps run in every
// empty pass until the tick count wraps too.
TEST(SaverPacing, DeadlineWrapsPastTheTopOfTheClock) {
  SaverRun run;
  run.delay = 1000;
  run.start_ticks = 4294967295u - 500;
  run.end_ms = 3000;
  run.Run();
  size_t before_wrap = 0, after_wrap = 0;
  for (const StepRecord& s : run.steps) {
    if (s.timer) continue;
    (s.start_ms <= 500 ? before_wrap : after_wrap)++;
  }
  EXPECT_GE(before_wrap, 490u) << "a step on nearly every tick until the clock wraps";
  EXPECT_LE(after_wrap, 3u) << "then the delay applies again";
}

// A deadline of exactly 4294967295 is never passed: only the timer draws.
TEST(SaverPacing, DeadlineAtTheTopOfTheClockLeavesOnlyTimerSteps) {
  SaverRun run;
  run.delay = 100;
  // The first idle step runs at start + 1 and sets the deadline to that + 100.
  run.start_ticks = 4294967295u - 101;
  run.end_ms = 10500;
  run.Run();
  EXPECT_EQ(run.idle_steps(), 1u);
  EXPECT_EQ(run.timer_steps(), 5u);
}

// ---- Ending ---------------------------------------------------------------------

host::Event Mouse(host::EventType type, int x, int y, host::MouseButton button = host::MouseButton::Left) {
  host::Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

TEST(SaverEnding, InputThatEndsTheSaverAtOnce) {
  struct Case {
    const char* name;
    host::Event event;
  } cases[] = {
      {"key down",
       [] {
         host::Event e;
         e.type = host::EventType::KeyDown;
         e.vk = 'A';
         return e;
       }()},
      {"key up",
       [] {
         host::Event e;
         e.type = host::EventType::KeyUp;
         e.vk = 'A';
         return e;
       }()},
      {"left down", Mouse(host::EventType::ButtonDown, 5, 5)},
      {"left up", Mouse(host::EventType::ButtonUp, 5, 5)},
      {"right down", Mouse(host::EventType::ButtonDown, 5, 5, host::MouseButton::Right)},
      {"right up", Mouse(host::EventType::ButtonUp, 5, 5, host::MouseButton::Right)},
      {"middle down", Mouse(host::EventType::ButtonDown, 5, 5, host::MouseButton::Middle)},
      {"middle up", Mouse(host::EventType::ButtonUp, 5, 5, host::MouseButton::Middle)},
      {"focus lost",
       [] {
         host::Event e;
         e.type = host::EventType::FocusLost;
         return e;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaverRun run;
    run.delay = 500;
    run.event(3000, c.event);
    run.Run();
    EXPECT_EQ(run.returned_ms, 3000u);
    EXPECT_EQ(run.dispatched.back(), (UINT)WM_QUIT) << "WM_QUIT is dispatched before the loop ends";
  }
}

// The first mouse move is ignored, the second ends the saver however late it comes.
TEST(SaverEnding, SecondMouseMoveEnds) {
  SaverRun run;
  run.delay = 1000;
  run.end_ms = 0;
  run.event(100, Mouse(host::EventType::MouseMove, 10, 10));
  run.event(60000, Mouse(host::EventType::MouseMove, 12, 10));
  run.Run();
  EXPECT_EQ(run.returned_ms, 60000u);
}

// System keys and characters are not in the saver's table; WM_CLOSE ends it through DefWindowProc.
TEST(SaverEnding, MessagesThatDoNotEndIt) {
  SaverRun run;
  run.end_ms = 9000;
  bool alive_after_others = false;
  run.action(2000, [] {
    PostMessage(g_hwndSaver, WM_SYSKEYDOWN, VK_MENU, 0);
    PostMessage(g_hwndSaver, WM_SYSKEYUP, VK_MENU, 0);
    PostMessage(g_hwndSaver, WM_CHAR, 'a', 0);
  });
  run.action(3000, [&] { alive_after_others = IsWindow(g_hwndSaver); });
  run.action(4000, [] { PostMessage(g_hwndSaver, WM_CLOSE, 0, 0); });
  run.Run();
  EXPECT_TRUE(alive_after_others);
  EXPECT_EQ(run.returned_ms, 4000u);
}

// WNDPROC returns 0 for the messages that end it and DefWindowProc's result for the rest.
TEST(SaverEnding, ProcedureResults) {
  SaverRun run;
  LRESULT ending = -1, erase = -1, expected_erase = -2;
  run.action(1000, [&] {
    expected_erase = DefWindowProc(g_hwndSaver, WM_ERASEBKGND, (WPARAM)(uintptr_t)0, 0);
    erase = SendMessage(g_hwndSaver, WM_ERASEBKGND, 0, 0);
    ending = SendMessage(g_hwndSaver, WM_KEYUP, VK_SPACE, 0);
  });
  run.Run();
  EXPECT_EQ(ending, 0);
  EXPECT_EQ(erase, expected_erase);
  EXPECT_EQ(run.returned_ms, 1000u);
}

// ---- Program entry ----------------------------------------------------------------

TEST(SaverEntry, CommandLineChoosesTheMode) {
  struct Case {
    const char* line;
    bool configures;
  } cases[] = {
      {"/c", true},  {"/C", true},       {"/c ", false}, {" /c", false}, {"/s", false},
      {"-c", false}, {"/config", false}, {"c", false},   {"", false},    {"/c\xC3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("command line '") + c.line + "'");
    EXPECT_EQ(IsConfigSwitch(c.line), c.configures);
    SaverRun run;
    run.command_line = c.line;
    run.delay = 100;
    run.end_ms = 2500;
    run.Run();
    if (c.configures) {
      EXPECT_TRUE(run.steps.empty()) << "configuration draws nothing";
      EXPECT_EQ(g_hwndSaver, nullptr) << "and makes no saver window";
    } else {
      EXPECT_FALSE(run.steps.empty());
      EXPECT_EQ(run.returned_ms, 2500u);
    }
  }
}

// ---- What the saver maps ---------------------------------------------------------------

bool FontEngineOpen() {
  for (const char* soname : {"libfreetype.so.6", "libfontconfig.so.1"})
    if (void* h = dlopen(soname, RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(h);  // gives back only the reference the look took
      return true;
    }
  return false;
}

void SaverThenConfiguration() {
  auto fail = [](const char* why) {
    std::fprintf(stderr, "%s\n", why);
    _exit(1);
  };
  if (FontEngineOpen()) fail("FreeType or fontconfig open before anything ran");
  SaverRun saver;
  saver.end_ms = 3000;
  saver.Run();
  if (saver.steps.empty()) fail("the saver drew no step");
  if (FontEngineOpen()) fail("the running saver, which shows no text, opened FreeType or fontconfig");
  SaverRun configuration;
  configuration.command_line = "/c";
  configuration.end_ms = 1000;
  configuration.Run();
  if (!FontEngineOpen()) fail("the configuration dialog drew its text without FreeType and fontconfig");
  _exit(0);
}

// The font engine's libraries (and what they bring in) are opened by the first
// text drawn, so the saver itself never maps them. In a process of its own,
// where nothing has drawn text yet.
TEST(SaverMemory, TheFontEngineOpensWithTheFirstText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SaverThenConfiguration(), testing::ExitedWithCode(0), "");
}

// Another instance runs: return 0 at once, before reading the settings.
TEST(SaverEntry, SecondInstanceDoesNothing) {
  SaverRun run;
  run.delay = 777;
  run.previous = kernel::previous_instance();
  run.Run();
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(g_delayMs, 0u) << "settings not read";
  EXPECT_EQ(g_iniFileName[0], 0);
  EXPECT_TRUE(run.steps.empty());
  EXPECT_EQ(user::live_counts().classes, 0u);
}

TEST(SaverEntry, ReadsTheDelayInBothModes) {
  SaverRun run;
  run.delay = 3000;
  run.end_ms = 1000;
  run.Run();
  EXPECT_EQ(g_delayMs, 3000u) << "a hand-edited delay above 1500 applies unchanged";
  EXPECT_STREQ(g_iniFileName, "control.ini");
}

// Everything the saver made is gone once it has ended.
TEST(SaverEntry, LeavesNothingBehind) {
  gdi::LiveCounts before = gdi::live_counts();
  SaverRun run;
  run.delay = 0;
  run.end_ms = 10000;
  bool cursor_hidden_while_running = false;
  run.action(1000, [&] { cursor_hidden_while_running = !run.host->cursor_visible(); });
  run.Run();
  EXPECT_TRUE(cursor_hidden_while_running);
  EXPECT_TRUE(run.host->cursor_visible());
  user::LiveCounts u = user::live_counts();
  EXPECT_EQ(u.windows, 0u);
  EXPECT_EQ(u.timers, 0u);
  EXPECT_EQ(u.cursor_count, 0);
  gdi::LiveCounts after = gdi::live_counts();
  EXPECT_EQ(after.dcs, before.dcs);
  EXPECT_EQ(after.bitmaps, before.bitmaps);
  EXPECT_EQ(after.pens, before.pens);
  EXPECT_EQ(after.brushes, before.brushes);
  EXPECT_GT(run.steps.size(), 9000u);
}

// ---- What the screen shows ------------------------------------------------------------

const uint32_t* CanvasPixels() {
  gdi::Bitmap* b = gdi::bitmap_from_handle(g_canvasBitmap, "test");
  return b ? b->pixels.get() : nullptr;
}

TEST(SaverScreen, BlackRightAfterShowing) {
  SaverRun run;
  bool all_black = false;
  run.action(0, [&] {
    all_black = true;
    for (int y = 0; y < run.height; ++y)
      for (int x = 0; x < run.width; ++x) all_black &= run.host->pixel(x, y) == 0;
  });
  run.end_ms = 500;
  run.Run();
  EXPECT_TRUE(all_black);
}

// From state 1 on 640 x 480 the first step does not clear and fills 24 vertices in 0xC32795.
TEST(SaverScreen, FirstFigureFromSeedOne) {
  SaverRun run;
  run.width = 640;
  run.height = 480;
  run.seed = 1;
  run.delay = 1500;
  int matching = -1, screen_matching = -1;
  run.after_step = [&](host::HeadlessHost& host, const StepRecord&) {
    if (matching >= 0) return;
    EXPECT_EQ(g_figure.vertexCount, 24);
    const uint32_t* canvas = CanvasPixels();
    ASSERT_NE(canvas, nullptr);
    matching = screen_matching = 0;
    // The window's border covers the screen's last column and row.
    for (int y = 0; y < 479; ++y)
      for (int x = 0; x < 639; ++x) {
        uint32_t p = canvas[y * 640 + x];
        matching += (p == 0x9527C3);  // RGB(149, 39, 195) as XRGB
        screen_matching += (host.pixel(x, y) == 0x9527C3);
        ASSERT_TRUE(p == 0 || p == 0x9527C3);
      }
  };
  run.end_ms = 100;
  run.Run();
  EXPECT_GT(matching, 1000);
  EXPECT_EQ(screen_matching, matching) << "the step brings its figure to the screen";
}

// The first step that clears leaves the screen showing its figure alone.
TEST(SaverScreen, ClearStepShowsOnlyTheNewFigure) {
  // Find, by replaying the draws, the first step after the first that clears.
  uint32_t seed = 99;
  g_randomState = seed;
  int clear_step = -1;
  for (int step = 0; step < 1000 && clear_step < 0; ++step) {
    bool clears = DrawClearTest();
    for (int i = 0; i < 8; ++i) RandomBelow(1);
    if (clears && step > 0) clear_step = step;
  }
  ASSERT_GT(clear_step, 0);

  SaverRun run;
  run.width = 200;
  run.height = 150;
  run.seed = seed;
  run.delay = 0;
  bool checked = false;
  run.after_step = [&](host::HeadlessHost& host, const StepRecord&) {
    if ((int)run.steps.size() != clear_step + 1) return;
    checked = true;
    const uint32_t* canvas = CanvasPixels();
    RECT b = g_figure.bounds;
    for (int y = 0; y < 149; ++y)
      for (int x = 0; x < 199; ++x) {
        ASSERT_EQ(host.pixel(x, y), canvas[y * 200 + x]) << "the whole screen was repainted";
        bool in_figure = x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
        if (!in_figure) {
          ASSERT_EQ(canvas[y * 200 + x], 0u) << "old figures are gone at " << x << "," << y;
        }
      }
  };
  run.end_ms = 5000;
  run.Run();
  EXPECT_TRUE(checked);
}

// ---- The drawing step's rules ---------------------------------------------------------

// The state before a step whose clear-test draw comes from the upper half-word h.
uint32_t StateBeforeDraw(uint16_t h) {
  // Step the generator backwards: the multiplier's inverse modulo 2^32, by Newton's iteration.
  uint32_t inverse = 1103515245u;
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1103515245u * inverse;
  return (((uint32_t)h << 16) - 12345u) * inverse;
}

// The clear-test draw decides alone: 97 keeps the canvas, 98 and 99 clear it. The
// step after the first is driven from a chosen state over a canvas made white.
TEST(SaverStep, ClearTestDrawOf98And99Clears) {
  struct Case {
    uint16_t h;  // the draw is h × 100 / 65536
    int draw;
    bool clears;
  } cases[] = {
      {0, 0, false},     {63569, 96, false}, {63570, 97, false}, {64225, 97, false},
      {64226, 98, true}, {64880, 98, true},  {64881, 99, true},  {65535, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("clear-test draw " + std::to_string(c.draw) + " from h = " + std::to_string(c.h));
    ASSERT_EQ(((uint32_t)c.h * 100) >> 16, (uint32_t)c.draw);
    SaverRun run;
    run.width = 200;
    run.height = 150;
    run.delay = 50;
    run.end_ms = 500;
    bool checked = false;
    RECT client{};
    run.after_step = [&](host::HeadlessHost&, const StepRecord&) {
      if (run.steps.size() == 1) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, g_canvasBitmap);
        PatBlt(dc, 0, 0, 200, 150, WHITENESS);
        SelectObject(dc, old);
        DeleteDC(dc);
        GetClientRect(g_hwndSaver, &client);
        g_randomState = StateBeforeDraw(c.h);
        return;
      }
      if (run.steps.size() != 2) return;
      checked = true;
      const uint32_t* canvas = CanvasPixels();
      ASSERT_NE(canvas, nullptr);
      const RECT b = g_figure.bounds;
      size_t white_outside = 0, outside = 0;
      for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
          if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) continue;
          ++outside;
          white_outside += canvas[y * 200 + x] == 0xFFFFFFu;
        }
      EXPECT_EQ(white_outside, c.clears ? 0 : outside);
      const RECT update = run.steps.back().update;
      if (c.clears) {
        EXPECT_TRUE(EqualRect(&update, &client)) << "a clear repaints the whole window";
      }
    };
    run.Run();
    EXPECT_TRUE(checked);
  }
}

// Every step repaints without WM_ERASEBKGND, and only the figure's rectangle as
// its bounds hold it, so its last column and row stay out; after a clear, the
// whole window. Which steps clear follows from the seed alone.
TEST(SaverStep, RepaintsTheFigureRectangleWithoutErasing) {
  SaverRun run;
  run.width = 320;
  run.height = 240;
  run.seed = 4242;
  run.delay = 0;
  run.end_ms = 1500;
  std::vector<RECT> bounds;
  RECT client{};
  run.after_step = [&](host::HeadlessHost&, const StepRecord&) {
    bounds.push_back(g_figure.bounds);
    GetClientRect(g_hwndSaver, &client);
  };
  run.Run();
  ASSERT_GT(run.steps.size(), 1000u);

  reference::Random random{4242};
  size_t clears = 0, paints = 0;
  for (size_t i = 0; i < run.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const StepRecord& s = run.steps[i];
    bool clears_here = random.below(100) >= 98;
    for (int k = 0; k < 8; ++k) random.below(1);
    EXPECT_EQ(std::count(s.messages.begin(), s.messages.end(), (UINT)WM_ERASEBKGND), 0);
    RECT expected{};
    if (clears_here) {
      expected = client;
      ++clears;
    } else {
      IntersectRect(&expected, &bounds[i], &client);
    }
    const bool paints_here = std::count(s.messages.begin(), s.messages.end(), (UINT)WM_PAINT) == 1;
    EXPECT_EQ(paints_here, !IsRectEmpty(&expected));
    if (!paints_here) continue;
    ++paints;
    EXPECT_TRUE(EqualRect(&s.update, &expected))
        << "update " << s.update.left << "," << s.update.top << "," << s.update.right << "," << s.update.bottom
        << " for figure " << bounds[i].left << "," << bounds[i].top << "," << bounds[i].right << ","
        << bounds[i].bottom;
  }
  EXPECT_GE(clears, 10u) << "the run must include clears";
  EXPECT_GT(paints, run.steps.size() / 2);
}

// ---- Against the reference -------------------------------------------------------------

// The saver's canvas and screen after each of its first steps, pixel for pixel,
// against reference::Saver, which draws the same figures from their rules. The
// screen shows what the steps' repaints copied: clears, the figures' rectangles
// without their last column and row, and the repaint of a figure without vertices.
// With a host that lends its screen, the canvas lives there and its figures wait
// as spans until a repaint: then the screen is compared at every step and the
// canvas (taken back by reading it) at the last.
TEST(SaverGolden, EveryStepMatchesTheReference) {
  struct Case {
    uint32_t seed;
    int width, height;
    size_t steps;
    bool lend;
  } cases[] = {{12345, 320, 240, 700, false},
               {7, 97, 61, 1500, false},
               {12345, 320, 240, 700, true},
               {99, 640, 480, 2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + (c.lend ? ", the screen lent" : ""));
    SaverRun run;
    run.seed = c.seed;
    run.width = c.width;
    run.height = c.height;
    run.delay = 0;
    run.lend_surface = c.lend;
    run.end_ms = c.steps + 50;  // a step a millisecond, and the timer's
    reference::Saver expected(c.width, c.height, c.seed);
    size_t compared = 0, clears = 0, mismatches = 0, kept = 0;
    run.after_step = [&](host::HeadlessHost& host, const StepRecord&) {
      if (compared == c.steps || mismatches) return;
      const reference::Figure& f = expected.step();
      clears += f.clears;
      ++compared;
      kept += gdi::any_on_surface();
      const uint32_t* canvas = nullptr;
      gdi::BitmapPixels taken{};
      if (!c.lend) canvas = CanvasPixels();
      else if (compared == c.steps && gdi::bitmap_pixels(g_canvasBitmap, &taken)) canvas = taken.pixels;
      if (c.lend && !canvas) {
        for (int y = 0; y < c.height - 1; ++y)
          for (int x = 0; x < c.width - 1; ++x) {
            size_t i = (size_t)y * c.width + x;
            if (host.pixels()[i] != expected.screen()[i]) {
              ADD_FAILURE() << "step " << compared - 1 << (f.clears ? " (a clear)" : "") << ": screen pixel " << x
                            << "," << y << " is 0x" << std::hex << host.pixels()[i] << ", the reference has 0x"
                            << expected.screen()[i];
              ++mismatches;
              return;
            }
          }
        return;
      }
      ASSERT_NE(canvas, nullptr);
      // The screen's last column and row are the window's border.
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          size_t i = (size_t)y * c.width + x;
          bool screen_differs = x < c.width - 1 && y < c.height - 1 && host.pixels()[i] != expected.screen()[i];
          if (canvas[i] != expected.canvas()[i] || screen_differs) {
            ADD_FAILURE() << "step " << compared - 1 << (f.clears ? " (a clear)" : "") << ": "
                          << (screen_differs ? "screen" : "canvas") << " pixel " << x << "," << y << " is 0x"
                          << std::hex << (screen_differs ? host.pixels()[i] : canvas[i]) << ", the reference has 0x"
                          << (screen_differs ? expected.screen()[i] : expected.canvas()[i]);
            ++mismatches;
            return;
          }
        }
    };
    run.Run();
    EXPECT_EQ(compared, c.steps);
    EXPECT_GE(clears, 5u) << "the steps compared must include clears";
    if (c.lend) EXPECT_GE(kept, c.steps - 1) << "the canvas must live on the screen from its first paint";
    else EXPECT_EQ(kept, 0u);
  }
}

// ---- Golden canvas ------------------------------------------------------------------

uint64_t Fnv1a(const uint32_t* pixels, size_t count) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < count; ++i)
    for (int b = 0; b < 4; ++b) {
      h ^= (pixels[i] >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  return h;
}

// The canvas after 30 s of virtual time from a fixed seed, hashed. On a mismatch
// the canvas is written as a PNG beside the failure; tests/golden/regenerate.sh
// writes new hashes after an intended change.
TEST(SaverGolden, CanvasAfterThirtySeconds) {
  std::ifstream golden(std::string(MORVELANT_GOLDEN_DIR) + "/saver.txt");
  ASSERT_TRUE(golden) << "tests/golden/saver.txt is missing";
  std::string line;
  std::getline(golden, line);  // "seed size delay seconds hash"
  uint32_t seed;
  int width, height, delay, seconds;
  unsigned long long expected;
  ASSERT_EQ(std::sscanf(line.c_str(), "%u %dx%d %d %d %llx", &seed, &width, &height, &delay, &seconds, &expected), 6);

  SaverRun run;
  run.seed = seed;
  run.width = width;
  run.height = height;
  run.delay = delay;
  run.end_ms = seconds * 1000ull;
  uint64_t actual = 0;
  std::string failure_png;
  run.action(run.end_ms - 1, [&] {
    const uint32_t* canvas = CanvasPixels();
    ASSERT_NE(canvas, nullptr);
    actual = Fnv1a(canvas, (size_t)width * height);
    if (actual != expected) {
      std::filesystem::create_directories(MORVELANT_FAILURE_DIR);
      failure_png = std::string(MORVELANT_FAILURE_DIR) + "/saver-golden-actual.png";
      host::write_png_xrgb32(failure_png, canvas, width, height, width);
    }
  });
  run.Run();
  EXPECT_EQ(actual, expected) << std::hex << "canvas hash 0x" << actual << "; the canvas is in " << failure_png;
  if (std::getenv("MORVELANT_PRINT_GOLDEN"))
    std::printf("golden: %u %dx%d %d %d %llx\n", seed, width, height, delay, seconds, (unsigned long long)actual);
}

}  // namespace
