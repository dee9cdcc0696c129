// The program's frame: entry and start-up, the main window's creation, colour schemes, panel
// layout, the window's growth, the end of the introduction, the tray icon, hiding and raising the
// window, the close request and the clean-up at exit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime.h"

namespace assistant {

// The settings file, in the program's directory (UTF-8; converted to GBK where used).
inline constexpr const char* SETTINGS_FILE_NAME = "澄枫·劳逸钟.ini";

// The main window's system handle, fetched anew each time (timers, monitor, dialogs need it).
intptr_t main_window_handle();

// Colour schemes: the colour list's items.
inline constexpr int32_t SCHEME_LIGHT_BLUE = 1;
inline constexpr int32_t SCHEME_BRIGHT_PURPLE = 2;
inline constexpr int32_t PROMPT_COLOUR_LIGHT_BLUE = 0xE09923;     // 0xBBGGRR
inline constexpr int32_t PROMPT_COLOUR_BRIGHT_PURPLE = 0xFF0090;  // 0xBBGGRR

// The panel layout: run button height and progress bar top with the panel open and closed.
inline constexpr int32_t RUN_BUTTON_HEIGHT_PANEL_OPEN = 152;
inline constexpr int32_t RUN_BUTTON_HEIGHT_PANEL_CLOSED = 240;
inline constexpr int32_t PROGRESS_TOP_PANEL_OPEN = 328;
inline constexpr int32_t PROGRESS_TOP_PANEL_CLOSED = 416;

// The window's growth: every 10 ms, 10 px taller and 5 px higher until it is 500 px or more.
inline constexpr int32_t GROW_PERIOD_MS = 10;
inline constexpr int32_t GROW_TARGET_HEIGHT = 500;
inline constexpr int32_t GROW_STEP_HEIGHT = 10;
inline constexpr int32_t GROW_STEP_TOP = 5;

// The start-up sequence; returns 0 when the message loop ends. The runtime must be installed.
int32_t program_entry();
// Opens the settings file and loads the main window.
void start_program();

void on_main_window_created();
void apply_panel_layout();
void apply_colour_scheme();
void grow_window_timer_proc();
void grow_window_tick();
void end_intro_thread();
void end_intro();
void on_enter_button_clicked();
void on_colour_scheme_changed();
void on_panel_toggle_clicked();
void on_tray_event(int32_t code);
void bring_window_to_front(platform::ComponentAddress window);
void hide_main_window();
void on_window_can_close();
void destroy_globals_at_exit();

// The swatch of the current colour scheme, for every confirmation box.
platform::Bytes current_scheme_swatch();
// The confirmation box: the question, the box picture, the skin frame's icon, the title "信息 :",
// the scheme's swatch and the buttons "是的" (returns 1) and "不要".
int32_t show_confirmation_box(const platform::Text& question);

// Every event binding of the main window: this frame's, the cycle's, the panel's and the strip's.
std::vector<platform::EventBinding> main_window_bindings();

}  // namespace assistant
