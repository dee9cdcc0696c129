#include "assistant/typewriter.h"

#include <atomic>

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/services.h"
#include "platform/runtime.h"

namespace assistant {
namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';

// Taken by a run from its first look at the flags until it owns the box, so that two runs starting
// close together cannot both pass the hand-over: at most one run types at a time.
std::atomic<int32_t> handover_guard{0};

// The character scan that count_chars and char_at share. `on_byte(index, completed)` is called
// before each byte is handled with completed = false, and after it with completed = true when that
// byte completed a character.
template <typename OnByte>
int32_t scan_chars(const platform::Text& text, int32_t mode, OnByte on_byte) {
  int32_t count = 0;
  bool pending = false;  // a first byte waits for its second
  const size_t size = text.size();
  for (size_t i = 0; i < size; ++i) {
    if (!on_byte(i, false)) break;
    const auto b = static_cast<unsigned char>(text[i]);
    const int32_t before = count;
    const auto pair_step = [&] {
      if (pending) {
        pending = false;
        ++count;
      } else {
        pending = true;
      }
    };
    if ((b == CR || b == LF) && mode != LINE_BREAKS_AS_ONE) {
      if (mode == LINE_BREAKS_EACH_BYTE) ++count;
    } else if (b < 0x80 && b != CR && b != LF) {
      ++count;
      pending = false;
    } else if (b == CR) {
      if (i + 1 == size || static_cast<unsigned char>(text[i + 1]) != LF) {
        ++count;
        pending = false;
      } else {
        pair_step();
      }
    } else if (b == LF && !pending) {
      if (i == 0 || static_cast<unsigned char>(text[i - 1]) != CR) {
        ++count;
        pending = false;
      } else {
        pair_step();
      }
    } else {
      pair_step();
    }
    if (count != before && !on_byte(i, true)) break;
  }
  return count;
}

void take_handover_guard() {
  int32_t expected = 0;
  while (!handover_guard.compare_exchange_strong(expected, 1)) {
    expected = 0;
    platform::runtime().pause_thread(10);
  }
}

void release_handover_guard() { handover_guard.store(0); }

}  // namespace

bool main_window_closing() {
  return window_closing.load() != 0 ||
         !platform::runtime().model().window_exists(MAIN_WINDOW_NUMBER);
}

int32_t count_chars(const platform::Text& text, int32_t line_break_mode) {
  return scan_chars(text, line_break_mode, [](size_t, bool) { return true; });
}

platform::Text char_at(const platform::Text& text, int32_t start, int32_t count,
                       int32_t line_break_mode) {
  if (count < 1) return platform::Text();
  if (start < 1) start = 1;
  int32_t done = 0;
  int32_t taken = 0;
  size_t first = platform::Text::npos;
  size_t end = text.size();
  scan_chars(text, line_break_mode, [&](size_t i, bool completed) {
    if (!completed) {
      if (first == platform::Text::npos && done + 1 == start) first = i;
      return true;
    }
    ++done;
    if (first != platform::Text::npos && ++taken == count) {
      end = i + 1;
      return false;
    }
    return true;
  });
  if (first == platform::Text::npos) return platform::Text();
  return text.substr(first, end - first);
}

bool type_text(const platform::Text& text) {
  platform::Runtime& rt = platform::runtime();

  // The hand-over: ask a running run to stop and wait until it has, then own the box.
  take_handover_guard();
  if (typing_requested.load() != 0) {
    typing_requested.store(0);
    rt.pump_pending_events();
    while (typing_active.load() != 0) wait_unless_flag(100);
  }
  if (main_window_closing()) {
    release_handover_guard();
    return false;
  }
  typing_requested.store(1);
  typing_active.store(1);
  platform::set_component_property(prompt_box, platform::Prop::content, platform::Text());
  release_handover_guard();

  const int32_t n = count_chars(text);
  int32_t typed = 0;
  for (int32_t i = 1; i <= n; ++i) {
    if (main_window_closing() || typing_requested.load() == 0) {
      typing_active.store(0);
      return false;
    }
    const platform::Text c = char_at(text, i, 1);
    rt.exui_charuwenben_EditboxEx(prompt_box, -1, c);
    typed += static_cast<int32_t>(c.size());
    if (c != " " && c != "\r\n") {
      rt.exui_zhixuanzhongxinxi_EditboxEx(prompt_box, c.size() == 2 ? typed - 2 : typed - 1, 1);
    }
    wait_unless_flag(TYPE_DELAY_MS);
  }
  rt.exui_charuwenben_EditboxEx(prompt_box, -1, " ");
  typing_requested.store(0);
  typing_active.store(0);
  return true;
}

}  // namespace assistant
