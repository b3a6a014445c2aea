#include "sdl_pacer.h"

#include <algorithm>

namespace host::sdl {

bool SdlPacer::poll(uint64_t now_ns, bool queued) {
  if (direct_ && !readable_ && !queued && now_ns - last_pump_ns_ < kPumpEveryMs * kNsPerMs) return false;
  readable_ = false;
  last_pump_ns_ = now_ns;
  return true;
}

void SdlPacer::presented(uint64_t now_ns) {
  const bool slow = last_present_ns_ != 0 && now_ns - last_present_ns_ >= kSlowCadenceMs * kNsPerMs;
  slow_presents_ = slow ? std::min(slow_presents_ + 1, kCadenceKept) : 0;
  last_present_ns_ = now_ns;
  last_activity_ns_ = now_ns;
}

void SdlPacer::begin_wait(uint64_t now_ns, uint32_t timeout_ms) {
  forever_ = timeout_ms == kPacerForever;
  const uint64_t quiet_ms = (now_ns - last_activity_ns_) / kNsPerMs;
  const bool slow = slow_presents_ >= kCadenceKept && last_activity_ns_ == last_present_ns_;
  bool quiet = !forever_ && (quiet_ms >= kQuietAfterMs || slow);
  if (quiet) {
    const uint32_t quiet_wait = uint32_t(std::clamp<uint64_t>(quiet_ms / 10, kQuietWaitMs, kLongestQuietWaitMs));
    quiet = timeout_ms < quiet_wait;
    timeout_ms = std::max(timeout_ms, quiet_wait);
  }
  end_ns_ = forever_ ? ~uint64_t(0) : (now_ns / kNsPerMs + timeout_ms) * kNsPerMs;
  // A lengthened wait sleeps whole, and the pump goes with the wake-up that ends
  // it, early rather than with a wake-up of its own.
  quiet_ns_ = quiet && direct_ ? uint64_t(timeout_ms) * kNsPerMs : 0;
}

bool SdlPacer::upload_now(uint64_t now_ns) {
  if (uploaded_ && now_ns - last_upload_ns_ < refresh_ns_) {
    upload_pending_ = true;
    return false;
  }
  uploaded_ = true;
  last_upload_ns_ = now_ns;
  upload_pending_ = false;
  return true;
}

SdlPacer::Step SdlPacer::step(uint64_t now_ns, bool signalled, bool queued) {
  if (signalled || readable_ || queued) return {};
  const uint64_t upload_at = last_upload_ns_ + refresh_ns_;
  if (upload_pending_ && now_ns >= upload_at) {
    upload_pending_ = false;
    last_upload_ns_ = now_ns;
    return {Action::Upload, 0};
  }
  if (!forever_ && now_ns >= end_ns_) {
    // The end of a lengthened wait pumps when the pump would come due before the
    // next such wait ends: the beat is kept within about one wait's lengthening.
    if (quiet_ns_ != 0 && now_ns - last_pump_ns_ + quiet_ns_ >= kPumpEveryMs * kNsPerMs) {
      quiet_ns_ = 0;
      last_pump_ns_ = now_ns;
      return {Action::Pump, 0};
    }
    return {};
  }
  if (quiet_ns_ == 0 && direct_ && now_ns - last_pump_ns_ >= kPumpEveryMs * kNsPerMs) {
    last_pump_ns_ = now_ns;
    return {Action::Pump, 0};
  }
  // Sleeping on the connection itself, a signal ends the sleep; up to the next
  // pump at most, so the pumps keep their beat. Sleeping in SDL, a signal may not:
  // slices of kSignalPollMs see it soon enough.
  uint64_t slice = quiet_ns_ != 0 ? end_ns_ - now_ns
                   : direct_      ? last_pump_ns_ + kPumpEveryMs * kNsPerMs - now_ns
                                  : uint64_t(kSignalPollMs) * kNsPerMs;
  if (!forever_) slice = std::min(slice, end_ns_ - now_ns);
  if (upload_pending_) slice = std::min(slice, upload_at - now_ns);
  return {Action::Sleep, slice};
}

}  // namespace host::sdl
