// The headless host: its virtual clock, its script, its screen and its PNGs.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/headless/png_writer.h"

namespace {

using host::Event;
using host::EventType;
using host::HeadlessHost;

// Only the type and key code are assigned, and the tests here compare nothing but the type of the
// event they get back.
Event key(EventType type, uint16_t vk) {
  Event e;
  e.type = type;
  e.vk = vk;
  return e;
}

// The process id keeps test processes that share the temp directory from overwriting each other's
// files. The same name gives the same path within one process, so each test picks its own.
std::string temp_path(const char* name) {
  return std::string(::testing::TempDir()) + "morvelant-" + std::to_string(getpid()) + "-" + name;
}

// Reads a PNG back as XRGB32 with libpng's simplified interface.
bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
  // libpng requires a zeroed structure with the version set before reading begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // This has to follow the begin call, which fills in the file's own format; changing it here asks
  // the finish call to convert.
  image.format = PNG_FORMAT_BGRA;  // little-endian BGRA bytes are XRGB32 words
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.assign(static_cast<size_t>(width) * height, 0);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  // An opaque pixel reads back with 0xFF in its top byte, so 0xFFFF0000 becomes 0xFF0000 and
  // compares equal to a screen colour.
  for (uint32_t& p : pixels) p &= 0x00FFFFFF;
  return true;
}

TEST(HeadlessClock, WaitStopsAtTheTimeoutOrTheNextScriptedEvent) {
  HeadlessHost h;
  h.schedule(250, key(EventType::KeyDown, 'A'));
  h.schedule(250, key(EventType::KeyUp, 'A'));
  Event e;
  // Polling does not move the clock: at 0 ms the events due at 250 stay hidden.
  EXPECT_FALSE(h.poll_event(e));
  h.wait(100);
  EXPECT_EQ(h.ticks(), 100u);
  EXPECT_FALSE(h.poll_event(e));
  h.wait(host::kWaitForever);  // jumps straight to the event
  EXPECT_EQ(h.ticks(), 250u);
  ASSERT_TRUE(h.poll_event(e));
  EXPECT_EQ(e.type, EventType::KeyDown);
  ASSERT_TRUE(h.poll_event(e));  // events at the same time keep their order
  EXPECT_EQ(e.type, EventType::KeyUp);
  EXPECT_FALSE(h.poll_event(e));
  // A zero timeout lets no time pass, even with the script used up.
  h.wait(0);
  EXPECT_EQ(h.ticks(), 250u);
}

TEST(HeadlessClock, AWaitWithAnEventReadyReturnsAtOnce) {
  HeadlessHost h;
  h.schedule(0, key(EventType::KeyDown, 'B'));
  h.wait(5000);
  EXPECT_EQ(h.ticks(), 0u);
  Event e;
  EXPECT_TRUE(h.poll_event(e));
}

TEST(HeadlessClock, TheEndOfTheScriptIsATerminate) {
  HeadlessHost ran_out;
  ran_out.advance(40);
  // With nothing scheduled, an endless wait has no time to jump to. It must still return, with
  // Terminate ready and the clock left at 40.
  ran_out.wait(host::kWaitForever);
  Event e;
  ASSERT_TRUE(ran_out.poll_event(e));
  EXPECT_EQ(e.type, EventType::Terminate);
  EXPECT_EQ(ran_out.ticks(), 40u);

  HeadlessHost ended;
  ended.set_end_time(90000);
  ended.wait(host::kWaitForever);
  EXPECT_EQ(ended.elapsed_ms(), 90000u);
  ASSERT_TRUE(ended.poll_event(e));
  EXPECT_EQ(e.type, EventType::Terminate);
  EXPECT_FALSE(ended.poll_event(e));
}

TEST(HeadlessClock, TicksWrapWhileScriptTimesDoNot) {
  HeadlessHost h;
  // The counter starts 100 ms short of wrapping, so it passes zero on the way to the event. Script
  // times count from elapsed zero, not from this value.
  h.set_start_ticks(0xFFFFFFFFu - 99);
  h.schedule(300, key(EventType::KeyDown, 'C'));
  h.wait(host::kWaitForever);
  EXPECT_EQ(h.elapsed_ms(), 300u);
  EXPECT_EQ(h.ticks(), 200u);  // 4294967196 + 300, modulo 2^32
  Event e;
  EXPECT_TRUE(h.poll_event(e));
}

