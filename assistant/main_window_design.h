// The main window's design: every component with its design name, kind, place, size and design
// state, and the handle by which the code refers to it.
#pragma once

#include "platform/component_model.h"

namespace assistant {

inline constexpr int32_t MAIN_WINDOW_NUMBER = 1;

constexpr platform::ComponentAddress handle(int32_t component) {
  return platform::ComponentAddress{MAIN_WINDOW_NUMBER, component};
}

// The window itself ("窗口").
inline constexpr platform::ComponentAddress main_window = handle(0);
// The window's top part.
inline constexpr platform::ComponentAddress skin_frame = handle(1);
inline constexpr platform::ComponentAddress prompt_box = handle(2);
inline constexpr platform::ComponentAddress dont_show_intro_check = handle(3);
inline constexpr platform::ComponentAddress enter_button = handle(4);
// Below the design height, shown once the window has grown.
inline constexpr platform::ComponentAddress run_button = handle(5);
inline constexpr platform::ComponentAddress period_progress = handle(6);
inline constexpr platform::ComponentAddress settings_panel = handle(7);
inline constexpr platform::ComponentAddress colour_scheme_combo = handle(8);  // in the panel
inline constexpr platform::ComponentAddress home_page_button = handle(9);
inline constexpr platform::ComponentAddress qq_share_button = handle(10);
inline constexpr platform::ComponentAddress weibo_share_button = handle(11);
inline constexpr platform::ComponentAddress qzone_share_button = handle(12);
inline constexpr platform::ComponentAddress douban_share_button = handle(13);
inline constexpr platform::ComponentAddress special_action_button = handle(14);
inline constexpr platform::ComponentAddress panel_toggle = handle(15);
// Inside the settings panel.
inline constexpr platform::ComponentAddress work_minutes_label = handle(16);
inline constexpr platform::ComponentAddress work_minutes_edit = handle(17);
inline constexpr platform::ComponentAddress work_end_prompt_check = handle(18);
inline constexpr platform::ComponentAddress work_ringtone_button = handle(19);
inline constexpr platform::ComponentAddress tray_on_work_check = handle(20);
inline constexpr platform::ComponentAddress rest_minutes_label = handle(21);
inline constexpr platform::ComponentAddress rest_minutes_edit = handle(22);
inline constexpr platform::ComponentAddress rest_end_prompt_check = handle(23);
inline constexpr platform::ComponentAddress rest_ringtone_button = handle(24);
inline constexpr platform::ComponentAddress auto_screen_off_check = handle(25);

// The design, built once (texts converted to GBK).
const platform::WindowDesign& main_window_design();

}  // namespace assistant
