// The assistant's shared state: the settings store and the flags that workers poll.
#pragma once

#include <atomic>
#include <cstdint>

namespace settings {
class SettingsStore;
}

namespace assistant {

// The one settings store, created at the program's entry and destroyed at exit.
extern settings::SettingsStore* settings;

// Set once by a close request; every worker loop stops when it sees it.
extern std::atomic<int32_t> window_closing;

// The cycle's state, read and written on the UI thread only.
inline constexpr int32_t STATE_READY_TO_WORK = 0;
inline constexpr int32_t STATE_WORKING = 1;
inline constexpr int32_t STATE_READY_TO_REST = 2;
inline constexpr int32_t STATE_RESTING = 3;
extern int32_t cycle_state;
extern int32_t period_start_tick;  // uptime when the running period started (32-bit, wraps)

// The typewriter's request and running flags.
extern std::atomic<int32_t> typing_requested;
extern std::atomic<int32_t> typing_active;

// The share strip: the pointer is over one of its buttons; the strip is open or opening.
extern std::atomic<int32_t> strip_hover;
extern std::atomic<int32_t> strip_expanded;

}  // namespace assistant