TEST(HeadlessClock, ActionsRunWhenTheClockReachesThem) {
  HeadlessHost h;
  std::vector<uint64_t> ran;
  // The later action is registered first, so the result shows that due time sets the order. Each
  // action also sees the clock at its own due time.
  h.schedule_action(30, [&] { ran.push_back(h.elapsed_ms()); });
  h.schedule_action(10, [&] { ran.push_back(h.elapsed_ms()); });
  h.wait(5);
  EXPECT_TRUE(ran.empty());
  // Both actions must have run after two endless waits; how many a single wait runs is left open.
  h.wait(host::kWaitForever);
  h.wait(host::kWaitForever);
  EXPECT_EQ(ran, (std::vector<uint64_t>{10, 30}));
}

TEST(HeadlessClock, PresentsCostWhatTheyAreCharged) {
  HeadlessHost h;
  int seen = 0;
  h.on_present([&](host::WindowId, const host::Rect*, int count) { seen += count; });
  // Two presents at 40 ms each give the 80 ms below. Each passes one rectangle, so the test does
  // not tell a cost per call from a cost per rectangle.
  h.set_present_cost_ms(40);
  host::Rect r{0, 0, 10, 10};
  h.present(1, &r, 1);
  h.present(1, &r, 1);
  EXPECT_EQ(h.present_count(), 2u);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(h.ticks(), 80u);
}

TEST(HeadlessCalendar, LocalTimeIsTheCalendarPlusVirtualSeconds) {
  HeadlessHost h;
  h.set_calendar({1999, 12, 31, 23, 59, 58});
  h.advance(2500);  // 2.5 s: the new millennium's first second
  host::LocalTime t = h.local_time();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  // The calendar names the date at elapsed zero, not at the moment of this call. Counting from the
  // call would give 11:59:57 on the 29th, and the hour check would fail.
  h.set_calendar({2024, 2, 28, 12, 0, 0});
  h.advance(86400000 - 2500);  // one day after the start: a leap day
  t = h.local_time();
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 12);
}

TEST(HeadlessScreen, SaveUnderPutsBackWhatTheWindowCovered) {
  HeadlessHost h(64, 48);
  h.fill({0, 0, 64, 48}, 0x112233);
  host::WindowDesc keep;
  keep.outer = {-4, 10, 30, 20};  // partly off the screen
  keep.save_under = true;
  host::WindowId a = h.create_window(keep);
  h.show_window(a, true);
  h.fill({0, 0, 64, 48}, 0xFFFFFF);  // the window (and, here, everything) paints
  h.destroy_window(a);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // The window spans x from -4 to 26 and y from 10 to 30, ends excluded. Its four columns left
      // of the screen have no pixels to save or restore.
      bool under = x < 26 && y >= 10 && y < 30;
      ASSERT_EQ(h.pixel(x, y), under ? 0x112233u : 0xFFFFFFu) << x << "," << y;
    }

  host::WindowDesc plain;
  plain.outer = {5, 5, 10, 10};
  host::WindowId b = h.create_window(plain);
  h.show_window(b, true);
  h.show_window(b, false);  // without saved pixels the desktop shows
  // These two points are the first and last pixels the window covers, since 5 + 10 - 1 = 14.
  EXPECT_EQ(h.pixel(5, 5), HeadlessHost::kDesktopColor);
  EXPECT_EQ(h.pixel(14, 14), HeadlessHost::kDesktopColor);
  EXPECT_EQ(h.pixel(40, 40), 0xFFFFFFu);
  // Hiding b does not destroy it, so it still counts; a is gone.
  EXPECT_EQ(h.live_windows(), 1u);
}

TEST(HeadlessScreen, EveryWindowDrawsIntoTheOneScreen) {
  HeadlessHost h(320, 200);
  host::WindowId a = h.create_window({});
  host::WindowId b = h.create_window({});
  host::Surface sa = h.surface(a), sb = h.surface(b);
  EXPECT_EQ(sa.pixels, sb.pixels);
  EXPECT_EQ(sa.width, 320);
  EXPECT_EQ(sa.height, 200);
  EXPECT_EQ(sa.origin_x, 0);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(h.target().rfind("headless-", 0), 0u);
  h.set_target("recorder");
  EXPECT_EQ(h.target(), "recorder");
}

TEST(HeadlessPng, WhatIsWrittenReadsBack) {
  HeadlessHost h(7, 5);
  // Red follows x, green follows y and blue their sum, so swapped channels or axes would show. The
  // largest values, 240, 200 and 10, each fit in a byte.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) h.fill({x, y, 1, 1}, static_cast<uint32_t>((x * 40) << 16 | (y * 50) << 8 | (x + y)));
  std::string path = temp_path("screen.png");
  ASSERT_TRUE(h.write_png(path));
  std::vector<uint32_t> back;
  int w = 0, hh = 0;
  ASSERT_TRUE(read_png(path, back, w, hh));
  ASSERT_EQ(w, 7);
  ASSERT_EQ(hh, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back[static_cast<size_t>(y) * 7 + x], h.pixel(x, y)) << x << "," << y;

  host::Rect part{5, 3, 10, 10};  // clipped to the screen: 2 x 2
  ASSERT_TRUE(h.write_png(path, &part));
  ASSERT_TRUE(read_png(path, back, w, hh));
  ASSERT_EQ(w, 2);
  ASSERT_EQ(hh, 2);
  // Index 3 is row 1, column 1 of the 2 x 2 part, which is screen pixel (5 + 1, 3 + 1).
  EXPECT_EQ(back[3], h.pixel(6, 4));
  std::remove(path.c_str());
}

