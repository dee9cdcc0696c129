// The texts typed into the prompt box, and the worker routines that type them.
#pragma once

#include "platform/text.h"

namespace assistant {

// The texts, GBK. The ready text carries the work and rest minutes as "%.6g" texts.
platform::Text ready_text(const platform::Text& work_minutes, const platform::Text& rest_minutes);
platform::Text work_started_text();
platform::Text rest_started_text();
platform::Text work_over_text();
platform::Text intro_text();

// Each builds its text and types it once; the thread entries only run them.
void show_ready_text();  // reads the minutes boxes at that moment
void show_ready_text_thread();
void show_work_started_text();  // plays the period-start sound, then types
void show_work_started_text_thread();
void show_rest_started_text();  // likewise
void show_rest_started_text_thread();
void show_work_over_text();
void show_work_over_text_thread();
// The introduction; only when it was typed to its end and the window is not closing, shows the
// "不再提示" check box and the enter button 500 ms later.
void show_intro();
void show_intro_thread();

}  // namespace assistant
