// When the SDL host pumps SDL's events and how long it sleeps: one state machine
// over one clock (nanoseconds since the host started), kept apart from SDL so a
// test can drive it on a clock of its own.
//
// Why it is needed: a full SDL pump reads the X connection several times over, and
// an idle run loop asks for events twice a millisecond; and a thousand wake-ups a
// second cost about 2 % of a core, which an idle saver must not.
//
//   Quiet ──poll, nothing readable, last pump < kPumpEveryMs ago──► Quiet (no pump)
//   Quiet ──poll, SDL holds events or last pump ≥ kPumpEveryMs ago──► pump
//   Readable ──poll──► pump, then Quiet           (a sleep saw the connection readable)
//
//   A wait (begin_wait, then step() until Done):
//     Done     a signal came, SDL holds events, the connection was readable, or the
//              end has come. The end is the first tick boundary `timeout_ms` ticks
//              on: a wait of 1 lasts to the next millisecond, so a run loop that
//              yields a millisecond between steps loses no more than the clock can
//              tell. After kQuietAfterMs with no present and no input, a short
//              wait lasts kQuietWaitMs, or a tenth of the quiet spell once that is
//              longer, up to kLongestQuietWaitMs: input still ends it at once; only
//              an idle step can start late (by at most a tenth of the time since the
//              last drawing, or 14 ms), never early. Every wake-up of an idle saver
//              costs a context switch, and they are most of what it costs. So a
//              saver whose last kCadenceKept presents came kSlowCadenceMs or more
//              apart (a delay of well over 100 ms) counts as quiet from its last
//              present on, not only after kQuietAfterMs; and a lengthened wait
//              sleeps whole, its end pumping when the pump would come due before
//              the next such wait ends (early rather than with a wake-up of its
//              own), so the beat stays within one wait's growth of kPumpEveryMs.
//     Pump     kPumpEveryMs have passed since the last pump: SDL hands on some X
//              events (focus changes) only from a later pump, however quiet the
//              connection.
//     Upload   pixels presented since the last upload are due: at most one upload
//              a refresh of the display, so a saver drawing a thousand steps a
//              second sends what changed sixty times a second, the last of it no
//              later than one refresh after it was presented.
//     Sleep    until the connection is readable, a signal comes or `sleep_ns` pass:
//              to the next pump when sleeping on the connection (a signal wakes
//              that sleep), never longer than kSignalPollMs when sleeping in SDL,
//              so a signal is seen within it although it cannot wake SDL; never
//              past a pending upload's time.
#pragma once

#include <cstdint>

namespace host::sdl {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kPumpEveryMs = 50;
// Past the longest delay a user sets for a lively saver: a run that draws every
// 100 ms or sooner keeps its pacing to the millisecond.
constexpr uint64_t kQuietAfterMs = 100;
constexpr uint64_t kSlowCadenceMs = 120;
constexpr int kCadenceKept = 2;
constexpr uint32_t kQuietWaitMs = 15;
constexpr uint32_t kLongestQuietWaitMs = 50;
constexpr uint32_t kSignalPollMs = 20;
constexpr uint32_t kPacerForever = 0xFFFFFFFFu;
// When the display does not say its refresh rate.
constexpr uint64_t kDefaultRefreshNs = 1000000000 / 60;

class SdlPacer {
 public:
  // `direct` is true when the host sleeps on the X connection itself, false when it
  // sleeps in SDL (which pumps whenever it looks): then every poll pumps.
  explicit SdlPacer(bool direct = true) : direct_(direct) {}
  void set_direct(bool direct) { direct_ = direct; }

  // An input event handed on: the run is not quiet.
  void activity(uint64_t now_ns) { last_activity_ns_ = now_ns; }
  // A present: activity, and a beat of the saver's cadence.
  void presented(uint64_t now_ns);

  // Whether poll_event pumps SDL now; `queued` is SDL already holding events.
  // A true answer counts as the pump.
  bool poll(uint64_t now_ns, bool queued);

  // A present's pixels: true when they go to the server now (the upload is counted
  // as done), false when they wait for the next refresh, which step() then says.
  bool upload_now(uint64_t now_ns);
  void set_refresh_ns(uint64_t refresh_ns) { refresh_ns_ = refresh_ns; }
  bool upload_pending() const { return upload_pending_; }

  enum class Action { Done, Pump, Sleep, Upload };
  struct Step {
    Action action = Action::Done;
    uint64_t sleep_ns = 0;  // for Sleep
  };
  void begin_wait(uint64_t now_ns, uint32_t timeout_ms);
  Step step(uint64_t now_ns, bool signalled, bool queued);
  // After a Sleep: whether it ended because the connection (or SDL) had something.
  void woke(bool readable) { readable_ = readable_ || readable; }

  // For tests and for the host's own checks.
  uint64_t wait_end_ns() const { return end_ns_; }
  bool readable() const { return readable_; }

 private:
  bool direct_;
  bool readable_ = false;  // a sleep saw input coming; the next poll pumps
  uint64_t last_pump_ns_ = 0;
  uint64_t last_activity_ns_ = 0;
  uint64_t last_present_ns_ = 0;
  int slow_presents_ = 0;  // how many presents in a row came kSlowCadenceMs or more after the one before
  uint64_t end_ns_ = 0;
  uint64_t quiet_ns_ = 0;  // a lengthened wait's length, sleeping on the connection; else 0
  bool forever_ = false;
  uint64_t refresh_ns_ = kDefaultRefreshNs;
  bool uploaded_ = false;  // an upload has been made: last_upload_ns_ holds its time
  uint64_t last_upload_ns_ = 0;
  bool upload_pending_ = false;
};

}  // namespace host::sdl
