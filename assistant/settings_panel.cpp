/*
 * Connects the settings store to the panel's controls: restore_settings reads every key of one
 * section into its control at creation, and each handler writes its control's current value back
 * at once. The section is selected only in restore_settings, so the handlers' writes rely on that
 * selection still being current. Each ringtone button keeps its file path in its tag and is
 * enabled only while its end-prompt check is on. open_file_dialog wraps the runtime's dialog with
 * defaults, filter parsing and the restore of the current directory.
 */
#include "assistant/settings_panel.h"

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/program.h"
#include "assistant/services.h"
#include "platform/files.h"
#include "platform/text_operations.h"
#include "platform/value_texts.h"
#include "settings/settings_store.h"

namespace assistant {
namespace {

using platform::ComponentAddress;
using platform::gbk;
using platform::Prop;

// The control's present value is the default, so a missing key leaves the control as designed.
void restore_text(const char* key, ComponentAddress control, Prop prop) {
  const Text value = settings->read_text(gbk(key), platform::get_text(control, prop));
  platform::set_component_property(control, prop, value);
}

// Same rule as restore_text: an absent key keeps the check box's designed state.
void restore_bool(const char* key, ComponentAddress check) {
  const bool value = settings->read_bool(gbk(key), platform::get_bool(check, Prop::checked));
  platform::set_component_property(check, Prop::checked, value);
}

// A ringtone button can be used only while its end prompt is on.
void follow_prompt(ComponentAddress check, ComponentAddress ringtone_button) {
  // Disabled is the negation of checked: an unchecked prompt disables its ringtone button.
  platform::set_component_property(ringtone_button, Prop::element_disabled,
                                   !platform::get_bool(check, Prop::checked));
}

void write_check(const char* key, ComponentAddress check) {
  settings->write_bool(gbk(key), platform::get_bool(check, Prop::checked));
}

void write_content(const char* key, ComponentAddress edit) {
  settings->write_text(gbk(key), platform::get_text(edit, Prop::content));
}

// The button's tag, the last chosen path or empty, is handed over as the dialog's starting folder.
void choose_ringtone(ComponentAddress button, const char* title, const char* key) {
  const Text path = open_file_dialog(main_window_handle(), platform::get_text(button, Prop::tag),
                                     gbk(title), Text("*.mp3|*.mp3"));
  // A cancelled dialog returns "", which leaves both the tag and the stored path unchanged.
  if (path.empty()) return;
  platform::set_component_property(button, Prop::tag, path);
  settings->write_text(gbk(key), path);
}

// The handler itself blocks for RINGTONE_RESET_CAPTION_MS, processing events meanwhile, before the
// caption reverts.
void reset_ringtone(ComponentAddress button, const char* key) {
  platform::set_component_property(button, Prop::caption, gbk("默认"));
  platform::set_component_property(button, Prop::tag, Text());
  settings->write_text(gbk(key), Text());
  wait_unless_flag(RINGTONE_RESET_CAPTION_MS);
  platform::set_component_property(button, Prop::caption, gbk("铃音.."));
}

}  // namespace

void restore_settings() {
  settings->select_section(gbk(SETTINGS_SECTION));

  // Read as a number with the current item as default, so a missing key keeps the designed scheme.
  const double scheme = settings->read_number(
      gbk(KEY_COLOUR_SCHEME), platform::get_int(colour_scheme_combo, Prop::current_item));
  // The fraction is cut off towards zero; a number beyond the 32-bit range saturates, and the list
  // has no such item.
  platform::set_component_property(colour_scheme_combo, Prop::current_item,
                                   platform::saturate_to_int32(scheme));
  // Item 0 or any negative value becomes item 1; for example a stored 0.7 is cut to 0 and then
  // shown as 1.
  if (platform::get_int(colour_scheme_combo, Prop::current_item) < 1) {
    platform::set_component_property(colour_scheme_combo, Prop::current_item, int32_t{1});
  }
  // Applied only after the index is settled, so the colours match the corrected item.
  apply_colour_scheme();

  restore_text(KEY_WORK_MINUTES, work_minutes_edit, Prop::content);
  restore_text(KEY_REST_MINUTES, rest_minutes_edit, Prop::content);
  restore_bool(KEY_WORK_END_PROMPT, work_end_prompt_check);
  // Runs right after its check is restored, so the button's disabled state matches the stored
  // check.
  follow_prompt(work_end_prompt_check, work_ringtone_button);
  restore_bool(KEY_REST_END_PROMPT, rest_end_prompt_check);
  follow_prompt(rest_end_prompt_check, rest_ringtone_button);
  restore_text(KEY_WORK_RINGTONE, work_ringtone_button, Prop::tag);
  restore_text(KEY_REST_RINGTONE, rest_ringtone_button, Prop::tag);
  restore_bool(KEY_AUTO_SCREEN_OFF, auto_screen_off_check);
  restore_bool(KEY_TRAY_ON_WORK, tray_on_work_check);
}

// The argument is unused; every change writes the whole content, so typing "52" writes "5" and
// then "52".
void on_work_minutes_changed(int32_t) { write_content(KEY_WORK_MINUTES, work_minutes_edit); }

void on_rest_minutes_changed(int32_t) { write_content(KEY_REST_MINUTES, rest_minutes_edit); }

void on_work_end_prompt_clicked(int32_t) {
  write_check(KEY_WORK_END_PROMPT, work_end_prompt_check);
  follow_prompt(work_end_prompt_check, work_ringtone_button);
}

void on_rest_end_prompt_clicked(int32_t) {
  write_check(KEY_REST_END_PROMPT, rest_end_prompt_check);
  follow_prompt(rest_end_prompt_check, rest_ringtone_button);
}

void on_auto_screen_off_clicked(int32_t) {
  write_check(KEY_AUTO_SCREEN_OFF, auto_screen_off_check);
}

void on_tray_on_work_clicked(int32_t) {
  write_check(KEY_TRAY_ON_WORK, tray_on_work_check);
  // Hides only when the box is now checked and a work period is running; in every other case the
  // change is only saved.
  if (platform::get_bool(tray_on_work_check, Prop::checked) && cycle_state == STATE_WORKING) {
    hide_main_window();
  }
}

// The introduction's check box is bound here, and its value goes into the same section.
void on_dont_show_intro_clicked(int32_t) {
  write_check(KEY_DONT_SHOW_INTRO, dont_show_intro_check);
}

void choose_work_ringtone(int32_t) {
  choose_ringtone(work_ringtone_button,
                  "选择一首工作结束时提示的铃音（右击 铃音 按钮可恢复默认铃音）：",
                  KEY_WORK_RINGTONE);
}

void choose_rest_ringtone(int32_t) {
  choose_ringtone(rest_ringtone_button,
                  "选择一首休息结束时提示的铃音（右击 铃音 按钮可恢复默认铃音）：",
                  KEY_REST_RINGTONE);
}

void reset_work_ringtone(int32_t) { reset_ringtone(work_ringtone_button, KEY_WORK_RINGTONE); }

void reset_rest_ringtone(int32_t) { reset_ringtone(rest_ringtone_button, KEY_REST_RINGTONE); }

Text open_file_dialog(intptr_t owner, std::optional<Text> initial_folder, std::optional<Text> title,
                      std::optional<Text> filter, bool keep_directory) {
  // Captured before the dialog runs, so it can be put back afterwards.
  const Text remembered = working_directory();
  const Text folder = initial_folder.value_or(remembered);
  const Text caption = title.value_or(gbk("打开文件"));
  const Text filter_text = filter.value_or(gbk("所有文件(*.*)|*.*"));

  // The pieces pair up as description and pattern; a description left without a pattern is no
  // filter.
  std::vector<platform::FileFilter> filters;
  const std::vector<Text> pieces = platform::split_text(filter_text, "|");
  // For "A|*.a|B" the pieces are three: i=0 yields (A, *.a), then 2+1<3 fails and the lone "B" is
  // dropped.
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    filters.push_back(platform::FileFilter{pieces[i], pieces[i + 1]});
  }