TEST(HeadlessPng, AnyBufferWithAStrideAndFailuresSaySo) {
  // The third word of each row is padding that must not reach the file.
  std::vector<uint32_t> buffer = {0xFF0000, 0x00FF00, 0xDEAD, 0x0000FF, 0xFFFFFF, 0xBEEF};  // 2 x 2, stride 3
  std::string path = temp_path("buffer.png");
  ASSERT_TRUE(host::write_png_xrgb32(path, buffer.data(), 2, 2, 3));
  std::vector<uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png(path, back, w, h));
  EXPECT_EQ(back, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
  std::remove(path.c_str());
  EXPECT_FALSE(host::write_png_xrgb32("/nonexistent-dir/x.png", buffer.data(), 2, 2, 3));
  EXPECT_FALSE(host::write_png_xrgb32(path, buffer.data(), 0, 2, 3));
  // A full disk: the message names the write's own reason, and the device named stays.
  testing::internal::CaptureStderr();
  // On Linux this device opens normally but fails writes with ENOSPC, so the failure comes after a
  // successful open.
  EXPECT_FALSE(host::write_png_xrgb32("/dev/full", buffer.data(), 2, 2, 3));
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(std::strerror(ENOSPC)), std::string::npos) << said;
  // Clearing away a partly written file after a failure must not unlink a device node.
  EXPECT_EQ(access("/dev/full", F_OK), 0);
}

}  // namespace

namespace {

TEST(HostTable, CurrentIsTheInstalledHost) {
  // Uninstalling hands over ownership of whatever host was there, possibly none; it is put back at
  // the end for later tests.
  auto previous = host::uninstall();
  // The death check runs in a child process, so this one carries on.
  EXPECT_DEATH(host::current(), "no host is installed");
  auto mine = std::make_unique<HeadlessHost>(100, 50);
  // Taken before the move, which leaves the owning pointer null.
  HeadlessHost* raw = mine.get();
  host::install(std::move(mine));
  EXPECT_EQ(&host::current(), raw);
  // The returned owner is a temporary, so the host is destroyed at the end of this statement and
  // the raw pointer must not be used afterwards.
  EXPECT_EQ(host::uninstall().get(), raw);
  if (previous) host::install(std::move(previous));
}

}  // namespace

// Every change the host makes to its own pixels moves the count its surface
// carries (GDI skips copying pixels it believes are on the screen already); a
// present or a window shown with nothing to save leaves it.
TEST(HeadlessScreen, SurfaceCountMovesWithEveryChangeTheHostMakes) {
  HeadlessHost h(64, 48);
  host::WindowDesc desc;
  desc.outer = {0, 0, 20, 20};
  desc.save_under = true;
  const host::WindowId w = h.create_window(desc);
  // The pointer is fetched once and read after a resize and after the window is destroyed, so the
  // counter has to outlive both.
  const uint64_t* count = h.surface(w).generation;
  ASSERT_NE(count, nullptr);
  // The cases run in order and build on each other: the hide needs the pixels saved by the earlier
  // show, and the last one destroys the window.
  const struct {
    const char* what;
    std::function<void()> act;
    bool moves;
  } cases[] = {
      {"fill",
       [&] {
         h.fill({1, 1, 5, 5}, 0x010203);
       },
       true},
      {"show over non-desktop pixels", [&] { h.show_window(w, true); }, false},
      {"present",
       [&] {
         host::Rect r{0, 0, 5, 5};
         h.present(w, &r, 1);
       },
       false},
      {"hide puts the saved pixels back", [&] { h.show_window(w, false); }, true},
      {"new screen size", [&] { h.set_screen_size(64, 48); }, true},
      {"show and destroy over the bare desktop",
       [&] {
         h.show_window(w, true);
         h.destroy_window(w);
       },
       true},
  };
  for (const auto& c : cases) {
    const uint64_t before = *count;
    c.act();
    // Only whether the count changed matters, not by how much.
    EXPECT_EQ(*count != before, c.moves) << c.what;
  }
}
