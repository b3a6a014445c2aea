#include "sdl_pacer.h"

#include <algorithm>

namespace host::sdl {

bool SdlPacer::poll(uint64_t now_ns, bool queued) {
  if (direct_ && !readable_ && !queued && now_ns - last_pump_ns_ < kPumpEveryMs * kNsPerMs) return false;
  readable_ = false;
  last_pump_ns_ = now_ns;
  return true;
}

void SdlPacer::begin_wait(uint64_t now_ns, uint32_t timeout_ms) {
  forever_ = timeout_ms == kPacerForever;
  if (!forever_ && timeout_ms < kQuietWaitMs && now_ns - last_activity_ns_ >= kQuietAfterMs * kNsPerMs)
    timeout_ms = kQuietWaitMs;
  end_ns_ = forever_ ? ~uint64_t(0) : (now_ns / kNsPerMs + timeout_ms) * kNsPerMs;
}

SdlPacer::Step SdlPacer::step(uint64_t now_ns, bool signalled, bool queued) {
  if (signalled || readable_ || queued) return {};
  if (!forever_ && now_ns >= end_ns_) return {};
  if (direct_ && now_ns - last_pump_ns_ >= kPumpEveryMs * kNsPerMs) {
    last_pump_ns_ = now_ns;
    return {Action::Pump, 0};
  }
  uint64_t slice = uint64_t(kSignalPollMs) * kNsPerMs;
  if (!forever_) slice = std::min(slice, end_ns_ - now_ns);
  // Up to the next pump at most, so the pumps keep their beat.
  if (direct_) slice = std::min(slice, last_pump_ns_ + kPumpEveryMs * kNsPerMs - now_ns);
  return {Action::Sleep, slice};
}

}  // namespace host::sdl
