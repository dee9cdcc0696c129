/*
 * Runs the work-rest cycle through its four states, with the run button as the main control. The
 * two Period records hold everything that differs between work and rest, so one set of routines
 * drives both. start_period sets the shared cycle_state, records the uptime and starts a
 * one-second timer. Each tick refreshes the caption and progress bar and, once the period's length
 * is reached, calls enter_next. That enters a ready state, resets the bar and may play a ringtone.
 * A timer whose period no longer matches cycle_state kills itself at its next tick.
 */
#include "assistant/cycle.h"

#include <string>
#include <string_view>

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/program.h"
#include "assistant/prompt_texts.h"
#include "assistant/services.h"
#include "platform/files.h"
#include "platform/text_operations.h"
#include "platform/value_texts.h"
#include "resources/media.h"

namespace assistant {
namespace {

using platform::Prop;
using platform::Text;

// Passes true, which set_monitor_power takes as "off"; enter_ready_to_work passes false to switch
// the monitor on again.
void turn_monitor_off() { set_monitor_power(main_window_handle(), true); }

// What tells the two periods apart.
struct Period {
  // The cycle state this period runs in; a tick that finds another state kills the period's timer
  // instead of updating anything.
  int32_t state;
  // The timer's identifier, used by start_period to set it and by period_tick to kill it.
  const char* timer;
  void (*timer_proc)();
  // The settings-panel edit whose text gives the length in minutes; it is read again on every
  // tick, so an edit changes a running period's length.
  platform::ComponentAddress minutes_edit;
  const char* started_caption;
  // Held as a pointer to the resource; the bytes are copied into a Bytes value only when the
  // period starts.
  const std::string_view* started_picture;
  void (*show_started_text_thread)();
  const char* elapsed_caption;  // followed by the elapsed time
  // The special-action button's offer during the period, and what it does; the check box asks
  // for it to be done at once when the period starts.
  const char* special_action_caption;
  void (*special_action)();
  platform::ComponentAddress special_action_on_start_check;
  const char* early_end_question;
  // Called with true whenever the period ends, by itself at a tick or early from offer_early_end.
  void (*enter_next)(bool with_ringtone);
};

// Work ends in ready-to-rest and offers hiding the window; the rest period below ends in
// ready-to-work and offers switching the monitor off.
const Period WORK_PERIOD{
    .state = STATE_WORKING,
    .timer = TIMER_WORK,
    .timer_proc = work_timer_proc,
    .minutes_edit = work_minutes_edit,
    .started_caption = "当前处于工作状态",
    .started_picture = &resources::PICTURE_WORKING,
    .show_started_text_thread = show_work_started_text_thread,
    .elapsed_caption = "当前处于工作状态\r\n已工作 ",
    .special_action_caption = "马上缩到托盘 >>",
    .special_action = hide_main_window,
    .special_action_on_start_check = tray_on_work_check,
    .early_end_question = "确定要提前结束工作状态吗？\r\n这将进入休息前准备状态！",
    .enter_next = enter_ready_to_rest,
};
const Period REST_PERIOD{
    .state = STATE_RESTING,
    .timer = TIMER_REST,
    .timer_proc = rest_timer_proc,
    .minutes_edit = rest_minutes_edit,
    .started_caption = "当前处于休息状态",
    .started_picture = &resources::PICTURE_RESTING,
    .show_started_text_thread = show_rest_started_text_thread,
    .elapsed_caption = "当前处于休息状态\r\n已休息 ",
    .special_action_caption = "马上关闭屏幕 >>",
    .special_action = turn_monitor_off,
    .special_action_on_start_check = auto_screen_off_check,
    .early_end_question = "确定要提前结束休息状态吗？\r\n这将进入工作前准备状态！",
    .enter_next = enter_ready_to_work,
};

// Parses the edit's current text on every call; for example, "52" gives 52.0 minutes, which is
// 3120 seconds.
double period_minutes(const Period& period) {
  return static_cast<double>(
      platform::text_as_float(platform::get_text(period.minutes_edit, Prop::content)));
}

// The running caption's first part in GBK, converted once: it is written every second.
const Text& elapsed_caption_text(const Period& period) {
  static const Text working = platform::gbk(WORK_PERIOD.elapsed_caption);
  static const Text resting = platform::gbk(REST_PERIOD.elapsed_caption);
  // Chosen by address, so any Period other than REST_PERIOD gets the working text.
  return &period == &REST_PERIOD ? resting : working;
}

// Runs once a second per running period: it writes the elapsed caption, sets the bar's maximum to
// the length in seconds and its position to the elapsed seconds, then checks for the end.
void period_tick(const Period& period) {
  if (cycle_state != period.state) {
    kill_timer(main_window_handle(), period.timer);
    return;
  }
  // Elapsed time and length are each read again before their next use, so the end check below uses
  // the latest values.
  int64_t elapsed = elapsed_since_period_start();
  platform::set_component_property(run_button, Prop::caption,
                                   elapsed_caption_text(period) + format_duration(elapsed));
  double minutes = period_minutes(period);
  platform::set_component_property(period_progress, Prop::maximum,
                                   platform::saturate_to_int32(minutes * 60.0));
  elapsed = elapsed_since_period_start();
  platform::set_component_property(
      period_progress, Prop::position,
      platform::saturate_to_int32(static_cast<double>(elapsed) / 1000.0));
  elapsed = elapsed_since_period_start();
  minutes = period_minutes(period);
  // Example: with 52 minutes, the period ends at the first tick where elapsed is at least 3120000
  // ms; the tolerance only absorbs rounding in the subtraction.
  if (static_cast<double>(elapsed) / 1000.0 - minutes * 60.0 >= -PERIOD_END_TOLERANCE) {
    kill_timer(main_window_handle(), period.timer);
    period.enter_next(true);
    // The window may be hidden in the tray during work, so it is shown and raised for the ready
    // state.
    if (!platform::get_bool(main_window, Prop::visible)) {
      platform::set_component_property(main_window, Prop::visible, true);
    }
    bring_window_to_front(main_window);
  }
}

// Plays the chosen ringtone file when it exists, else writes the built-in one into the program's
// directory and plays that.
void play_ringtone(platform::ComponentAddress button, const platform::Bytes& built_in,
                   const char* file_name, int32_t built_in_plays) {
  platform::Runtime& rt = platform::runtime();
  // The ringtone button's tag holds the path of a chosen file; an empty tag or a missing file
  // falls back to the built-in tone.
  const Text chosen = platform::get_text(button, Prop::tag);
  if (!chosen.empty() && file_exists(chosen)) {
    rt.play_mp3_files(CHOSEN_RINGTONE_PLAYS, chosen);
    return;
  }
  // The built-in bytes are written to this path on every play, replacing any file of that name,
  // and then played from there.
  const Text path = rt.program_directory() + platform::PATH_SEPARATOR + platform::gbk(file_name);
  platform::write_whole_file(path, built_in);
  rt.play_mp3_files(built_in_plays, path);
}

void show_run_button(const char* caption, const platform::Bytes& picture) {
  platform::set_component_property(run_button, Prop::picture, picture);
  platform::set_component_property(run_button, Prop::caption, platform::gbk(caption));
}

void start_period(const Period& period) {
  // State and start time are set before the timer starts, so the first tick a second later finds
  // its own state and a fresh start.
  cycle_state = period.state;
  period_start_tick = static_cast<int32_t>(platform::runtime().uptime_milliseconds());
  platform::set_component_property(run_button, Prop::caption,
                                   platform::gbk(period.started_caption));
  platform::set_component_property(run_button, Prop::picture,
                                   platform::Bytes(*period.started_picture));
  // Stops any ringtone still playing from the previous period's end.
  platform::runtime().stop_all_sound();
  start_thread(period.show_started_text_thread);
  set_timer(main_window_handle(), period.timer, PERIOD_TICK_MS, period.timer_proc);
  platform::set_component_property(special_action_button, Prop::caption,
                                   platform::gbk(period.special_action_caption));
  // The period's special action runs at once when its check box is ticked, such as hiding the
  // window when work starts.
  if (platform::get_bool(period.special_action_on_start_check, Prop::checked)) {
    period.special_action();
  }
}

// Asks whether to end the running period early. The box lets ticks run: when the period ended by
// itself meanwhile, the state differs and "是的" changes nothing. The period's timer is left to
// kill itself at its next tick.
void offer_early_end() {
  // Only called in a working or resting state, so anything other than working means rest.
  const Period& period = cycle_state == STATE_WORKING ? WORK_PERIOD : REST_PERIOD;
  start_thread(play_confirm_sound_thread);
  const int32_t answer = show_confirmation_box(platform::gbk(period.early_end_question));
  if (answer != 1 || cycle_state != period.state) return;
  period.enter_next(true);
}

}  // namespace

// Unsigned subtraction keeps the result right across a wrap: started at 4294967000 and now at 296
// gives 592 ms.
int64_t elapsed_since_period_start() {
  const uint32_t now = platform::runtime().uptime_milliseconds();
  return static_cast<int64_t>(
      static_cast<uint32_t>(now - static_cast<uint32_t>(period_start_tick)));
}

// Ready states start their period; running states offer an early end; any other value does
// nothing. The special-action button is updated afterwards in every case.
void on_run_button_clicked() {
  switch (cycle_state) {
    case STATE_READY_TO_WORK:
      start_period(WORK_PERIOD);
      break;
    case STATE_READY_TO_REST:
      start_period(REST_PERIOD);
      break;
    case STATE_WORKING:
    case STATE_RESTING:
      offer_early_end();
      break;
    default:
      break;
  }
  update_special_action_button();
}

// A right click silences any playing sound, such as a ringtone repeated five times.
void on_run_button_right_clicked() { platform::runtime().stop_all_sound(); }

void on_special_action_clicked() {
  // The caption tells which period's action is on offer; a caption matching neither, such as the
  // design's, does nothing.
  const Text caption = platform::get_text(special_action_button, Prop::caption);
  for (const Period* period : {&WORK_PERIOD, &REST_PERIOD}) {
    if (caption == platform::gbk(period->special_action_caption)) {
      period->special_action();
      return;
    }
  }
}

// Resets the bar and turns the monitor on again after a rest that may have switched it off, then
// pumps events before the text thread and ringtone start.
void enter_ready_to_work(bool with_ringtone) {
  cycle_state = STATE_READY_TO_WORK;
  show_run_button("开始工作", platform::Bytes(resources::PICTURE_READY_TO_WORK));
  platform::set_component_property(period_progress, Prop::maximum, int32_t{0});
  platform::set_component_property(period_progress, Prop::position, int32_t{0});
  set_monitor_power(main_window_handle(), false);
  platform::runtime().pump_pending_events();
  update_special_action_button();
  start_thread(show_ready_text_thread);
  // The ringtone needs both the caller's flag and the rest-end check box; the growth at start-up
  // calls with false.
  if (with_ringtone && platform::get_bool(rest_end_prompt_check, Prop::checked)) {
    play_ringtone(rest_ringtone_button, platform::Bytes(resources::RINGTONE_REST_END_DEFAULT),
                  REST_END_RINGTONE_FILE, REST_END_DEFAULT_PLAYS);
  }
}

void enter_ready_to_rest(bool with_ringtone) {
  cycle_state = STATE_READY_TO_REST;
  show_run_button("开始休息", platform::Bytes(resources::PICTURE_READY_TO_REST));
  platform::set_component_property(period_progress, Prop::maximum, int32_t{0});
  platform::set_component_property(period_progress, Prop::position, int32_t{0});
  update_special_action_button();
  start_thread(show_work_over_text_thread);
  // Plays the work-end tone only when asked for and when the work-end check box is ticked.
  if (with_ringtone && platform::get_bool(work_end_prompt_check, Prop::checked)) {
    play_ringtone(work_ringtone_button, platform::Bytes(resources::RINGTONE_WORK_END_DEFAULT),
                  WORK_END_RINGTONE_FILE, WORK_END_DEFAULT_PLAYS);
  }
}

// Hidden in ready states and whenever the panel toggle is checked, since the settings panel is
// then open.
void update_special_action_button() {
  const bool in_period = cycle_state == STATE_WORKING || cycle_state == STATE_RESTING;
  platform::set_component_property(special_action_button, Prop::element_shown,
                                   in_period && !platform::get_bool(panel_toggle, Prop::checked));
}

void work_tick() { period_tick(WORK_PERIOD); }
void rest_tick() { period_tick(REST_PERIOD); }
void work_timer_proc() { work_tick(); }
void rest_timer_proc() { rest_tick(); }

// Negative input counts as zero. Example: 3725000 ms gives t = 3725, which is 62 minutes and 1
// hour, so "1 小时 2 分钟 5 秒".
Text format_duration(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  const int64_t t = milliseconds / 1000;
  // The units in GBK, converted once: the running caption is formatted every second.
  static const Text milliseconds_unit = platform::gbk(" 毫秒"), year = platform::gbk(" 年"),
                    month = platform::gbk(" 月"), day = platform::gbk(" 天"),
                    hour = platform::gbk(" 小时"), minute = platform::gbk(" 分钟"),
                    second = platform::gbk(" 秒");
  // Below one second, the raw milliseconds are shown, e.g. "999 毫秒"; this is also the only way an
  // output of zero appears.
  if (t == 0) return std::to_string(milliseconds) + milliseconds_unit;
  const int64_t total_minutes = t / 60;
  const int64_t total_hours = total_minutes / 60;
  const int64_t total_days = total_hours / 24;
  // Months are counted as 30 days and years as 12 such months, which makes 360 days.
  const int64_t total_months = total_days / 30;
  const struct {
    int64_t value;
    const Text& unit;
  } parts[] = {{total_months / 12, year}, {total_months % 12, month},   {total_days % 30, day},
               {total_hours % 24, hour},  {total_minutes % 60, minute}, {t % 60, second}};
  Text text;
  for (const auto& part : parts) {
    // Zero parts are skipped; any t of at least 1 leaves at least one non-zero part, so the text
    // is never empty.
    if (part.value <= 0) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(part.value);
    text += part.unit;
  }
  return text;
}

void set_monitor_power(intptr_t window_handle, bool off) {
  platform::runtime().set_monitor_power(window_handle, off);
}

void play_confirm_sound() {
  platform::runtime().play_sound_data(platform::Bytes(resources::SOUND_CONFIRM));
}
void play_confirm_sound_thread() { play_confirm_sound(); }

// The handlers ignore the event's integer argument.
std::vector<platform::EventBinding> cycle_bindings() {
  using platform::Event;
  return {
      {run_button.component, Event::clicked, [](int32_t) { on_run_button_clicked(); }},
      {run_button.component, Event::right_button_down,
       [](int32_t) { on_run_button_right_clicked(); }},
      {special_action_button.component, Event::clicked,
       [](int32_t) { on_special_action_clicked(); }},
  };
}

}  // namespace assistant
