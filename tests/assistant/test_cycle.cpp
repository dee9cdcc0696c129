// The work-rest cycle on the simulated runtime's virtual clock: a whole day, the early end, the
// minutes read anew at each tick, the ringtones, the special action and the uptime's wrap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>

#include "assistant/cycle.h"
#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/program.h"
#include "assistant/prompt_texts.h"
#include "assistant/services.h"
#include "assistant_fixture.h"
#include "platform/files.h"
#include "resources/media.h"

namespace assistant::testing {
namespace {

using platform::Bytes;
using platform::gbk;
using platform::Prop;
using platform::sim::MessageBoxExCall;

// Virtual-clock durations in milliseconds, the unit that advance() and advance_to_period_time()
// take.
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;

// Adds three things to the fixture: a start that goes straight to the ready state, clock moves
// measured from the running period's start, and a fixed answer for the extended message box.
class Cycle : public AssistantFixture {
 protected:
  // Starts without the introduction and waits for the ready state with its text typed.
  void start_ready(const std::string& more_settings = "", uint32_t start_uptime = 1'000'000) {
    // Extra settings lines are appended to the same section as the first key, so each of them must
    // end in CR LF like the lines the store reads.
    write_settings_file("[基本设置]\r\n软件主旨不再提示=真\r\n" + more_settings);
    // The start uptime can be chosen so the wrap tests can place the clock just before a wrap.
    start(start_uptime);
    ASSERT_TRUE(reach_ready());
    ASSERT_EQ(cycle_state, STATE_READY_TO_WORK);
  }

  // Moves the clock to the given time since the running period started.
  void advance_to_period_time(int64_t milliseconds) {
    // Advances by the target less the time already elapsed. For example, 2 s into a period, a
    // target of 65 s advances 63 s.
    advance(milliseconds - elapsed_since_period_start());
  }

  // The run button's caption in UTF-8, so that it compares directly with the literals below.
  std::string caption() { return text_utf8(run_button, Prop::caption); }

  // The directory is ASCII, so appending the GBK name gives the path as the program writes it.
  platform::Text program_file(const char* utf8_name) { return directory() + "/" + gbk(utf8_name); }

  // Every later extended message box returns this answer. The tests treat 1 as the first button,
  // which ends the period early, and 2 as the second button, which leaves it running.
  void answer_box(int32_t answer) {
    sim().on_message_box_ex = [answer](const MessageBoxExCall&) { return answer; };
  }
};

// One work period and one rest at the default lengths of 52 and 17 minutes, with shrinking to the
// tray and switching the monitor off both turned on.
TEST_F(Cycle, AWholeDay) {
  start_ready("开始工作时缩到托盘=真\r\n开始休息时自动关屏=真\r\n");
  // Counts are taken before the click, so the expectations check only what the click adds.
  const size_t sounds_before = sim().sounds_played().size();
  const int32_t stops_before = sim().stop_all_count();
  const uint32_t work_start = sim().uptime_milliseconds();

  // Work starts: state, caption, picture, sound stopped then the start sound, timer, tray.
  sim().click(run_button);
  EXPECT_EQ(cycle_state, STATE_WORKING);
  // The period starts at the click's uptime, not at the first tick.
  EXPECT_EQ(static_cast<uint32_t>(period_start_tick), work_start);
  EXPECT_EQ(caption(), "当前处于工作状态");
  EXPECT_EQ(platform::get_text(run_button, Prop::picture), Bytes(resources::PICTURE_WORKING));
  EXPECT_EQ(sim().stop_all_count(), stops_before + 1);
  ASSERT_EQ(sim().sounds_played().size(), sounds_before + 1);
  EXPECT_EQ(sim().sounds_played().back().data, Bytes(resources::SOUND_PERIOD_START));
  // The stop must come before the start sound, or it would cut that sound off.
  EXPECT_LT(sim().stops().back().order, sim().sounds_played().back().order);
  EXPECT_TRUE(sim().timer_running(TIMER_WORK));
  EXPECT_FALSE(flag(main_window, Prop::visible)) << "shrunk to the tray";
  EXPECT_EQ(text_utf8(special_action_button, Prop::caption), "马上缩到托盘 >>");
  EXPECT_TRUE(flag(special_action_button, Prop::element_shown));

  // Until the first tick the plain caption and the ready state's progress stay.
  advance(999);
  EXPECT_EQ(caption(), "当前处于工作状态");
  EXPECT_EQ(number(period_progress, Prop::maximum), 0);
  advance(1);
  EXPECT_EQ(caption(), "当前处于工作状态\r\n已工作 1 秒");
  // The progress maximum is the period length in seconds: 52 × 60 = 3120.
  EXPECT_EQ(number(period_progress, Prop::maximum), 52 * 60);
  EXPECT_EQ(number(period_progress, Prop::position), 1);
  ASSERT_TRUE(wait_for_typing());
  // The prompt box holds the typed text followed by one space.
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), work_started_text() + " ");
  // 65 s is shown as 1 minute and 5 seconds, and the progress position counts whole seconds.
  advance_to_period_time(65 * kSecond);
  EXPECT_EQ(caption(), "当前处于工作状态\r\n已工作 1 分钟 5 秒");
  EXPECT_EQ(number(period_progress, Prop::position), 65);

