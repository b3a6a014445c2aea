// A stand-in for the saver that talks to the SDL host through host.h alone: it
// covers the screen (or opens a framed window), paints a block more every 50 ms,
// prints every event it gets as one line, and ends on Terminate.
//
//   sdl_probe [--framed X Y W H] [--no-cursor | --no-cursor-first] [--idle] [hack arguments...]
//
// --no-cursor-first hides the cursor before the window exists, as the saver's
// WM_CREATE may. --idle draws nothing and waits a millisecond at a time, as the
// platform's PeekMessage does on an empty queue.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/sdl/sdl_host.h"

namespace {

const char* event_name(host::EventType type) {
  switch (type) {
    case host::EventType::KeyDown: return "KeyDown";
    case host::EventType::KeyUp: return "KeyUp";
    case host::EventType::MouseMove: return "MouseMove";
    case host::EventType::ButtonDown: return "ButtonDown";
    case host::EventType::ButtonUp: return "ButtonUp";
    case host::EventType::FocusLost: return "FocusLost";
    case host::EventType::FocusGained: return "FocusGained";
    case host::EventType::CloseRequested: return "CloseRequested";
    case host::EventType::Terminate: return "Terminate";
    case host::EventType::Text: return "Text";
    case host::EventType::ScreenChanged: return "ScreenChanged";
    case host::EventType::Exposed: return "Exposed";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  host::Options options;
  bool framed = false;
  bool hide_cursor = false;
  bool hide_cursor_first = false;
  bool idle = false;
  host::Rect client;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--framed") == 0 && i + 4 < argc) {
      framed = true;
      client = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]), std::atoi(argv[i + 4])};
      i += 4;
    } else if (std::strcmp(argv[i], "--no-cursor") == 0) {
      hide_cursor = true;
    } else if (std::strcmp(argv[i], "--idle") == 0) {
      idle = true;
    } else if (std::strcmp(argv[i], "--no-cursor-first") == 0) {
      hide_cursor_first = true;
    } else {
      options.args.push_back(argv[i]);
    }
  }
  std::unique_ptr<host::Host> host = host::create_sdl_host(options);
  if (!host) return 1;
  host::Rect screen = host->screen();
  std::printf("screen %d %d\ntarget %s\n", screen.w, screen.h, host->target().c_str());

  host::WindowDesc desc;
  desc.title = "Probe";
  if (framed) {
    desc.kind = host::WindowKind::Framed;
    desc.client = client;
    desc.outer = {client.x - 3, client.y - 22, client.w + 6, client.h + 25};
  } else {
    desc.kind = host::WindowKind::Popup;
    desc.outer = {-1, -1, screen.w + 1, screen.h + 1};
    desc.client = {0, 0, screen.w, screen.h};
  }
  if (hide_cursor_first) host->set_cursor_visible(false);
  host::WindowId window = host->create_window(desc);
  if (hide_cursor) host->set_cursor_visible(false);
  host->show_window(window, true);
  std::printf("shown\n");
  std::fflush(stdout);

  // A block of colour each 50 ms, left to right, top to bottom, in window space.
  uint32_t next_block = host->ticks() + 50;
  int block = 0;
  for (;;) {
    host::Event event;
    while (host->poll_event(event)) {
      std::printf("%s vk=%u scan=%u repeat=%d x=%d y=%d button=%d window=%u\n", event_name(event.type), event.vk,
                  event.scancode, event.repeat ? 1 : 0, event.x, event.y, int(event.button), event.window);
      std::fflush(stdout);
      if (event.type == host::EventType::Terminate || event.type == host::EventType::CloseRequested) {
        host->destroy_window(window);
        host->set_cursor_visible(true);
        std::printf("ended\n");
        return 0;
      }
    }
    if (idle) {
      host->wait(1);
      continue;
    }
    uint32_t now = host->ticks();
    if (int32_t(now - next_block) >= 0) {
      next_block = now + 50;
      host::Surface surface = host->surface(window);
      const int size = 32;
      int columns = std::max(1, surface.width / size);
      int bx = (block % columns) * size, by = (block / columns) * size % std::max(1, surface.height);
      ++block;
      uint32_t colour = 0x00406080u + uint32_t(block * 0x0A0B0C) % 0x00FFFFFFu;
      for (int y = by; y < std::min(by + size, surface.height); ++y) {
        for (int x = bx; x < std::min(bx + size, surface.width); ++x)
          surface.pixels[y * surface.stride + x] = colour | 0x00010101u;
        // A host that keeps rows is told what we wrote, as GDI tells it.
        if (surface.changed_rows != nullptr && bx < surface.width) {
          const int last = std::min(bx + size, surface.width) - 1;
          for (int band = bx >> surface.changed_shift; band <= last >> surface.changed_shift; ++band)
            surface.changed_rows[y] |= uint64_t{1} << band;
        }
      }
      host::Rect rect = {surface.origin_x + bx, surface.origin_y + by, size, size};
      host->present(window, &rect, 1);
    }
    host->wait(std::max<int32_t>(0, int32_t(next_block - host->ticks())));
  }
}
