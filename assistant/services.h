// Small services the assistant's routines share: workers, waiting with event processing, the
// window timers by name, testing that a file exists, and binding a handler to a component's event.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/component_model.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace assistant {

// Timer names; each has one fixed id in the runtime.
inline constexpr const char* TIMER_WORK = "gzzt";
inline constexpr const char* TIMER_REST = "xxzt";
inline constexpr const char* TIMER_GROW = "pkjm";

// Starts a detached worker on the routine; no handle is kept.
void start_thread(std::function<void()> routine);

// Waits up to `milliseconds` in 10 ms steps (sleep, then run pending events) while `flag` is 0 (or
// for the whole time without a flag). A time of 0 or less, or a flag already set, returns at once.
void wait_unless_flag(int32_t milliseconds, const std::atomic<int32_t>* flag = nullptr);

// Start (or restart) and stop one of the three window timers by name.
void set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
               std::function<void()> procedure);
void kill_timer(intptr_t window_handle, const std::string& name);

// True when a file or folder of that path exists.
bool file_exists(const platform::Text& path);

// The handler of one event of a component of the main window, for the window's load.
inline platform::EventBinding event_binding(platform::ComponentAddress control,
                                            platform::Event event, platform::EventHandler handler) {
  return platform::EventBinding{control.component, event, std::move(handler)};
}

}  // namespace assistant