  // The work ends at its 3120th second with the built-in ringtone, the window shown and raised.
  advance_to_period_time(52 * kMinute - 1);
  EXPECT_EQ(cycle_state, STATE_WORKING);
  EXPECT_TRUE(sim().mp3_plays().empty());
  const int32_t focus_before = sim().focus_count();
  advance(1);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
  EXPECT_FALSE(sim().timer_running(TIMER_WORK));
  EXPECT_EQ(caption(), "开始休息");
  EXPECT_EQ(platform::get_text(run_button, Prop::picture), Bytes(resources::PICTURE_READY_TO_REST));
  EXPECT_EQ(number(period_progress, Prop::maximum), 0);
  EXPECT_EQ(number(period_progress, Prop::position), 0);
  ASSERT_EQ(sim().mp3_plays().size(), 1u);
  EXPECT_EQ(sim().mp3_plays()[0].path, program_file("工作结束提示铃音.mp3"));
  EXPECT_EQ(sim().mp3_plays()[0].count, 1);
  // The built-in ringtone is written into the program directory and played from there.
  EXPECT_EQ(platform::read_whole_file(program_file("工作结束提示铃音.mp3")),
            Bytes(resources::RINGTONE_WORK_END_DEFAULT));
  EXPECT_TRUE(flag(main_window, Prop::visible));
  EXPECT_EQ(sim().focus_count(), focus_before + 1);
  EXPECT_FALSE(flag(special_action_button, Prop::element_shown));
  ASSERT_TRUE(wait_for_typing());
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), work_over_text() + " ");

  // The rest: monitor off, then its end with the built-in ringtone five times and monitor on.
  const size_t monitor_before = sim().monitor_commands().size();
  sim().click(run_button);
  EXPECT_EQ(cycle_state, STATE_RESTING);
  EXPECT_EQ(caption(), "当前处于休息状态");
  EXPECT_EQ(platform::get_text(run_button, Prop::picture), Bytes(resources::PICTURE_RESTING));
  ASSERT_EQ(sim().monitor_commands().size(), monitor_before + 1);
  EXPECT_TRUE(sim().monitor_commands().back().off);
  EXPECT_TRUE(sim().timer_running(TIMER_REST));
  EXPECT_TRUE(flag(main_window, Prop::visible)) << "only work shrinks to the tray";
  EXPECT_EQ(text_utf8(special_action_button, Prop::caption), "马上关闭屏幕 >>");
  advance(kSecond);
  EXPECT_EQ(caption(), "当前处于休息状态\r\n已休息 1 秒");
  EXPECT_EQ(number(period_progress, Prop::maximum), 17 * 60);
  ASSERT_TRUE(wait_for_typing());
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), rest_started_text() + " ");
  // 17 × 60 = 1020 s; the rest ends at that tick, not a millisecond earlier.
  advance_to_period_time(17 * kMinute - 1);
  EXPECT_EQ(cycle_state, STATE_RESTING);
  advance(1);
  EXPECT_EQ(cycle_state, STATE_READY_TO_WORK);
  EXPECT_FALSE(sim().timer_running(TIMER_REST));
  EXPECT_EQ(caption(), "开始工作");
  ASSERT_EQ(sim().mp3_plays().size(), 2u);
  EXPECT_EQ(sim().mp3_plays()[1].path, program_file("休息结束提示铃音.mp3"));
  // The rest-end ringtone plays five times, while the work-end ringtone plays once.
  EXPECT_EQ(sim().mp3_plays()[1].count, 5);
  EXPECT_EQ(platform::read_whole_file(program_file("休息结束提示铃音.mp3")),
            Bytes(resources::RINGTONE_REST_END_DEFAULT));
  EXPECT_FALSE(sim().monitor_commands().back().off);
  ASSERT_TRUE(wait_for_typing());
  // Back at the ready state, the ready text shows the default minutes.
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), ready_text("52", "17") + " ");
}

