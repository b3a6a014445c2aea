// SDL's pointer reports as the saver sees them: only the user's movements are handed on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "sdl_events.h"

namespace host::sdl {
namespace {

constexpr uint32_t kOurs = 3;

bool find_ours(void*, uint32_t sdl_window_id, SdlWindowView& view) {
  if (sdl_window_id != kOurs) return false;
  view = {1, 0, 0, false};
  return true;
}

// One step of what SDL hands on: an X event's look (SDL_SYSWMEVENT), a window
// event, or a motion report in window coordinates; `moved` is what a report must give.
struct Step {
  enum Kind { X, Window, Motion } kind;
  int a = 0;  // X: the cause; Window: the SDL_WINDOWEVENT_*
  int x = 0;
  int y = 0;
  uint32_t when = 0;
  bool moved = false;
};

Step x_event(SdlPointerCause cause, int root_x, int root_y) { return {Step::X, int(cause), root_x, root_y}; }
Step window(int event, uint32_t when) { return {Step::Window, event, 0, 0, when}; }
Step motion(int x, int y, uint32_t when, bool moved) { return {Step::Motion, 0, x, y, when, moved}; }

struct Case {
  const char* name;
  bool x11;
  std::vector<Step> steps;
};

TEST(SdlPointerWatch, OnlyTheUsersMovementsAreHandedOn) {
  using C = SdlPointerCause;
  const Case cases[] = {
      {"the first report counts whatever caused it; the same place again is no movement",
       false,
       {window(SDL_WINDOWEVENT_SHOWN, 10), motion(5, 5, 20, true), motion(5, 5, 3000, false),
        motion(6, 5, 3100, true)}},
      {"Xwayland: the compositor moves the window under a still pointer",
       true,
       {window(SDL_WINDOWEVENT_SHOWN, 10), x_event(C::Crossing, 672, 432), motion(640, 400, 20, true),
        window(SDL_WINDOWEVENT_MOVED, 30), x_event(C::Other, 0, 0), motion(640, 368, 60, false),
        x_event(C::Crossing, 640, 400), motion(640, 400, 70, false), x_event(C::Motion, 700, 400),
        motion(700, 400, 4000, true)}},
      {"a report soon after the window moved is the window's; later ones are the user's",
       false,
       {motion(1, 1, 0, true), window(SDL_WINDOWEVENT_MOVED, 1000), motion(9, 9, 1000 + 499, false),
        motion(10, 9, 1000 + 500, true)}},
      {"the first report after a move is the window's however late it comes",
       false,
       {motion(1, 1, 0, true), window(SDL_WINDOWEVENT_MOVED, 1000), motion(9, 9, 5000, false),
        motion(10, 9, 5100, true)}},
      {"crossing the window's edge is no movement after the first report",
       true,
       {x_event(C::Crossing, 10, 10), motion(10, 10, 0, true), x_event(C::Crossing, 50, 50),
        motion(50, 50, 2000, false), x_event(C::Motion, 51, 50), motion(51, 50, 2100, true)}},
      {"on X11 the root place decides, not the window's coordinates",
       true,
       {x_event(C::Motion, 100, 100), motion(100, 100, 0, true), x_event(C::Motion, 100, 100),
        motion(60, 40, 2000, false), x_event(C::Motion, 101, 100), motion(61, 40, 2100, true)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SdlPointerWatch watch;
    SdlTranslateContext context;
    context.find = &find_ours;
    context.watch = &watch;
    context.x11 = c.x11;
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(index++);
      SDL_Event event{};
      switch (step.kind) {
        case Step::X: watch.x_event(SdlPointerCause(step.a), step.x, step.y); break;
        case Step::Window:
          event.type = SDL_WINDOWEVENT;
          event.window.windowID = kOurs;
          event.window.event = Uint8(step.a);
          event.window.timestamp = step.when;
          sdl_translate(event, context);
          break;
        case Step::Motion: {
          event.type = SDL_MOUSEMOTION;
          event.motion.windowID = kOurs;
          event.motion.x = step.x;
          event.motion.y = step.y;
          event.motion.timestamp = step.when;
          SdlTranslation t = sdl_translate(event, context);
          EXPECT_EQ(t.reaction == SdlReaction::Deliver, step.moved);
          if (step.moved) {
            EXPECT_EQ(t.event.type, EventType::MouseMove);
            EXPECT_EQ(t.event.x, step.x);  // the window's own coordinates go on to USER
          }
          break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace host::sdl
