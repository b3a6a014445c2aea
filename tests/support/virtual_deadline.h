// A deadline on the headless host's virtual clock for a call that runs a modal
// loop (MessageBox, DialogBox). A box that never closes keeps its loop turning,
// and only the suite's timeout would notice, minutes later; the virtual clock
// gets to the deadline as soon as the loop waits, so the test fails at once,
// naming what did not happen. The loop cannot be left from inside, so the test
// program ends there, its failure reported.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"

namespace test_support {

class VirtualDeadline {
 public:
  // Unless this is destroyed first, `host`'s clock reaching `at_ms` ends the test with `what`.
  VirtualDeadline(host::HeadlessHost& host, uint64_t at_ms, std::string what) : armed_(std::make_shared<bool>(true)) {
    host.schedule_action(at_ms, [armed = armed_, at_ms, what = std::move(what)] {
      if (!*armed) return;
      ADD_FAILURE() << what << " by " << at_ms << " ms of virtual time";
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(1);
    });
  }
  ~VirtualDeadline() { *armed_ = false; }
  VirtualDeadline(const VirtualDeadline&) = delete;
  VirtualDeadline& operator=(const VirtualDeadline&) = delete;

 private:
  std::shared_ptr<bool> armed_;
};

}  // namespace test_support