// A second click during a period asks, with the extended box, whether to end the period early. A
// yes ends it at once, just as a natural end would.
TEST_F(Cycle, EarlyEndAnsweredYesEndsThePeriodWithItsRingtone) {
  start_ready();
  sim().click(run_button);
  advance(5 * kSecond);
  answer_box(1);
  const size_t sounds_before = sim().sounds_played().size();
  sim().click(run_button);
  ASSERT_EQ(sim().message_boxes_ex().size(), 1u);
  const MessageBoxExCall box = sim().message_boxes_ex()[0];
  EXPECT_EQ(platform::utf8(box.text), "确定要提前结束工作状态吗？\r\n这将进入休息前准备状态！");
  EXPECT_EQ(platform::utf8(box.title), "信息 :");
  EXPECT_EQ(box.picture, Bytes(resources::PICTURE_MESSAGE_BOX));
  EXPECT_EQ(box.icon, Bytes(resources::WINDOW_ICON));
  EXPECT_EQ(box.swatch, Bytes(resources::SWATCH_LIGHT_BLUE));
  EXPECT_EQ(platform::utf8(box.first_button), "是的");
  EXPECT_EQ(platform::utf8(box.second_button), "不要");
  ASSERT_GT(sim().sounds_played().size(), sounds_before);
  // The confirmation sound is the first sound played after the click.
  EXPECT_EQ(sim().sounds_played()[sounds_before].data, Bytes(resources::SOUND_CONFIRM));
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
  ASSERT_EQ(sim().mp3_plays().size(), 1u);
  EXPECT_EQ(sim().mp3_plays()[0].path, program_file("工作结束提示铃音.mp3"));
  EXPECT_EQ(sim().mp3_plays()[0].count, 1);
  EXPECT_FALSE(flag(special_action_button, Prop::element_shown));

  // The work timer dies at its next tick and changes nothing.
  EXPECT_TRUE(sim().timer_running(TIMER_WORK));
  advance(kSecond);
  EXPECT_FALSE(sim().timer_running(TIMER_WORK));
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
  EXPECT_EQ(caption(), "开始休息");

  // The same for a rest: the rest-end ringtone and the monitor-on command.
  sim().click(run_button);
  advance(3 * kSecond);
  sim().click(run_button);
  EXPECT_EQ(platform::utf8(sim().message_boxes_ex().back().text),
            "确定要提前结束休息状态吗？\r\n这将进入工作前准备状态！");
  EXPECT_EQ(cycle_state, STATE_READY_TO_WORK);
  ASSERT_EQ(sim().mp3_plays().size(), 2u);
  EXPECT_EQ(sim().mp3_plays()[1].count, 5);
  EXPECT_FALSE(sim().monitor_commands().back().off);
  advance(kSecond);
  EXPECT_FALSE(sim().timer_running(TIMER_REST));
  EXPECT_EQ(caption(), "开始工作");
}

