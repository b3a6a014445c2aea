/*
 * Translates one SDL event at a time into a host event and a reaction that tells the host what to
 * do with it. Events of windows that context.find does not know are ignored, and under
 * XScreenSaver input and focus are too. The only state kept between events is in SdlPointerWatch:
 * X events and window moves must reach it in the order SDL gives them, since each motion report is
 * judged by what came before it.
 */
#include "sdl_events.h"

#include <cstring>

#include "sdl_keys.h"

namespace host::sdl {

namespace {

// Without a find function no window is ours, and only quit and X events get through.
bool ours(const SdlTranslateContext& context, uint32_t sdl_window_id, SdlWindowView& view) {
  return context.find != nullptr && context.find(context.self, sdl_window_id, view);
}

SdlTranslation deliver(const Event& event) { return {SdlReaction::Deliver, event}; }

}  // namespace

// Judges a report by the X event before it, the last place known and the last window move. The
// order of the tests matters: an unchanged place or a crossing is dropped first, then the device's
// own motion wins over a recent move, and only a report that nothing explains is held.
SdlPointerVerdict SdlPointerWatch::moved(int x, int y, bool x11, uint32_t when) {
  SdlPointerCause cause = cause_;
  cause_ = SdlPointerCause::Other;  // it was this report's X event, or none
  // The first report after a move is the window's however late it comes (a loaded
  // compositor), and so is every one in the moments after it.
  bool window_moved = next_after_move_ || (moved_ && when - moved_at_ < kSettleMs);
  next_after_move_ = false;
  // Forgets an old move, or it would look recent again once the clock had wrapped around.
  if (!window_moved) moved_ = false;
  // The X event's root place does not depend on where the window was last recorded, which may be
  // out of date.
  if (x11 && (cause == SdlPointerCause::Motion || cause == SdlPointerCause::Crossing)) x = root_x_, y = root_y_;
  bool first = !known_;
  bool same = known_ && x == x_ && y == y_;
  // The place is recorded for dropped reports too, so the next one is compared with where the
  // pointer now is.
  known_ = true;
  x_ = x;
  y_ = y;
  if (first) return SdlPointerVerdict::Movement;
  if (same || cause == SdlPointerCause::Crossing) return SdlPointerVerdict::Dropped;
  if (cause == SdlPointerCause::DeviceMoved) {
    held_ = false;
    return SdlPointerVerdict::Movement;
  }
  if (window_moved) return SdlPointerVerdict::Dropped;
  if (cause == SdlPointerCause::Motion) {
    held_ = false;
    return SdlPointerVerdict::Movement;
  }
  // settle() starts its wait anew when emptied_ is false. Clearing it for each further report
  // would put the decision off for as long as the pointer kept moving.
  if (!held_) emptied_ = false;  // a hold begins; one under way keeps its time
  held_ = true;
  return SdlPointerVerdict::Held;
}

SdlTranslation sdl_translate(const SDL_Event& sdl_event, const SdlTranslateContext& context) {
  Event event;
  SdlWindowView view;
  switch (sdl_event.type) {
    // Passed on under XScreenSaver as well, and with window 0, as it concerns the whole program.
    case SDL_QUIT: event.type = EventType::Terminate; return {SdlReaction::Terminate, event};
    case SDL_SYSWMEVENT: return {SdlReaction::SystemEvent, event};
    case SDL_WINDOWEVENT: {
      if (!ours(context, sdl_event.window.windowID, view)) return {};
      event.window = view.id;
      switch (sdl_event.window.event) {
        case SDL_WINDOWEVENT_MOVED:
          // The event's own timestamp, on the same clock as the one a motion report brings to
          // moved().
          if (context.watch != nullptr) context.watch->window_moved(sdl_event.window.timestamp);
          return {};
        case SDL_WINDOWEVENT_SIZE_CHANGED: return {SdlReaction::SurfaceChanged, event};
        case SDL_WINDOWEVENT_EXPOSED:
          // A foreign window's exposures come from the X events themselves, area by
          // area, to USER: painted again from the canvas.
          if (view.foreign) return {};
          return {SdlReaction::Exposed, event};
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Under XScreenSaver only the daemon decides when the saver ends.
          if (context.hack) return {};
          event.type = EventType::FocusLost;
          return deliver(event);
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (context.hack) return {};
          event.type = EventType::FocusGained;
          return deliver(event);
        case SDL_WINDOWEVENT_CLOSE:
          if (view.foreign) return {};
          event.type = EventType::CloseRequested;
          return deliver(event);
        default: return {};
      }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (context.hack || !ours(context, sdl_event.key.windowID, view)) return {};
      event.type = sdl_event.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      event.window = view.id;
      event.vk = sdl_virtual_key(sdl_event.key.keysym.sym, sdl_event.key.keysym.scancode);
      event.scancode = sdl_pc_scancode(sdl_event.key.keysym.scancode);
      event.repeat = sdl_event.key.repeat != 0;
      int x = 0, y = 0;
      if (context.pointer != nullptr) context.pointer(x, y);
      // From SDL's global coordinates to the screen's: a pointer at 1930 with desktop_x at 1920 is
      // at 10.
      event.x = x - context.desktop_x;
      event.y = y - context.desktop_y;
      return deliver(event);
    }
    case SDL_TEXTINPUT: {
      // What the keyboard layout and the input method made of the keys: the characters.
      if (context.hack || !ours(context, sdl_event.text.windowID, view)) return {};
      event.type = EventType::Text;
      event.window = view.id;
      // The copy below always takes SDL's whole array, so the host's must be at least as large.
      static_assert(sizeof event.text >= sizeof sdl_event.text.text);
      std::memcpy(event.text, sdl_event.text.text, sizeof sdl_event.text.text);
      event.text[sizeof event.text - 1] = '\0';
      if (event.text[0] == '\0') return {};
      return deliver(event);
    }
    case SDL_MOUSEMOTION: {
      if (context.hack || !ours(context, sdl_event.motion.windowID, view)) return {};
      SdlPointerVerdict verdict = SdlPointerVerdict::Movement;
      if (context.watch != nullptr) {
        // The watch compares global places, so the desktop's offset is added here but not to the
        // event. With desktop_x -1920, origin_x 100 and motion.x 5, the watch gets -1815 and the
        // event 105.
        verdict = context.watch->moved(context.desktop_x + view.origin_x + sdl_event.motion.x,
                                       context.desktop_y + view.origin_y + sdl_event.motion.y, context.x11,
                                       sdl_event.motion.timestamp);
      }
      if (verdict == SdlPointerVerdict::Dropped) return {};
      event.type = EventType::MouseMove;
      event.window = view.id;
      event.x = view.origin_x + sdl_event.motion.x;
      event.y = view.origin_y + sdl_event.motion.y;
      // The event is complete already, so the host can hand it on later just as it is.
      if (verdict == SdlPointerVerdict::Held) return {SdlReaction::Held, event};
      return deliver(event);
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (context.hack || !ours(context, sdl_event.button.windowID, view)) return {};
      switch (sdl_event.button.button) {
        case SDL_BUTTON_LEFT: event.button = MouseButton::Left; break;
        case SDL_BUTTON_RIGHT: event.button = MouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: event.button = MouseButton::Middle; break;
        // MouseButton has no value for further buttons, so their presses and releases are ignored.
        default: return {};
      }
      event.type = sdl_event.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
      event.window = view.id;
      event.x = view.origin_x + sdl_event.button.x;
      event.y = view.origin_y + sdl_event.button.y;
      return deliver(event);
    }
    default: return {};
  }
}

}  // namespace host::sdl
