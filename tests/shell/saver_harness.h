// Runs the real WinMain on a headless host and records every drawing step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "headless_saver.h"
#include "host/headless/headless_host.h"
#include "windows.h"

struct StepRecord {
  uint64_t start_ms;  // virtual milliseconds since the host started
  uint64_t end_ms;
  bool timer;            // run by WM_TIMER, not by the idle loop
  bool cleared = false;  // the step cleared the canvas first
  // What the saver window's procedure received while the step ran, and the
  // update rectangle its WM_PAINT found (empty when it got none).
  std::vector<UINT> messages;
  RECT update{0, 0, 0, 0};
};

struct SaverRun {
  int width = 160;
  int height = 120;
  uint32_t seed = 1;
  int delay = -1;             // -1: no control.ini at all
  uint32_t start_ticks = 0;   // the tick count when the host starts
  uint32_t step_cost_ms = 0;  // each step's repaint costs this much virtual time
  uint64_t end_ms = 10000;    // a key press ends the saver here (0: none)
  std::string command_line;
  HINSTANCE previous = NULL;
  bool record_messages = true;  // fill StepRecord::messages (which allocates as it grows)
  bool lend_surface = false;    // the host lets GDI keep the canvas on the screen's pixels
  // Called from inside the run after each step, with the host.
  std::function<void(host::HeadlessHost&, const StepRecord&)> after_step;

  // Filled in by Run().
  std::vector<StepRecord> steps;
  std::vector<UINT> dispatched;  // every message the run loop dispatched
  int16_t result = -1;
  uint64_t returned_ms = 0;  // virtual time at which WinMain returned
  host::HeadlessHost* host = nullptr;
  std::string settings_dir;

  // Before Run(): script input (at_ms after start).
  void key(uint64_t at_ms, uint16_t vk, bool down = true);
  void event(uint64_t at_ms, const host::Event& e);
  void action(uint64_t at_ms, std::function<void()> f);

  void Run();
  ~SaverRun();

  size_t idle_steps() const;
  size_t timer_steps() const;

 private:
  support::PrivateSettings settings_;
  std::vector<std::pair<uint64_t, host::Event>> events_;
  std::vector<std::pair<uint64_t, std::function<void()>>> actions_;
};

// Puts the system's program-wide state back as it is at program start.
void ResetProgramState();
