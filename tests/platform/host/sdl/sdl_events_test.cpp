// SDL's pointer reports as the saver sees them: only the user's movements are handed on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "sdl_events.h"

namespace host::sdl {
namespace {

// Plays scripted sequences through one SdlPointerWatch per case and checks whether each pointer
// report is delivered, held or ignored. X steps go straight to the watch and tell it what may have
// caused the next report, while window and motion steps become SDL events and pass through
// sdl_translate, which reaches the same watch through its context. An Empty step calls settle()
// with the current time, which decides whether a held report stands. The watch carries its state
// from step to step, so the order within a case is part of what is tested.
constexpr uint32_t kOurs = 3;

// The window lookup that sdl_translate gets through the context. It fills the view only for kOurs
// and otherwise returns false with the view untouched; the user pointer is not needed for one
// fixed window.
bool find_ours(void*, uint32_t sdl_window_id, SdlWindowView& view) {
  if (sdl_window_id != kOurs) return false;
  view = {1, 0, 0, false};
  return true;
}

// What a report must give: handed on at once, dropped, or held until settle() says
// it stands; and what the queue's end says: the held report stands (Yes), is still
// held (Held), or there is none (No).
enum Verdict { No, Yes, Held };

// One step of what SDL hands on: an X event's look (SDL_SYSWMEVENT), a window
// event, a motion report in window coordinates, or the end of SDL's queue after a pump.
struct Step {
  enum Kind { X, Window, Motion, Empty } kind;
  int a = 0;  // X: the cause; Window: the SDL_WINDOWEVENT_*
  int x = 0;
  int y = 0;
  uint32_t when = 0;
  // X and Window steps keep No here, and the loop does not check it for them; their effect shows
  // in the verdicts of later steps.
  Verdict verdict = No;
};

// These helpers fill Step by position, so reordering its fields would silently shift values
// between them. An X step carries root coordinates in x and y and has no time of its own.
Step x_event(SdlPointerCause cause, int root_x = 0, int root_y = 0) { return {Step::X, int(cause), root_x, root_y}; }
Step window(int event, uint32_t when) { return {Step::Window, event, 0, 0, when}; }
Step motion(int x, int y, uint32_t when, Verdict verdict) { return {Step::Motion, 0, x, y, when, verdict}; }
Step queue_empty(uint32_t when, Verdict verdict) { return {Step::Empty, 0, 0, 0, when, verdict}; }

struct Case {
  const char* name;
  bool x11;
  std::vector<Step> steps;
};

TEST(SdlPointerWatch, OnlyTheUsersMovementsAreHandedOn) {
  using C = SdlPointerCause;
  constexpr int kMoved = SDL_WINDOWEVENT_MOVED;
  constexpr uint32_t kHold = SdlPointerWatch::kHoldMs;
  // A plain report is held because the window move that explains it may reach SDL later. The hold
  // runs from the first empty queue and ends inclusively: held at 3100, it is still held at 3100 +
  // kHold - 1 and stands at 3100 + kHold. Later reports do not restart it: one added at 2030 still
  // settles at 2000 + kHold. After a move at 1000, a report at 1499 is dropped and one at 1500 is
  // held; the first report after a move is dropped even at 5000.
  const Case cases[] = {
      {"the first report counts whatever caused it; the same place again is no movement",
       false,
       {window(SDL_WINDOWEVENT_SHOWN, 10), motion(5, 5, 20, Yes), motion(5, 5, 3000, No), queue_empty(3000, No),
        motion(6, 5, 3100, Held), queue_empty(3100, Held), queue_empty(3100 + kHold - 1, Held),
        queue_empty(3100 + kHold, Yes)}},
      {"Xwayland: the compositor moves the window under a still pointer",
       true,
       {window(SDL_WINDOWEVENT_SHOWN, 10), x_event(C::Crossing, 672, 432), motion(640, 400, 20, Yes),
        window(kMoved, 30), x_event(C::Other), motion(640, 368, 60, No), x_event(C::Crossing, 640, 400),
        motion(640, 400, 70, No), queue_empty(70, No), x_event(C::Motion, 700, 400), motion(700, 400, 4000, Yes)}},
      {"Xwayland, loaded: the compositor's warp is reported before the move that caused it",
       true,
       {x_event(C::Crossing, 600, 400), motion(568, 368, 87, Yes), x_event(C::Other), motion(568, 336, 88, Held),
        x_event(C::Other), window(kMoved, 88), queue_empty(88, No), x_event(C::Crossing, 600, 368),
        motion(568, 336, 110, No), x_event(C::Other), motion(600, 400, 2000, Held), queue_empty(2000, Held),
        queue_empty(2000 + kHold, Yes)}},
      {"Xwayland, loaded: the compositor's move reaches SDL a pump after the warp's report",
       true,
       {x_event(C::Crossing, 600, 400), motion(568, 368, 87, Yes), x_event(C::Other), motion(568, 336, 88, Held),
        x_event(C::Other), queue_empty(88, Held), queue_empty(100, Held), x_event(C::Other), window(kMoved, 120),
        queue_empty(120, No), x_event(C::Crossing, 600, 368), motion(568, 336, 130, No), x_event(C::Other),
        motion(600, 400, 2000, Held), queue_empty(2000, Held), queue_empty(2000 + kHold, Yes)}},
      {"a stalled process: the hold counts from the first empty queue, not from the report",
       false,
       {motion(1, 1, 0, Yes), motion(2, 1, 2000, Held), queue_empty(2300, Held), window(kMoved, 2310),
        queue_empty(2320, No), motion(3, 1, 3000, No), motion(4, 1, 4000, Held), queue_empty(4400, Held),
        queue_empty(4400 + kHold, Yes)}},
      {"several reports held: one movement, not held longer for the later ones; a move drops them all",
       true,
       {motion(1, 1, 0, Yes), motion(2, 1, 2000, Held), motion(2, 1, 2000, No), motion(3, 1, 2000, Held),
        queue_empty(2000, Held), motion(4, 1, 2030, Held), queue_empty(2030, Held), queue_empty(2000 + kHold, Yes),
        motion(5, 1, 3000, Held), queue_empty(3000, Held), motion(6, 1, 3010, Held), window(kMoved, 3020),
        queue_empty(3020, No), queue_empty(3000 + kHold, No)}},
      {"the device's own motion is the user's at once, even just after a move",
       true,
       {x_event(C::Crossing, 32, 32), motion(0, 0, 392, Yes), window(kMoved, 417), queue_empty(417, No),
        x_event(C::DeviceMoved), motion(15, 10, 752, Yes), x_event(C::Other), queue_empty(752, No)}},
      {"a movement at once stands for a report held before it",
       true,
       {motion(1, 1, 0, Yes), motion(2, 1, 2000, Held), queue_empty(2000, Held), x_event(C::DeviceMoved),
        motion(3, 1, 2010, Yes), queue_empty(2000 + kHold, No)}},
      {"a report soon after the window moved is the window's; later ones are the user's",
       false,
       {motion(1, 1, 0, Yes), window(kMoved, 1000), motion(9, 9, 1000 + 499, No), queue_empty(1499, No),
        motion(10, 9, 1000 + 500, Held), queue_empty(1500, Held), queue_empty(1500 + kHold, Yes)}},
      {"the first report after a move is the window's however late it comes",
       false,
       {motion(1, 1, 0, Yes), window(kMoved, 1000), motion(9, 9, 5000, No), queue_empty(5000, No),
        motion(10, 9, 5100, Held), queue_empty(5100, Held), queue_empty(5100 + kHold, Yes)}},
      {"crossing the window's edge is no movement after the first report",
       true,
       {x_event(C::Crossing, 10, 10), motion(10, 10, 0, Yes), x_event(C::Crossing, 50, 50), motion(50, 50, 2000, No),
        queue_empty(2000, No), x_event(C::Motion, 51, 50), motion(51, 50, 2100, Yes)}},
      {"on X11 the root place decides, not the window's coordinates",
       true,
       {x_event(C::Motion, 100, 100), motion(100, 100, 0, Yes), x_event(C::Motion, 100, 100), motion(60, 40, 2000, No),
        x_event(C::Motion, 101, 100), motion(61, 40, 2100, Yes)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh watch for each case, so that no position, move time or held report leaks into the
    // next. The context only points to it, so both live in the same scope.
    SdlPointerWatch watch;
    SdlTranslateContext context;
    context.find = &find_ours;
    context.watch = &watch;
    context.x11 = c.x11;
    int index = 0;
    for (const Step& step : c.steps) {
      // Puts the step's index, counted from 0, into a failure message beside the case's name.
      SCOPED_TRACE(index++);
      SDL_Event event{};
      switch (step.kind) {
        case Step::X: watch.x_event(SdlPointerCause(step.a), step.x, step.y); break;
        case Step::Window:
          event.type = SDL_WINDOWEVENT;
          event.window.windowID = kOurs;
          event.window.event = Uint8(step.a);
          event.window.timestamp = step.when;
          // The translation itself is not checked here; the call matters for what the watch
          // learns, above all from a move, which can drop a held report.
          sdl_translate(event, context);
          break;
        case Step::Motion: {
          event.type = SDL_MOUSEMOTION;
          event.motion.windowID = kOurs;
          event.motion.x = step.x;
          event.motion.y = step.y;
          event.motion.timestamp = step.when;
          SdlTranslation t = sdl_translate(event, context);
          SdlReaction expected = step.verdict == Yes    ? SdlReaction::Deliver
                                 : step.verdict == Held ? SdlReaction::Held
                                                        : SdlReaction::Ignore;
          EXPECT_EQ(t.reaction, expected);
          // A held report must carry its event just as a delivered one does, since settle()
          // returns only whether it stands and not where the pointer was.
          if (step.verdict != No) {
            EXPECT_EQ(t.event.type, EventType::MouseMove);
            EXPECT_EQ(t.event.x, step.x);  // the window's own coordinates go on to USER
          }
          break;
        }
        case Step::Empty:
          // settle() must run before holding() is asked, because it may end the hold. Yes means
          // true and then nothing held, Held means false and still held, No means false and
          // nothing held.
          EXPECT_EQ(watch.settle(step.when), step.verdict == Yes);
          EXPECT_EQ(watch.holding(), step.verdict == Held);
          break;
      }
    }
    // Catches a script that stops too early, which would leave the fate of its last report
    // untested.
    EXPECT_FALSE(watch.holding()) << "every case ends with its held report decided";
  }
}

}  // namespace
}  // namespace host::sdl
