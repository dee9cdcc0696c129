// The work-rest cycle: four states driven by the run button, the two period timers with their
// once-a-second ticks, the progress bar, the ringtones at the end of a period, the monitor command,
// the offer to end a period early and the special-action button.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime.h"

namespace assistant {

// A period is over when its elapsed seconds minus its length in seconds reach -1e-7.
inline constexpr double PERIOD_END_TOLERANCE = 1e-7;
inline constexpr int32_t PERIOD_TICK_MS = 1000;

// How often the ringtones play: a chosen file once, the built-in ones once (end of work) and five
// times (end of a rest).
inline constexpr int32_t CHOSEN_RINGTONE_PLAYS = 1;
inline constexpr int32_t WORK_END_DEFAULT_PLAYS = 1;
inline constexpr int32_t REST_END_DEFAULT_PLAYS = 5;

// The file names the built-in ringtones are written under, in the program's directory (UTF-8;
// converted to GBK where used).
inline constexpr const char* WORK_END_RINGTONE_FILE = "工作结束提示铃音.mp3";
inline constexpr const char* REST_END_RINGTONE_FILE = "休息结束提示铃音.mp3";

// Event handlers.
void on_run_button_clicked();
void on_run_button_right_clicked();
void on_special_action_clicked();

// Enter a ready state, with or without the ringtone of the period that just ended.
void enter_ready_to_work(bool with_ringtone = false);
void enter_ready_to_rest(bool with_ringtone = false);

// Shows the special-action button only during a period while the settings panel is closed.
void update_special_action_button();

// One tick of each period's timer, and the timer procedures that run them.
void work_tick();
void rest_tick();
void work_timer_proc();
void rest_timer_proc();

// The elapsed-time text: "0 毫秒" below a second, else "1 小时 2 分钟 5 秒" and the like.
platform::Text format_duration(int64_t milliseconds);

// Switches the monitor off, or on again.
void set_monitor_power(intptr_t window_handle, bool off);

void play_confirm_sound();
void play_confirm_sound_thread();

// Milliseconds since `period_start_tick`, right across the wrap of the 32-bit uptime.
int64_t elapsed_since_period_start();

// The run button's and special-action button's handlers, for the window's load.
std::vector<platform::EventBinding> cycle_bindings();

}  // namespace assistant