TEST_F(Cycle, EarlyEndAnsweredNoLeavesThePeriodRunning) {
  // With the colour setting at 2, the box takes the matching swatch.
  start_ready("界面色系=2\r\n");
  sim().click(run_button);
  advance(5 * kSecond);
  answer_box(2);
  sim().click(run_button);
  EXPECT_EQ(sim().message_boxes_ex()[0].swatch, Bytes(resources::SWATCH_BRIGHT_PURPLE));
  EXPECT_EQ(cycle_state, STATE_WORKING);
  EXPECT_TRUE(flag(special_action_button, Prop::element_shown));
  advance(kSecond);
  // The period goes on: 5 s before the box plus 1 s gives 6 s.
  EXPECT_EQ(caption(), "当前处于工作状态\r\n已工作 6 秒");
  EXPECT_EQ(number(period_progress, Prop::position), 6);
  EXPECT_TRUE(sim().mp3_plays().empty());
}

// 0.1 minute is 6 s. The box opens at 2 s, and the callback moves the clock 10 s while the box is
// open, so the period ends naturally before the answer. The later yes must not end it a second
// time, so only one ringtone plays.
TEST_F(Cycle, PeriodEndingWhileTheBoxIsOpenMakesALaterYesDoNothing) {
  start_ready();
  sim().edit(work_minutes_edit, "0.1");  // six seconds
  sim().click(run_button);
  advance(2 * kSecond);
  sim().on_message_box_ex = [this](const MessageBoxExCall&) {
    advance(10 * kSecond);  // the user waits; the period ends meanwhile
    EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
    return 1;
  };
  sim().click(run_button);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
  ASSERT_EQ(sim().mp3_plays().size(), 1u) << "only the natural end's ringtone";
  EXPECT_EQ(caption(), "开始休息");
}

TEST_F(Cycle, AnyMinutesTextWithoutAPositiveNumberEndsThePeriodAtItsFirstTick) {
  start_ready();
  // With a rest of 0 minutes, each rest also ends at its first tick, so every case starts from the
  // ready state.
  sim().edit(rest_minutes_edit, "0");
  const struct {
    const char* minutes;
    int32_t maximum;
  } cases[] = {{"abc", 0}, {"", 0}, {"0", 0}, {"-3", -180}};
  // For each minutes text, the work ends at the first tick at 1 s, not before it.
  for (const auto& c : cases) {
    sim().edit(work_minutes_edit, c.minutes);
    sim().click(run_button);
    advance(kSecond - 1);
    EXPECT_EQ(cycle_state, STATE_WORKING) << c.minutes;
    advance(1);
    EXPECT_EQ(cycle_state, STATE_READY_TO_REST) << c.minutes;
    // The rest of 0 minutes brings the next round.
    sim().click(run_button);
    advance(kSecond);
    ASSERT_EQ(cycle_state, STATE_READY_TO_WORK) << c.minutes;
  }
}

// A 2-minute period, checked at every second from 1 to 119. Second 5 shows "5 秒", second 60 shows
// "1 分钟", and second 65 shows "1 分钟 5 秒". The tick at 120 s ends the period.
TEST_F(Cycle, TheRunningCaptionShowsEverySecondOnceUntilThePeriodEnds) {
  start_ready();
  sim().edit(work_minutes_edit, "2");
  sim().click(run_button);
  for (int second = 1; second < 120; ++second) {
    advance(kSecond);
    const std::string minutes = second >= 60 ? "1 分钟" : "";
    const std::string seconds = second % 60 == 0 ? "" : std::to_string(second % 60) + " 秒";
    const std::string between = minutes.empty() || seconds.empty() ? "" : " ";
    ASSERT_EQ(caption(), "当前处于工作状态\r\n已工作 " + minutes + between + seconds) << second;
  }
  advance(kSecond);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
}

