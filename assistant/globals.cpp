/*
 * Defines the shared globals; the cycle starts ready to work, the settings pointer starts null and
 * every flag starts cleared.
 */
#include "assistant/globals.h"

namespace assistant {

settings::SettingsStore* settings = nullptr;
std::atomic<int32_t> window_closing{0};
int32_t cycle_state = STATE_READY_TO_WORK;
int32_t period_start_tick = 0;
std::atomic<int32_t> typing_requested{0};
std::atomic<int32_t> typing_active{0};
std::atomic<int32_t> strip_hover{0};
std::atomic<int32_t> strip_expanded{0};

}  // namespace assistant
