// The settings panel: the key table of "基本设置", the restore at the window's creation, the
// handlers that write each change through the store at once, and the ringtone choice.
//
// The controls are the working copy of the settings: the cycle reads them, never the store. Each
// handler writes the whole current value of its one control; nothing is saved at exit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime.h"
#include "platform/text.h"

namespace assistant {

using platform::Text;

// The section every setting lives in, and its keys (UTF-8 here; the store gets them as GBK).
inline constexpr const char* SETTINGS_SECTION = "基本设置";
inline constexpr const char* KEY_COLOUR_SCHEME = "界面色系";
inline constexpr const char* KEY_WORK_MINUTES = "工作时间";
inline constexpr const char* KEY_REST_MINUTES = "休息时间";
inline constexpr const char* KEY_WORK_END_PROMPT = "工作结束提示";
inline constexpr const char* KEY_REST_END_PROMPT = "休息结束提示";
inline constexpr const char* KEY_WORK_RINGTONE = "工作结束铃音";
inline constexpr const char* KEY_REST_RINGTONE = "休息结束铃音";
inline constexpr const char* KEY_AUTO_SCREEN_OFF = "开始休息时自动关屏";
inline constexpr const char* KEY_TRAY_ON_WORK = "开始工作时缩到托盘";
inline constexpr const char* KEY_DONT_SHOW_INTRO = "软件主旨不再提示";

// How long a ringtone button reads "默认" after a reset.
inline constexpr int32_t RINGTONE_RESET_CAPTION_MS = 1000;

// Selects "基本设置" and puts every stored setting into its control, each read with the control's
// current state as the default: the colour scheme (a value below 1 shows as 1; the store is not
// written) followed by apply_colour_scheme, the minutes, the end prompts with their ringtone
// buttons' disabled state, the two ringtone paths and the two automatic actions. Runs inside the
// creation handler, after the combo refill and the panel layout.
void restore_settings();

// The handlers.
void on_work_minutes_changed(int32_t argument);
void on_rest_minutes_changed(int32_t argument);
void on_work_end_prompt_clicked(int32_t argument);
void on_rest_end_prompt_clicked(int32_t argument);
void on_auto_screen_off_clicked(int32_t argument);
void on_tray_on_work_clicked(int32_t argument);
void on_dont_show_intro_clicked(int32_t argument);
void choose_work_ringtone(int32_t argument);
void choose_rest_ringtone(int32_t argument);
void reset_work_ringtone(int32_t argument);
void reset_rest_ringtone(int32_t argument);

// The open-file dialog. Arguments left out (nullopt) take their defaults: the current directory,
// "打开文件", "所有文件(*.*)|*.*", false. An empty folder or title is passed as none. The filter's
// pieces between "|" pair up as description and pattern. Unless keep_directory is true, the
// process's current directory is put back afterwards (the dialog may move it). Returns the chosen
// file's full path, "" when cancelled.
Text open_file_dialog(intptr_t owner, std::optional<Text> initial_folder = std::nullopt,
                      std::optional<Text> title = std::nullopt,
                      std::optional<Text> filter = std::nullopt, bool keep_directory = false);

// The process's current directory ("" when it cannot be read), and changing it.
Text working_directory();
bool set_working_directory(const Text& path);

// The panel's event handlers (and the introduction's check box), for the window's load.
std::vector<platform::EventBinding> settings_panel_bindings();

}  // namespace assistant
