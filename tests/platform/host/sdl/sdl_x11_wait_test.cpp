// The SDL host's sleep on the X connection ends when the connection's descriptor
// becomes readable or Xlib already holds events, and otherwise when its time is
// up. No X server: a display record of our own whose descriptor is a pipe.
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "sdl_x11.h"
// Last: Xlib's macros (None, Bool) would rename what the headers above declare.
#include <X11/Xlib.h>

namespace host::sdl {
namespace {

// Far longer than any answer takes, so a wait that misses what it should see
// fails by returning false at the end of it rather than hanging the suite.
constexpr uint64_t kLongNs = 5'000'000'000;

struct FakeConnection {
  FakeConnection() {
    EXPECT_EQ(pipe(fds), 0);
    display = std::make_unique<std::remove_pointer_t<_XPrivDisplay>>();
    display->fd = fds[0];
  }
  ~FakeConnection() {
    close(fds[0]);
    close(fds[1]);
  }
  void* opaque() { return display.get(); }
  void send() { EXPECT_EQ(write(fds[1], "x", 1), 1); }

  int fds[2] = {-1, -1};
  std::unique_ptr<std::remove_pointer_t<_XPrivDisplay>> display;
};

TEST(SdlX11Wait, EndsOnWhatTheConnectionHolds) {
  {
    SCOPED_TRACE("readable before the wait");
    FakeConnection c;
    c.send();
    EXPECT_TRUE(sdl_x11_wait(c.opaque(), kLongNs, -1));
  }
  {
    SCOPED_TRACE("readable while it sleeps");
    FakeConnection c;
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      c.send();
    });
    EXPECT_TRUE(sdl_x11_wait(c.opaque(), kLongNs, -1));
    writer.join();
  }
  {
    SCOPED_TRACE("events already read by Xlib");
    FakeConnection c;
    c.display->qlen = 1;
    EXPECT_TRUE(sdl_x11_wait(c.opaque(), kLongNs, -1));
  }
  {
    SCOPED_TRACE("the wake-up descriptor (the signals' pipe) readable while it sleeps");
    FakeConnection c, signals;
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      signals.send();
    });
    EXPECT_TRUE(sdl_x11_wait(c.opaque(), kLongNs, signals.fds[0]));
    writer.join();
  }
  {
    SCOPED_TRACE("nothing: the time runs out");
    FakeConnection c;
    EXPECT_FALSE(sdl_x11_wait(c.opaque(), 1'000'000, -1));
  }
}

}  // namespace
}  // namespace host::sdl
