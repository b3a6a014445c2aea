// The SDL host counts the changes it makes itself to the pixels it hands out
// (host::Surface::generation), so GDI may skip copying what a surface holds
// already. On SDL's dummy video driver: no display needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "host/host.h"
#include "host/sdl/sdl_host.h"

namespace host::sdl {
namespace {

TEST(SdlSurface, CountsItsOwnWritesAndOnlyThose) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  Options options;
  options.show_fps = true;
  std::unique_ptr<Host> host = create_sdl_host(options);
  ASSERT_NE(host, nullptr);
  const Rect screen = host->screen();
  ASSERT_GT(screen.w, 200);
  ASSERT_GT(screen.h, 100);
  WindowDesc desc;
  desc.kind = WindowKind::Popup;
  desc.outer = {-1, -1, screen.w + 1, screen.h + 1};
  desc.client = {0, 0, screen.w, screen.h};
  WindowId window = host->create_window(desc);
  ASSERT_NE(window, 0u);
  host->show_window(window, true);
  // SDL may drop the framebuffer once the window shows (the next present remakes
  // it, counted): the pixels of this test are those after the first present.
  const Rect whole = {0, 0, screen.w, screen.h};
  host->present(window, &whole, 1);
  Surface s = host->surface(window);
  ASSERT_NE(s.pixels, nullptr);
  ASSERT_NE(s.generation, nullptr);
  const uint64_t* count = s.generation;

  // The platform's own pixels, presented far from the -fps corner: no count.
  const Rect block = {screen.w - 64, 0, 64, 32};
  uint64_t before = *count;
  for (int y = block.y; y < block.y + block.h; ++y)
    for (int x = block.x; x < block.x + block.w; ++x) s.pixels[y * s.stride + x] = 0x00336699u;
  host->present(window, &block, 1);
  EXPECT_EQ(*count, before);

  // The -fps text, drawn by the host over the picture, is counted. Its first
  // text comes after a second of presents; the wait ends as soon as it shows.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (*count == before && std::chrono::steady_clock::now() < give_up) {
    host->present(window, &block, 1);
    EXPECT_EQ(s.pixels[block.y * s.stride + block.x], 0x00336699u);
  }
  EXPECT_NE(*count, before);
  size_t white = 0;
  for (int y = screen.h - 40; y < screen.h; ++y)
    for (int x = 0; x < 200; ++x) white += s.pixels[y * s.stride + x] == 0x00FFFFFFu;
  EXPECT_GT(white, 20u) << "no -fps text in the corner";

  // A window gone and one made anew (it may get the old one's memory): counted.
  before = *count;
  host->destroy_window(window);
  EXPECT_NE(*count, before);
  before = *count;
  window = host->create_window(desc);
  ASSERT_NE(window, 0u);
  EXPECT_NE(*count, before);
  EXPECT_EQ(host->surface(window).generation, count);
  host->destroy_window(window);
}

}  // namespace
}  // namespace host::sdl
