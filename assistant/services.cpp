/*
 * Thin wrappers that route workers, waits, named timers and file tests to the platform runtime;
 * the stepped wait is the only logic here.
 */
#include "assistant/services.h"

#include "platform/files.h"
#include "platform/runtime.h"

namespace assistant {

void start_thread(std::function<void()> routine) {
  platform::runtime().start_thread(std::move(routine));
}

void wait_unless_flag(int32_t milliseconds, const std::atomic<int32_t>* flag) {
  int32_t waited = 0;
  // The flag is tested before each step, so a set flag ends the wait within one step; 25 ms runs
  // three steps (waited 0, 10, 20), 30 ms in all.
  while (waited < milliseconds && (flag == nullptr || flag->load() == 0)) {
    platform::runtime().pause_thread(10);
    waited += 10;
    platform::runtime().pump_pending_events();
  }
}

void set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
               std::function<void()> procedure) {
  platform::runtime().set_timer(window_handle, name, period_ms, std::move(procedure));
}

void kill_timer(intptr_t window_handle, const std::string& name) {
  platform::runtime().kill_timer(window_handle, name);
}

bool file_exists(const platform::Text& path) { return platform::file_exists(path); }

}  // namespace assistant