  const Text chosen = platform::runtime().open_file_dialog(owner, folder, caption, filters);
  if (!keep_directory) set_working_directory(remembered);
  // A path ends at its first zero byte, as the dialog's buffer would hold it.
  return chosen.substr(0, chosen.find('\0'));
}

Text working_directory() { return platform::current_directory(); }

bool set_working_directory(const Text& path) { return platform::change_directory(path); }

// A left click on a ringtone button chooses a file, and a right-button press resets it to the
// default.
std::vector<platform::EventBinding> settings_panel_bindings() {
  using platform::Event;
  return {
      event_binding(work_minutes_edit, Event::content_changed, on_work_minutes_changed),
      event_binding(rest_minutes_edit, Event::content_changed, on_rest_minutes_changed),
      event_binding(work_end_prompt_check, Event::clicked, on_work_end_prompt_clicked),
      event_binding(rest_end_prompt_check, Event::clicked, on_rest_end_prompt_clicked),
      event_binding(auto_screen_off_check, Event::clicked, on_auto_screen_off_clicked),
      event_binding(tray_on_work_check, Event::clicked, on_tray_on_work_clicked),
      event_binding(dont_show_intro_check, Event::clicked, on_dont_show_intro_clicked),
      event_binding(work_ringtone_button, Event::clicked, choose_work_ringtone),
      event_binding(rest_ringtone_button, Event::clicked, choose_rest_ringtone),
      event_binding(work_ringtone_button, Event::right_button_down, reset_work_ringtone),
      event_binding(rest_ringtone_button, Event::right_button_down, reset_rest_ringtone),
  };
}

}  // namespace assistant