TEST_F(Cycle, FractionalMinutesGiveFractionalPeriods) {
  start_ready();
  const struct {
    const char* minutes;
    int64_t seconds;
  } cases[] = {{"0.5", 30}, {"0.1", 6}, {"１", 60}};
  sim().edit(rest_minutes_edit, "0");
  for (const auto& c : cases) {
    sim().edit(work_minutes_edit, gbk(c.minutes));
    sim().click(run_button);
    // One millisecond before the end, the position is one second short. For example, 0.5 minute
    // gives 29 at 29.999 s.
    advance(c.seconds * kSecond - 1);
    EXPECT_EQ(cycle_state, STATE_WORKING) << c.minutes;
    EXPECT_EQ(number(period_progress, Prop::position), c.seconds - 1) << c.minutes;
    advance(1);
    EXPECT_EQ(cycle_state, STATE_READY_TO_REST) << c.minutes;
    sim().click(run_button);
    advance(kSecond);
    ASSERT_EQ(cycle_state, STATE_READY_TO_WORK);
  }
}

// The minutes edit is read again at each tick. At 10 s the length becomes 2 minutes, but the
// progress range changes only at the tick at 11 s, to 120. Lowering the length to one minute at 62
// s ends the period only at the following tick.
TEST_F(Cycle, MinutesEditedDuringAPeriodMoveItsEndAtTheNextTick) {
  start_ready();
  sim().click(run_button);
  advance(10 * kSecond);
  sim().edit(work_minutes_edit, "2");
  EXPECT_EQ(number(period_progress, Prop::maximum), 52 * 60) << "nothing moves before the tick";
  advance(kSecond);
  EXPECT_EQ(number(period_progress, Prop::maximum), 120);
  advance(51 * kSecond);
  EXPECT_EQ(cycle_state, STATE_WORKING);
  sim().edit(work_minutes_edit, "1");
  EXPECT_EQ(cycle_state, STATE_WORKING);
  advance(kSecond);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST) << "62 s is past the new length of one minute";
}

