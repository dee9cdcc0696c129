// The prompt box's typewriter: types a text one character at a time, a double-byte character and
// CR LF each counting as one, so that neither is ever split. One typing run at a time: a newer run
// asks the running one to stop, waits for it and then types on an emptied box.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace assistant {

// The pause after each typed character.
inline constexpr int32_t TYPE_DELAY_MS = 100;

// Line-break modes of count_chars and char_at.
inline constexpr int32_t LINE_BREAKS_SKIPPED = 0;    // CR and LF bytes are not counted
inline constexpr int32_t LINE_BREAKS_AS_ONE = 1;     // CR LF is one character (the default)
inline constexpr int32_t LINE_BREAKS_EACH_BYTE = 2;  // each CR and each LF byte is one character

// Types the text into the prompt box; true when every character and the closing space were put in,
// false when the run did not start (the window is closing or gone) or was stopped before the end.
// Runs on a worker thread.
bool type_text(const platform::Text& text);

// The number of characters of the text in the given line-break mode.
int32_t count_chars(const platform::Text& text, int32_t line_break_mode = LINE_BREAKS_AS_ONE);

// The bytes of `count` characters beginning with the `start`-th (from 1), in the same counting.
platform::Text char_at(const platform::Text& text, int32_t start, int32_t count,
                       int32_t line_break_mode = LINE_BREAKS_AS_ONE);

// True once the main window is closing or no longer exists: a worker's signal to stop touching it.
bool main_window_closing();

}  // namespace assistant
