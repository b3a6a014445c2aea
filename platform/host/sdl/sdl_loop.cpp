// The host's event loop: SDL's events and the X connection's handed on as the
// host's, and the waits between them, paced by SdlPacer.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>

#include "sdl_host_private.h"
#include "sdl_signals.h"

namespace host::sdl {

bool SdlHost::ending() const { return ended_ || sdl_signal_count() != signals_seen_; }

void SdlHost::note_terminating() {
  ended_ = true;
  if (!hack()) return;
  terminating_ = true;
  sdl_x11_note_terminating();
}

void SdlHost::look_at_system_event(const SDL_Event& sdl_event) {
  unsigned long window = 0;
  int width = 0, height = 0;
  if (watched_ == 0 || !sdl_x11_configure(sdl_event.syswm.msg, window, width, height) || window != watched_) return;
  if (width == watched_width_ && height == watched_height_) return;
  watched_width_ = width;
  watched_height_ = height;
  size_pending_ = true;
  size_changed_ns_ = now_ns();
}

// Once the size has stood still: a saver's run starts again on the new screen if it
// differs from the run's (a dialog keeps its place).
void SdlHost::settle_size() {
  if (!size_settled(now_ns())) return;
  size_pending_ = false;
  bool differs = false;
  if (hack()) {
    int width = screen_width_, height = screen_height_;
    take_size(watched_width_, watched_height_, false);
    differs = width != screen_width_ || height != screen_height_;
    // The run goes on at its own size until the next one takes the new.
    screen_width_ = width;
    screen_height_ = height;
  } else {
    // Our own screen is the monitors' union, which the next run reads anew (and
    // fits): any root size other than the run's first is a change.
    differs = watched_width_ != first_watched_width_ || watched_height_ != first_watched_height_;
  }
  if (differs && saver_window_up() && !terminating_ && !ended_) screen_changed_ = true;
}

void SdlHost::take_size(int width, int height, bool first) {
  uint64_t budget = sdl_picture_budget();
  SdlFit fit = sdl_fit(width, height, budget);
  if (!fit.fits) {
    SdlFit keep = first ? sdl_shrink_to_fit(width, height, budget) : SdlFit{screen_width_, screen_height_, true};
    if (width != refused_width_ || height != refused_height_) {
      refused_width_ = width;
      refused_height_ = height;
      std::fprintf(stderr,
                   "%s: a screen of %d x %d would need %llu MiB for its picture, more than the %llu MiB "
                   "the saver may take, so it draws at %d x %d.\n",
                   program_name(), width, height,
                   (unsigned long long)(uint64_t(fit.width) * uint64_t(fit.height) * kPictureBytesPerPixel >> 20),
                   (unsigned long long)(std::min(budget, kLargestCanvasBytes / 4 * kPictureBytesPerPixel) >> 20),
                   keep.width, keep.height);
    }
    fit = keep;
  }
  screen_width_ = fit.width;
  screen_height_ = fit.height;
}

bool SdlHost::say_screen_changed(Event& event) {
  if (!screen_changed_ || screen_change_said_) return false;
  screen_change_said_ = true;
  event = Event{};
  event.type = EventType::ScreenChanged;
  return true;
}

// SDL reports no exposure of XScreenSaver's window (or the root): USER hears of
// it from us, so the area is painted again from the canvas.
bool SdlHost::foreign_exposed(const SDL_Event& sdl_event, Event& event) {
  unsigned long xid = 0;
  int x = 0, y = 0, width = 0, height = 0;
  if (!hack() || !sdl_x11_expose(sdl_event.syswm.msg, xid, x, y, width, height) || xid != start_.window) return false;
  for (SdlWindow& window : windows_) {
    if (!window.foreign) continue;
    // Our pixels there are as they were: the server is sent them again, and the
    // repaint USER makes (which copies only what differs) adds what changed since.
    if (window.shm != nullptr) window.dirty.add({x, y, width, height});
    event = Event{};
    event.type = EventType::Exposed;
    event.window = window.id;
    event.x = window.origin_x + x;
    event.y = window.origin_y + y;
    event.width = width;
    event.height = height;
    return true;
  }
  return false;
}

namespace {

bool user_input(EventType type) {
  switch (type) {
    case EventType::KeyDown:
    case EventType::KeyUp:
    case EventType::Text:
    case EventType::ButtonDown:
    case EventType::ButtonUp: return true;
    default: return false;
  }
}

}  // namespace

bool SdlHost::poll_event(Event& event) {
  unsigned signals = sdl_signal_count();
  if (signals != signals_seen_) {
    signals_seen_ = signals;
    note_terminating();
    event = Event{};
    event.type = EventType::Terminate;
    return true;
  }
  if (!failure_.empty() && !failure_said_) {
    failure_said_ = true;
    ended_ = true;
    event = Event{};
    event.type = EventType::Terminate;
    return true;
  }
  if (after_held_) {
    after_held_ = false;
    event = after_held_event_;
    return true;
  }
  settle_size();
  if (say_screen_changed(event)) return true;
  // A held report is decided by this poll, whatever the pacer says.
  if (!pointer_.holding() && !pacer_.poll(now_ns(), SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)) {
    return false;
  }
  SdlTranslateContext context;
  context.hack = hack();
  context.desktop_x = desktop_x_;
  context.desktop_y = desktop_y_;
  context.find = &SdlHost::view_of;
  context.self = this;
  context.pointer = [](int& x, int& y) { SDL_GetGlobalMouseState(&x, &y); };
  context.watch = &pointer_;
  context.x11 = x11_display_ != nullptr;
  SDL_Event sdl_event;
  while (SDL_PollEvent(&sdl_event)) {
    SdlTranslation t = sdl_translate(sdl_event, context);
    switch (t.reaction) {
      case SdlReaction::Ignore: break;
      case SdlReaction::SystemEvent: {
        int x = 0, y = 0;
        SdlPointerCause cause = sdl_x11_pointer_event(sdl_event.syswm.msg, x, y);
        pointer_.x_event(cause, x, y);
        look_at_system_event(sdl_event);
        if (foreign_exposed(sdl_event, event)) return true;
        break;
      }
      case SdlReaction::SurfaceChanged:
        if (SdlWindow* window = find(t.event.window)) refresh_surface(*window);
        break;
      case SdlReaction::Exposed:
        // Our pixels are as they were, but the next paint copies in full all the
        // same: the window shows the whole canvas again whatever happened to it.
        ++g_own_writes;
        if (SdlWindow* window = find(t.event.window)) present_all(*window);
        break;
      case SdlReaction::Terminate:
        note_terminating();
        event = t.event;
        return true;
      case SdlReaction::Deliver:
        pacer_.activity(now_ns());
        // The user's key or button came after a held report, which stands: it goes
        // first, as it came. Anything else (focus) goes on at once, the report still held.
        if (user_input(t.event.type) && pointer_.stand()) {
          after_held_ = true;
          after_held_event_ = t.event;
          event = held_motion_;
          return true;
        }
        event = t.event;
        return true;
      case SdlReaction::Held: held_motion_ = t.event; break;
    }
  }
  // SDL's queue is empty, the X events of the last pump in it included: a held report
  // is the user's unless the window moved since, once settle() says it stands.
  if (pointer_.settle(SDL_GetTicks())) {
    pacer_.activity(now_ns());
    event = held_motion_;
    return true;
  }
  settle_size();
  return say_screen_changed(event);
}

void SdlHost::wait(uint32_t timeout_ms) {
  // A held report is decided by a pump after its hold: the wait ends for it.
  if (pointer_.holding()) timeout_ms = std::min(timeout_ms, pointer_.hold_left(SDL_GetTicks()));
  pacer_.begin_wait(now_ns(), timeout_ms == kWaitForever ? kPacerForever : timeout_ms);
  for (;;) {
    bool signalled =
        sdl_signal_count() != signals_seen_ || (!failure_.empty() && !failure_said_) || size_settled(now_ns());
    SdlPacer::Step step = pacer_.step(now_ns(), signalled, SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE);
    switch (step.action) {
      case SdlPacer::Action::Done: return;
      case SdlPacer::Action::Pump: SDL_PumpEvents(); break;
      case SdlPacer::Action::Upload: upload_pending(); break;
      case SdlPacer::Action::Sleep:
        if (x11_display_ != nullptr) {
          // Straight on the X connection: SDL's own wait pumps all its events each time.
          pacer_.woke(sdl_x11_wait(x11_display_, step.sleep_ns, sdl_signal_fd()));
        } else {
          pacer_.woke(SDL_WaitEventTimeout(nullptr, int((step.sleep_ns + kNsPerMs - 1) / kNsPerMs)) == 1);
        }
        break;
    }
  }
}

}  // namespace host::sdl