// 1e30 minutes gives a length beyond the int32 range, so the maximum is capped at the largest
// int32 while seconds are still counted normally. A huge negative value ends the period at the
// next tick.
TEST_F(Cycle, HugeMinutesSaturateTheProgressInsteadOfWrapping) {
  start_ready();
  sim().edit(work_minutes_edit, "1e30");
  sim().click(run_button);
  advance(3 * kSecond);
  EXPECT_EQ(cycle_state, STATE_WORKING);
  EXPECT_EQ(number(period_progress, Prop::maximum), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(number(period_progress, Prop::position), 3);
  EXPECT_EQ(caption(), "当前处于工作状态\r\n已工作 3 秒");
  sim().edit(work_minutes_edit, "-1e30");
  advance(kSecond);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
}

// The uptime wraps at 2^32 ms (and its signed reading at 2^31 ms); a period across it runs its
// length.
class CycleAcrossTheWrap : public Cycle, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CycleAcrossTheWrap, PeriodRunsItsLength) {
  // The start uptime is 40 s before the wrap point; for 0 it wraps round to 2^32 − 40 000 ms. With
  // a one-minute period, the wrap falls inside the period.
  start_ready("工作时间=1\r\n", GetParam() - 40 * kSecond);
  const uint32_t wrap = GetParam();
  const uint32_t now = sim().uptime_milliseconds();
  // Unsigned subtraction measures the distance modulo 2^32. The time spent reaching the ready
  // state keeps it under 40 000.
  ASSERT_LT(static_cast<uint32_t>(wrap - now), 40'000u) << "the wrap is still to come";
  sim().click(run_button);
  advance(59 * kSecond);
  ASSERT_LT(static_cast<uint32_t>(sim().uptime_milliseconds() - wrap), 59'000u)
      << "the wrap has passed";
  EXPECT_EQ(cycle_state, STATE_WORKING);
  EXPECT_EQ(caption(), "当前处于工作状态\r\n已工作 59 秒");
  EXPECT_EQ(number(period_progress, Prop::position), 59);
  EXPECT_EQ(number(period_progress, Prop::maximum), 60);
  advance(kSecond);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
}

// 0 stands for the unsigned wrap at 2^32 ms; 0x80000000 stands for the point where the signed
// reading changes sign.
INSTANTIATE_TEST_SUITE_P(Wraps, CycleAcrossTheWrap, ::testing::Values(0u, 0x80000000u));

// A chosen ringtone is one whose path is set as the ringtone button's tag. With 0-minute periods,
// each period ends at its first tick.
TEST_F(Cycle, ChosenRingtonesPlayOnceAndMissingOnesFallBackToTheBuiltIn) {
  const std::string chosen = directory() + "/mine.mp3";
  ASSERT_TRUE(platform::write_whole_file(chosen, "ID3 mine"));
  start_ready("工作时间=0\r\n休息时间=0\r\n");
  platform::set_component_property(work_ringtone_button, Prop::tag, chosen);
  platform::set_component_property(rest_ringtone_button, Prop::tag, chosen);

  sim().click(run_button);
  advance(kSecond);
  sim().click(run_button);
  advance(kSecond);
  ASSERT_EQ(cycle_state, STATE_READY_TO_WORK);
  ASSERT_EQ(sim().mp3_plays().size(), 2u);
  for (const auto& play : sim().mp3_plays()) {
    EXPECT_EQ(play.path, chosen);
    EXPECT_EQ(play.count, 1);
  }
  // While the chosen file exists, neither built-in file is written.
  EXPECT_FALSE(platform::file_exists(program_file("工作结束提示铃音.mp3")));
  EXPECT_FALSE(platform::file_exists(program_file("休息结束提示铃音.mp3")));

  // The chosen file is gone: the built-in one is written anew and played.
  ASSERT_TRUE(platform::delete_file(chosen));
  // A stale file under the built-in name must be overwritten with the built-in ringtone before it
  // plays.
  ASSERT_TRUE(platform::write_whole_file(program_file("工作结束提示铃音.mp3"), "stale"));
  sim().click(run_button);
  advance(kSecond);
  ASSERT_EQ(sim().mp3_plays().size(), 3u);
  EXPECT_EQ(sim().mp3_plays()[2].path, program_file("工作结束提示铃音.mp3"));
  EXPECT_EQ(sim().mp3_plays()[2].count, 1);
  EXPECT_EQ(platform::read_whole_file(program_file("工作结束提示铃音.mp3")),
            Bytes(resources::RINGTONE_WORK_END_DEFAULT));
  EXPECT_EQ(platform::get_text(work_ringtone_button, Prop::tag), chosen) << "the tag stays";
}

TEST_F(Cycle, ASymbolicLinkAtABuiltInRingtoneIsNotFollowed) {
  // Someone has put links where the program writes its built-in ringtones: the files they point
  // to stay as they are.
  const std::string target = directory() + "/precious.txt";
  ASSERT_TRUE(platform::write_whole_file(target, "keep me"));
  for (const char* name : {"工作结束提示铃音.mp3", "休息结束提示铃音.mp3"}) {
    // Each link is made at the native form of the path the program writes to.
    ASSERT_EQ(symlink(target.c_str(), platform::native_path(program_file(name)).c_str()), 0);
  }
  start_ready("工作时间=0\r\n休息时间=0\r\n");
  sim().click(run_button);
  advance(kSecond);
  ASSERT_EQ(cycle_state, STATE_READY_TO_REST);
  sim().click(run_button);
  advance(kSecond);
  ASSERT_EQ(cycle_state, STATE_READY_TO_WORK);
  // Both ringtones still play; only the target's contents are checked to stay the same.
  EXPECT_EQ(sim().mp3_plays().size(), 2u);
  EXPECT_EQ(platform::read_whole_file(target), "keep me");
}

// With both end prompts unchecked, a hidden window is still shown and focused at the work end. The
// monitor-on command is still sent at the rest end.
TEST_F(Cycle, UncheckedPromptsPlayNoRingtoneButTheWindowStillComesBack) {
  start_ready("工作时间=0\r\n休息时间=0\r\n工作结束提示=假\r\n休息结束提示=假\r\n");
  sim().click(run_button);
  hide_main_window();
  const int32_t focus_before = sim().focus_count();
  advance(kSecond);
  EXPECT_EQ(cycle_state, STATE_READY_TO_REST);
  EXPECT_TRUE(flag(main_window, Prop::visible));
  EXPECT_EQ(sim().focus_count(), focus_before + 1);
  sim().click(run_button);
  const size_t monitor_before = sim().monitor_commands().size();
  advance(kSecond);
  EXPECT_EQ(cycle_state, STATE_READY_TO_WORK);
  EXPECT_TRUE(sim().mp3_plays().empty());
  ASSERT_EQ(sim().monitor_commands().size(), monitor_before + 1);
  EXPECT_FALSE(sim().monitor_commands().back().off);
}

TEST_F(Cycle, SpecialActionHidesTheWindowDuringWorkAndSwitchesTheMonitorOffDuringRest) {
  start_ready("休息时间=1\r\n工作时间=1\r\n");
  sim().click(run_button);
  ASSERT_TRUE(flag(special_action_button, Prop::element_shown));
  // During work, the special action only hides the window.
  sim().click(special_action_button);
  EXPECT_FALSE(flag(main_window, Prop::visible));
  EXPECT_EQ(cycle_state, STATE_WORKING);

  // The settings panel hides the button during a period and shows it again when it closes.
  sim().click(panel_toggle);
  EXPECT_FALSE(flag(special_action_button, Prop::element_shown));
  sim().click(panel_toggle);
  EXPECT_TRUE(flag(special_action_button, Prop::element_shown));

  advance(kMinute);
  ASSERT_EQ(cycle_state, STATE_READY_TO_REST);
  sim().click(run_button);
  const size_t monitor_before = sim().monitor_commands().size();
  // During rest, the special action switches the monitor off and leaves the window visible.
  sim().click(special_action_button);
  ASSERT_EQ(sim().monitor_commands().size(), monitor_before + 1);
  EXPECT_TRUE(sim().monitor_commands().back().off);
  EXPECT_TRUE(flag(main_window, Prop::visible));
}

TEST_F(Cycle, RightClickStopsAllSoundAndChangesNothingElse) {
  start_ready();
  sim().click(run_button);
  advance(2 * kSecond);
  const std::string caption_before = caption();
  const int32_t stops_before = sim().stop_all_count();
  // Right-clicking stops all sound and asks nothing: no box, no change of state or caption.
  sim().right_click(run_button);
  EXPECT_EQ(sim().stop_all_count(), stops_before + 1);
  EXPECT_EQ(cycle_state, STATE_WORKING);
  EXPECT_EQ(caption(), caption_before);
  EXPECT_TRUE(sim().message_boxes_ex().empty());
}

TEST_F(Cycle, ReadyTextShowsTheMinutesAsNumbers) {
  start_ready();
  const struct {
    const char* work;
    const char* rest;
    const char* work_shown;
    const char* rest_shown;
  } cases[] = {{"52.123456", "45.5", "52.1235", "45.5"}, {"", "abc", "0", "0"}};
  for (const auto& c : cases) {
    sim().edit(work_minutes_edit, c.work);
    sim().edit(rest_minutes_edit, c.rest);
    // The ready text is typed by a thread started on the simulated runtime, and the test waits for
    // that typing run to finish.
    sim().start_thread(show_ready_text);
    ASSERT_TRUE(wait_for_typing());
    EXPECT_EQ(platform::get_text(prompt_box, Prop::content),
              ready_text(c.work_shown, c.rest_shown) + " ");
  }
}

}  // namespace
}  // namespace assistant::testing
