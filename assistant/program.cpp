/*
 * Starts the program: program_entry checks the runtime, creates the settings store and registers
 * its teardown. start_program then opens the settings file and loads the window with all bindings,
 * and the entry blocks in the message loop until the window closes. On creation the window fills
 * the colour list, lays out the panel, restores settings and starts the share strip. It then
 * either shows the introduction or starts the growth timer, which enlarges the window step by step
 * and finally enters ready-to-work. The confirmation box, bring-to-front and colour-scheme helpers
 * here are also used by the cycle and tray handlers.
 */
#include "assistant/program.h"

#include "assistant/cycle.h"
#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/prompt_texts.h"
#include "assistant/services.h"
#include "assistant/settings_panel.h"
#include "assistant/share_addresses.h"
#include "assistant/share_strip.h"
#include "platform/text_operations.h"
#include "resources/media.h"
#include "settings/settings_store.h"

namespace assistant {
namespace {

using platform::Prop;
using platform::Text;

// The window's placement value that restores it and centres it on the screen.
constexpr int32_t PLACEMENT_RESTORE_AND_CENTRE = 1;
// A placement value that bring_window_to_front reads as minimised and replaces with the restore
// placement.
constexpr int32_t PLACEMENT_MINIMISED = 2;

// In this program main() makes and installs the runtime before the entry runs; here it is only
// checked.
bool start_runtime() { return platform::runtime_installed(); }

// Each timer tick grows the window by one step until grow_window_tick kills the timer.
void start_growth() {
  set_timer(main_window_handle(), TIMER_GROW, GROW_PERIOD_MS, grow_window_timer_proc);
}

// The combo's current item index, read fresh each call, so the scheme follows the list.
int32_t current_scheme() { return platform::get_int(colour_scheme_combo, Prop::current_item); }

}  // namespace

intptr_t main_window_handle() {
  return platform::runtime().native_window_handle(MAIN_WINDOW_NUMBER);
}

// Returns 1 without a runtime, else 0 once the message loop ends. The store is created before the
// exit routine that deletes it is registered, and before start_program opens it.
int32_t program_entry() {
  if (!start_runtime()) return 1;
  settings = settings::create_settings_object();
  platform::runtime().register_exit_routine(destroy_globals_at_exit);
  start_program();
  platform::runtime().run_message_loop();
  return 0;
}

void start_program() {
  const Text path = platform::runtime().program_directory() + platform::PATH_SEPARATOR +
                    platform::gbk(SETTINGS_FILE_NAME);
  settings->open(path, settings::STORAGE_FILE_HELD);
  platform::runtime().load_design_window(main_window_design(), main_window_bindings());
  // Opened at its design place (top 50), the growth that moves the window up by 195 pixels would
  // push its title and controls off the screen; centred, it grows evenly about the middle.
  platform::set_component_property(main_window, Prop::placement, PLACEMENT_RESTORE_AND_CENTRE);
}

void on_main_window_created() {
  platform::Runtime& rt = platform::runtime();
  // 1. The colour list: item 1 is scheme 1, item 2 scheme 2.
  rt.exui_qingkong_ComboboxEx(colour_scheme_combo);
  rt.exui_jiaruxiangmu_ComboboxEx(colour_scheme_combo, platform::gbk("淡蓝色系"));
  rt.exui_jiaruxiangmu_ComboboxEx(colour_scheme_combo, platform::gbk("艳紫色系"));
  // 2. The layout of the panel's design state.
  apply_panel_layout();
  // 3. Every stored setting into its control (applies the colour scheme too).
  restore_settings();
  // 4.
  platform::set_component_property(run_button, Prop::picture,
                                   platform::Bytes(resources::PICTURE_READY_TO_WORK));
  // 5. The share strip starts open and folds a second later unless the pointer is on it.
  strip_expanded.store(1);
  // The thread folds the strip later; setting the flag first marks it open before the thread reads
  // it.
  start_thread(collapse_share_strip_thread);
  // 6. The introduction, or the growth at once.
  if (settings->read_bool(platform::gbk(KEY_DONT_SHOW_INTRO))) {
    start_growth();
    start_thread(end_intro_thread);
  } else {
    start_thread(show_intro_thread);
  }
  // 7. The tray icon stays for the whole run.
  rt.show_tray_icon(MAIN_WINDOW_NUMBER, platform::get_text(skin_frame, Prop::icon),
                    platform::gbk("澄枫·劳逸钟"));
}

// Reads the toggle's checked state: open shrinks the run button, moves the progress bar and hides
// the five share buttons; closed reverses all three.
void apply_panel_layout() {
  const bool open = platform::get_bool(panel_toggle, Prop::checked);
  platform::set_component_property(
      run_button, Prop::height,
      open ? RUN_BUTTON_HEIGHT_PANEL_OPEN : RUN_BUTTON_HEIGHT_PANEL_CLOSED);
  platform::set_component_property(period_progress, Prop::top,
                                   open ? PROGRESS_TOP_PANEL_OPEN : PROGRESS_TOP_PANEL_CLOSED);
  for (platform::ComponentAddress button :
       {douban_share_button, qzone_share_button, home_page_button, weibo_share_button,
        qq_share_button}) {
    platform::set_component_property(button, Prop::element_shown, !open);
  }
}

// Any scheme number other than 2 shows the light-blue scheme: the list only holds the two, and the
// restore turns a missing current item into 1.
void apply_colour_scheme() {
  platform::set_component_property(skin_frame, Prop::skin_picture,
                                   current_scheme() == SCHEME_BRIGHT_PURPLE
                                       ? platform::Bytes(resources::SKIN_BRIGHT_PURPLE)
                                       : platform::Bytes(resources::SKIN_LIGHT_BLUE));
  platform::set_component_property(prompt_box, Prop::text_colour,
                                   current_scheme() == SCHEME_BRIGHT_PURPLE
                                       ? PROMPT_COLOUR_BRIGHT_PURPLE
                                       : PROMPT_COLOUR_LIGHT_BLUE);
}

// The small picture passed to the confirmation box, following the same scheme test as
// apply_colour_scheme.
platform::Bytes current_scheme_swatch() {
  return current_scheme() == SCHEME_BRIGHT_PURPLE ? platform::Bytes(resources::SWATCH_BRIGHT_PURPLE)
                                                  : platform::Bytes(resources::SWATCH_LIGHT_BLUE);
}

// Returns the runtime's answer unchanged; callers treat 1 as the first button, "是的".
int32_t show_confirmation_box(const Text& question) {
  const platform::Bytes swatch = current_scheme_swatch();
  const platform::Bytes icon = platform::get_text(skin_frame, Prop::icon);
  return platform::runtime().exui_gaojixinxikuangEX_qitamingling(
      MAIN_WINDOW_NUMBER, question, platform::Bytes(resources::PICTURE_MESSAGE_BOX), icon,
      platform::gbk("信息 :"), swatch, platform::gbk("是的"), platform::gbk("不要"));
}

void grow_window_timer_proc() { grow_window_tick(); }

// Each tick adds one step to the height and moves the top up by one step. Because the test is a
// strict less-than, the last step may pass the target. Once at or past it, the timer is killed and
// the cycle enters ready-to-work without a ringtone.
void grow_window_tick() {
  const int32_t height = platform::get_int(main_window, Prop::height);
  if (height < GROW_TARGET_HEIGHT) {
    platform::set_component_property(main_window, Prop::height, height + GROW_STEP_HEIGHT);
    const int32_t top = platform::get_int(main_window, Prop::top);
    platform::set_component_property(main_window, Prop::top, top - GROW_STEP_TOP);
    return;
  }
  kill_timer(main_window_handle(), TIMER_GROW);
  enter_ready_to_work(false);
}

void end_intro_thread() { end_intro(); }

void end_intro() {
  platform::set_component_property(dont_show_intro_check, Prop::element_shown, false);
  platform::set_component_property(enter_button, Prop::element_shown, false);
  platform::runtime().play_sound_data(platform::Bytes(resources::SOUND_WELCOME));
}

void on_enter_button_clicked() {
  start_growth();
  start_thread(end_intro_thread);
}

// Stores the index as a number, so the restore finds it next run, then repaints with the new
// scheme.
void on_colour_scheme_changed() {
  settings->write_number(platform::gbk(KEY_COLOUR_SCHEME), static_cast<double>(current_scheme()));
  apply_colour_scheme();
}

void on_panel_toggle_clicked() {
  // The checked state is flipped here by hand, then drives panel visibility, layout and the
  // special-action button in that order.
  const bool open = !platform::get_bool(panel_toggle, Prop::checked);
  platform::set_component_property(panel_toggle, Prop::checked, open);
  platform::set_component_property(settings_panel, Prop::element_shown, open);
  apply_panel_layout();
  update_special_action_button();
}

// Code 1 toggles the window's visibility and raises it when shown; code 3 asks before closing the
// window; other codes are ignored.
void on_tray_event(int32_t code) {
  if (code == 1) {
    const bool visible = !platform::get_bool(main_window, Prop::visible);
    platform::set_component_property(main_window, Prop::visible, visible);
    if (visible) bring_window_to_front(main_window);
  } else if (code == 3) {
    if (show_confirmation_box(platform::gbk("确定退出 澄枫·劳逸钟？")) == 1) {
      platform::runtime().close_design_window(MAIN_WINDOW_NUMBER);
    }
  }
}

void bring_window_to_front(platform::ComponentAddress window) {
  // Always-on-top is switched off and events are pumped first, so the later switch on is a real
  // change that raises the window.
  const bool was_on_top = platform::get_bool(window, Prop::always_on_top);
  platform::set_component_property(window, Prop::always_on_top, false);
  platform::runtime().pump_pending_events();
  if (!platform::get_bool(window, Prop::visible)) {
    platform::set_component_property(window, Prop::visible, true);
  }
  if (platform::get_int(window, Prop::placement) == PLACEMENT_MINIMISED) {
    platform::set_component_property(window, Prop::placement, PLACEMENT_RESTORE_AND_CENTRE);
  }
  // Turning it on raises the window above others; it is turned off again unless it was on top
  // before, so the user's setting survives.
  platform::set_component_property(window, Prop::always_on_top, true);
  if (!was_on_top) platform::set_component_property(window, Prop::always_on_top, false);
  platform::runtime().give_focus(window.window);
}

void hide_main_window() { platform::set_component_property(main_window, Prop::visible, false); }

// The close query sets the flag that worker loops poll to stop.
void on_window_can_close() { window_closing.store(1); }

// Nulls the pointer after deleting, so a second call does nothing.
void destroy_globals_at_exit() {
  if (settings == nullptr) return;
  settings->destroy();
  delete settings;
  settings = nullptr;
}

std::vector<platform::EventBinding> main_window_bindings() {
  using platform::Event;
  // Component 0 is the window itself, which receives creation, tray and close events.
  std::vector<platform::EventBinding> bindings = {
      {0, Event::window_created, [](int32_t) { on_main_window_created(); }},
      {0, Event::tray_clicked, [](int32_t code) { on_tray_event(code); }},
      {0, Event::close_query, [](int32_t) { on_window_can_close(); }},
      {enter_button.component, Event::clicked, [](int32_t) { on_enter_button_clicked(); }},
      {colour_scheme_combo.component, Event::item_chosen,
       [](int32_t) { on_colour_scheme_changed(); }},
      {panel_toggle.component, Event::clicked, [](int32_t) { on_panel_toggle_clicked(); }},
  };
  // The bindings of the cycle, settings panel, share strip and share addresses are appended after
  // the window's own.
  for (auto more : {cycle_bindings(), settings_panel_bindings(), share_strip_bindings(),
                    share_address_bindings()}) {
    for (platform::EventBinding& binding : more) bindings.push_back(std::move(binding));
  }
  return bindings;
}

}  // namespace assistant
