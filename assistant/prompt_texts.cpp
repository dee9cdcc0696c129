/*
 * Builds the GBK prompt texts for the ready, period-started, work-over and introduction states and
 * types each into the prompt box through type_text; every show routine has a thread entry that
 * only calls it. The ready text reads the two minutes edits at call time, and the two
 * period-started texts share one template and play the period-start sound first. Only the
 * introduction goes on after typing: it reveals its two controls after a pause, and only when
 * type_text reported success and the window is not closing.
 */
#include "assistant/prompt_texts.h"

#include <string>

#include "assistant/main_window_design.h"
#include "assistant/services.h"
#include "assistant/typewriter.h"
#include "platform/runtime.h"
#include "platform/value_texts.h"
#include "resources/media.h"

namespace assistant {
namespace {

// Pause between the end of the introduction and the appearance of its two controls.
constexpr int32_t INTRO_CONTROLS_DELAY_MS = 500;

// These runs of spaces indent the second and third lines of a prompt; they are joined as UTF-8
// before the whole text is converted to GBK once.
const std::string FIVE_SPACES(5, ' ');
const std::string TEN_SPACES(10, ' ');
const std::string FOURTEEN_SPACES(14, ' ');

// Parses the edit's content as a number and renders it back, so the ready text shows the number in
// value_as_text's form rather than the raw content as typed.
platform::Text minutes_as_text(platform::ComponentAddress edit) {
  const platform::Text content = platform::get_text(edit, platform::Prop::content);
  return platform::value_as_text(platform::text_as_float(content));
}

// The state word is spliced in as UTF-8 before the single gbk conversion, so callers pass UTF-8
// literals.
platform::Text period_started_text(const char* state_utf8) {
  return platform::gbk(std::string("\r\n现在进入") + state_utf8 + "状态\r\n" + FIVE_SPACES +
                       "可以随时停止状态(再次点击)\r\n" + TEN_SPACES +
                       "但建议按照程序让它自然走完");
}

}  // namespace

// The minutes arrive already as GBK, so only the fixed pieces are converted, each on its own, and
// joined around them.
platform::Text ready_text(const platform::Text& work_minutes, const platform::Text& rest_minutes) {
  return platform::gbk("已经准备就绪：工作 ") + work_minutes + platform::gbk(" 分钟，休息 ") +
         rest_minutes +
         platform::gbk(" 分钟。\r\n请点击[开始工作]按钮\r\n\r\n" + FOURTEEN_SPACES +
                       "---- 更多设置可以点击右下角开关按钮");
}

platform::Text work_started_text() { return period_started_text("工作"); }

platform::Text rest_started_text() { return period_started_text("休息"); }

platform::Text work_over_text() {
  return platform::gbk("\r\n工作时间结束啦！\r\n" + FIVE_SPACES + "进入休息状态请点击\r\n" +
                       TEN_SPACES + "下方的[开始休息]按钮");
}

platform::Text intro_text() {
  return platform::gbk(
      "员工效率监测公司DeskTime通过大数据分析研究发布了一个规律：最有效率的员工通常连续工作52分钟，"
      "然后离开电脑休息17分钟\r\n\r\n" +
      TEN_SPACES + "----本助手专注于此，臻于简单");
}

void show_ready_text() {
  const platform::Text work = minutes_as_text(work_minutes_edit);
  const platform::Text rest = minutes_as_text(rest_minutes_edit);
  type_text(ready_text(work, rest));
}
void show_ready_text_thread() { show_ready_text(); }

void show_work_started_text() {
  platform::runtime().play_sound_data(platform::Bytes(resources::SOUND_PERIOD_START));
  type_text(work_started_text());
}
void show_work_started_text_thread() { show_work_started_text(); }

void show_rest_started_text() {
  platform::runtime().play_sound_data(platform::Bytes(resources::SOUND_PERIOD_START));
  type_text(rest_started_text());
}
void show_rest_started_text_thread() { show_rest_started_text(); }

void show_work_over_text() { type_text(work_over_text()); }
void show_work_over_text_thread() { show_work_over_text(); }

void show_intro() {
  // A false result from type_text ends the routine here, and the two controls stay hidden.
  if (!type_text(intro_text())) return;
  // With no flag this waits the full delay while still processing pending events.
  wait_unless_flag(INTRO_CONTROLS_DELAY_MS);
  // Checked again after the wait, since closing may have begun during the delay; the controls are
  // then left untouched.
  if (main_window_closing()) return;
  platform::set_component_property(dont_show_intro_check, platform::Prop::element_shown, true);
  platform::set_component_property(enter_button, platform::Prop::element_shown, true);
}
void show_intro_thread() { show_intro(); }

}  // namespace assistant
