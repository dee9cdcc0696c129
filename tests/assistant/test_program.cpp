// Start-up, the main window's growth, the introduction, the colour schemes, the panel layout, the
// tray icon and the two ways out, on the simulated runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "assistant/cycle.h"
#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/program.h"
#include "assistant/prompt_texts.h"
#include "assistant/services.h"
#include "assistant/typewriter.h"
#include "assistant_fixture.h"
#include "resources/media.h"

namespace assistant::testing {
namespace {

using platform::Bytes;
using platform::gbk;
using platform::Prop;

// Settings-file text that turns on the key the don't-show-intro check writes (see the
// settings-panel tests), so a test that writes it before start() skips the introduction and the
// growth begins at once.
constexpr const char* kSkipIntro = "[基本设置]\r\n软件主旨不再提示=真\r\n";

// Where the sim centres a 729 x 117 window on its 1920 x 1080 screen.
constexpr int32_t kCentredLeft = (1920 - 729) / 2;
// Integer division drops the odd half pixel: (1920 - 729) / 2 = 595 and (1080 - 117) / 2 = 481.
constexpr int32_t kCentredTop = (1080 - 117) / 2;

// Counts the plays whose data matches the given sound's bytes exactly, so other sounds played on
// the way do not count.
int32_t count_sounds(const platform::sim::SimRuntime& sim, std::string_view wav) {
  int32_t n = 0;
  for (const auto& play : sim.sounds_played()) n += play.data == wav ? 1 : 0;
  return n;
}

// Adds nothing of its own; start(), advance(), the component addresses and the helpers all come
// from AssistantFixture.
class Program : public AssistantFixture {};

TEST_F(Program, FirstStartTypesTheIntroductionThenOffersItsControls) {
  start();
  // The window opens centred, only its top part showing.
  EXPECT_EQ(number(main_window, Prop::height), 117);
  EXPECT_EQ(number(main_window, Prop::left), kCentredLeft);
  EXPECT_EQ(number(main_window, Prop::top), kCentredTop);
  // With no settings file the combo starts on item 1, and the light-blue skin and prompt colour
  // below follow from that.
  EXPECT_EQ(number(colour_scheme_combo, Prop::current_item), 1);
  EXPECT_EQ(platform::get_component_property(colour_scheme_combo, Prop::items),
            platform::Value(platform::TextList{gbk("淡蓝色系"), gbk("艳紫色系")}));
  EXPECT_EQ(platform::get_text(skin_frame, Prop::skin_picture), Bytes(resources::SKIN_LIGHT_BLUE));
  EXPECT_EQ(number(prompt_box, Prop::text_colour), PROMPT_COLOUR_LIGHT_BLUE);
  EXPECT_EQ(platform::get_text(run_button, Prop::picture), Bytes(resources::PICTURE_READY_TO_WORK));
  EXPECT_EQ(number(run_button, Prop::height), RUN_BUTTON_HEIGHT_PANEL_CLOSED);
  EXPECT_EQ(number(period_progress, Prop::top), PROGRESS_TOP_PANEL_CLOSED);
  // While the introduction is shown the window stays at its small height; growth waits for the
  // enter button.
  EXPECT_FALSE(sim().timer_running(TIMER_GROW));

  // The tray icon carries the skin frame's icon and the program's name.
  const platform::sim::TrayIcon tray = sim().tray_icon();
  EXPECT_TRUE(tray.shown);
  EXPECT_EQ(tray.window, MAIN_WINDOW_NUMBER);
  EXPECT_EQ(tray.icon, Bytes(resources::WINDOW_ICON));
  // The tip is held in the platform's text encoding, so it is converted to UTF-8 before the
  // comparison.
  EXPECT_EQ(platform::utf8(tray.tip), "澄枫·劳逸钟");

  // The introduction is typed; its two controls come 500 ms after the closing space.
  ASSERT_TRUE(wait_for_typing());
  // Typing ends with one extra space after the text, and the controls' 500 ms delay is counted
  // from that space.
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), intro_text() + " ");
  // 490 ms and then 20 more straddle the 500 ms mark: at 490 the controls are still hidden, and at
  // 510 both are shown.
  advance(490);
  EXPECT_FALSE(flag(dont_show_intro_check, Prop::element_shown));
  EXPECT_FALSE(flag(enter_button, Prop::element_shown));
  advance(20);
  EXPECT_TRUE(flag(dont_show_intro_check, Prop::element_shown));
  EXPECT_TRUE(flag(enter_button, Prop::element_shown));
  // The welcome sound belongs to the enter button, so just typing the introduction has not played
  // it.
  EXPECT_EQ(count_sounds(sim(), resources::SOUND_WELCOME), 0);
  EXPECT_TRUE(sim().monitor_commands().empty());

  // The enter button starts the growth and hides the controls with the welcome sound.
  sim().click(enter_button);
  EXPECT_TRUE(sim().timer_running(TIMER_GROW));
  EXPECT_FALSE(flag(dont_show_intro_check, Prop::element_shown));
  EXPECT_FALSE(flag(enter_button, Prop::element_shown));
  EXPECT_EQ(count_sounds(sim(), resources::SOUND_WELCOME), 1);

  // 39 steps of 10 px and 5 px; the 40th tick ends the growth and enters the ready state.
  advance(390);
  // 117 + 39 × 10 = 507; the top moves 39 × 5 = 195 up, half of each step, which keeps the window
  // centred while it grows.
  EXPECT_EQ(number(main_window, Prop::height), 507);
  EXPECT_EQ(number(main_window, Prop::top), kCentredTop - 195);
  EXPECT_TRUE(sim().timer_running(TIMER_GROW));
  EXPECT_TRUE(sim().monitor_commands().empty());
  // The 40th tick, at 400 ms, changes no size; it only stops the timer and enters the ready state.
  advance(10);
  EXPECT_FALSE(sim().timer_running(TIMER_GROW));
  EXPECT_EQ(number(main_window, Prop::height), 507);
  // Entering the ready state issues exactly one monitor command, and it is not an off command.
  ASSERT_EQ(sim().monitor_commands().size(), 1u);
  EXPECT_FALSE(sim().monitor_commands()[0].off);
  EXPECT_EQ(cycle_state, STATE_READY_TO_WORK);
  EXPECT_TRUE(sim().mp3_plays().empty()) << "no ringtone when the growth ends";
  ASSERT_TRUE(wait_for_typing());
  // The ready text carries the default 52 work and 17 rest minutes, the same values the edit boxes
  // show on first start.
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), ready_text("52", "17") + " ");
}

TEST_F(Program, StoredDontShowIntroStartsTheGrowthAtOnce) {
  write_settings_file(kSkipIntro);
  start();
  EXPECT_TRUE(sim().timer_running(TIMER_GROW));
  EXPECT_EQ(count_sounds(sim(), resources::SOUND_WELCOME), 1);
  EXPECT_FALSE(flag(enter_button, Prop::element_shown));
  // With the introduction skipped, the growth has already begun at start(), so finishing it lands
  // on the same 195 px upward shift as the full path.
  ASSERT_TRUE(finish_growth());
  EXPECT_EQ(number(main_window, Prop::top), kCentredTop - 195);
  ASSERT_TRUE(wait_for_typing());
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), ready_text("52", "17") + " ")
      << "the introduction was never typed";
  // Two seconds is far past the 500 ms delay, so the controls would have shown by now if the
  // introduction had run.
  advance(2000);
  EXPECT_FALSE(flag(enter_button, Prop::element_shown));
}

TEST_F(Program, IntroductionStoppedBeforeItsEndNeverShowsItsControls) {
  start();
  // One second in, the introduction is still being typed.
  advance(1000);
  ASSERT_EQ(typing_active.load(), 1);
  // A newer text takes the box over from the introduction.
  std::atomic<int32_t> done{0};
  // A second thread types its own text, as another prompt would, while the introduction is still
  // running.
  sim().start_thread([&done] {
    type_text("x");
    done.store(1);
  });
  // The sim clock is driven forward until that thread finishes, for at most 5000 ms.
  ASSERT_TRUE(advance_until([&] { return done.load() == 1; }, 5000));
  // The box holds only the new text and its closing space, so the introduction's partial text was
  // replaced, not added to.
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content), "x ");
  // Twenty seconds is long enough for the introduction to have ended had it kept going, so its
  // controls would have appeared by now if it had.
  advance(20'000);
  EXPECT_FALSE(flag(dont_show_intro_check, Prop::element_shown));
  EXPECT_FALSE(flag(enter_button, Prop::element_shown));
}

TEST_F(Program, ClosingDuringTheIntroductionStopsItAndShowsNoControls) {
  start();
  advance(1000);
  const platform::Text typed_so_far = platform::get_text(prompt_box, Prop::content);
  // What the close request does first, with the window still there to look at.
  window_closing.store(1);
  advance(20'000);
  EXPECT_EQ(typing_active.load(), 0);
  // Only the length is compared: nothing more is typed after the flag is set, whatever the text
  // was at that moment.
  EXPECT_EQ(platform::get_text(prompt_box, Prop::content).size(), typed_so_far.size());
  EXPECT_FALSE(flag(enter_button, Prop::element_shown));
  EXPECT_FALSE(flag(dont_show_intro_check, Prop::element_shown));
}

TEST_F(Program, CloseRequestSetsWindowClosingAndEndsTheProgram) {
  write_settings_file(kSkipIntro);
  start();
  ASSERT_TRUE(reach_ready());
  // A close request from the window itself sets window_closing, unlike the tray's exit box below.
  sim().request_close(MAIN_WINDOW_NUMBER);
  EXPECT_EQ(window_closing.load(), 1);
  EXPECT_TRUE(sim().message_loop_would_end());
  stop();
  // stop() runs the exit path, and the global settings store must be gone afterwards.
  EXPECT_EQ(settings, nullptr) << "the store is destroyed at exit";
}

TEST_F(Program, ColourSchemeIsStoredAndAppliedAtOnce) {
  write_settings_file(kSkipIntro);
  start();
  sim().choose_item(colour_scheme_combo, SCHEME_BRIGHT_PURPLE);
  // The scheme is stored as its item number; the whole file is printed when the check fails.
  EXPECT_EQ(stored_value("界面色系"), "2") << settings_file_utf8();
  EXPECT_EQ(platform::get_text(skin_frame, Prop::skin_picture),
            Bytes(resources::SKIN_BRIGHT_PURPLE));
  EXPECT_EQ(number(prompt_box, Prop::text_colour), PROMPT_COLOUR_BRIGHT_PURPLE);
  // The swatch follows the scheme as well, not only the skin and the prompt colour.
  EXPECT_EQ(current_scheme_swatch(), Bytes(resources::SWATCH_BRIGHT_PURPLE));

  // Going back to item 1 rewrites the same key with 1 and restores the light-blue look.
  sim().choose_item(colour_scheme_combo, SCHEME_LIGHT_BLUE);
  EXPECT_EQ(stored_value("界面色系"), "1");
  EXPECT_EQ(platform::get_text(skin_frame, Prop::skin_picture), Bytes(resources::SKIN_LIGHT_BLUE));
  EXPECT_EQ(number(prompt_box, Prop::text_colour), PROMPT_COLOUR_LIGHT_BLUE);
}

TEST_F(Program, StoredColourSchemeIsRestored) {
  write_settings_file("[基本设置]\r\n界面色系=2\r\n软件主旨不再提示=真\r\n");
  start();
  // A stored 2 is read back before the window shows, with no user action.
  EXPECT_EQ(number(colour_scheme_combo, Prop::current_item), SCHEME_BRIGHT_PURPLE);
  EXPECT_EQ(platform::get_text(skin_frame, Prop::skin_picture),
            Bytes(resources::SKIN_BRIGHT_PURPLE));
  EXPECT_EQ(number(prompt_box, Prop::text_colour), PROMPT_COLOUR_BRIGHT_PURPLE);
}

TEST_F(Program, PanelToggleFollowsTheLayoutTable) {
  write_settings_file(kSkipIntro);
  start();
  ASSERT_TRUE(reach_ready());
  const platform::ComponentAddress share_buttons[] = {home_page_button, qq_share_button,
                                                      weibo_share_button, qzone_share_button,
                                                      douban_share_button};
  // The first click opens the panel and the second closes it; the same checks run for both states.
  for (const bool open : {true, false}) {
    sim().click(panel_toggle);
    EXPECT_EQ(flag(panel_toggle, Prop::checked), open);
    EXPECT_EQ(flag(settings_panel, Prop::element_shown), open);
    EXPECT_EQ(number(run_button, Prop::height),
              open ? RUN_BUTTON_HEIGHT_PANEL_OPEN : RUN_BUTTON_HEIGHT_PANEL_CLOSED);
    EXPECT_EQ(number(period_progress, Prop::top),
              open ? PROGRESS_TOP_PANEL_OPEN : PROGRESS_TOP_PANEL_CLOSED);
    for (const auto button : share_buttons) {
      // The share buttons show only while the panel is closed; a failure prints which component it
      // was.
      EXPECT_EQ(flag(button, Prop::element_shown), !open) << button.component;
    }
    // The special action button stays hidden in the ready state whether or not the panel is open.
    EXPECT_FALSE(flag(special_action_button, Prop::element_shown)) << "hidden while ready";
  }
}

TEST_F(Program, TrayLeftClickHidesAndShows) {
  write_settings_file(kSkipIntro);
  start();
  ASSERT_TRUE(reach_ready());
  // The focus count is taken here, so only a focus caused by the tray clicks below is counted.
  const int32_t focus_before = sim().focus_count();
  // A click code of 1 is the left click this test is named for; the first one hides the window.
  sim().tray_click(MAIN_WINDOW_NUMBER, 1);
  EXPECT_FALSE(flag(main_window, Prop::visible));
  EXPECT_TRUE(sim().tray_icon().shown) << "the icon stays while the window is hidden";
  sim().tray_click(MAIN_WINDOW_NUMBER, 1);
  EXPECT_TRUE(flag(main_window, Prop::visible));
  // Showing the window focuses it once; hiding it does not.
  EXPECT_EQ(sim().focus_count(), focus_before + 1);
  // Bringing the window forward makes it topmost for a moment and then clears that again.
  EXPECT_FALSE(flag(main_window, Prop::always_on_top)) << "the topmost pass is undone";

  // A minimised window is hidden by the first click and comes back restored and centred.
  sim().minimise(MAIN_WINDOW_NUMBER);
  sim().tray_click(MAIN_WINDOW_NUMBER, 1);
  EXPECT_FALSE(flag(main_window, Prop::visible));
  sim().tray_click(MAIN_WINDOW_NUMBER, 1);
  EXPECT_TRUE(flag(main_window, Prop::visible));
  // Placement 0 after showing, with the window restored from its minimised state.
  EXPECT_EQ(number(main_window, Prop::placement), 0);
  // Centred for the full height: (1080 - 507) / 2 = 286.
  EXPECT_EQ(number(main_window, Prop::top), (1080 - 507) / 2);
  EXPECT_EQ(number(main_window, Prop::left), kCentredLeft);

  // A double click does nothing.
  sim().tray_click(MAIN_WINDOW_NUMBER, 2);
  EXPECT_TRUE(flag(main_window, Prop::visible));
}

TEST_F(Program, WindowKeptOnTopStaysOnTopWhenBroughtToFront) {
  write_settings_file(kSkipIntro);
  start();
  // The window is made topmost before it is brought forward.
  platform::set_component_property(main_window, Prop::always_on_top, true);
  bring_window_to_front(main_window);
  // Because the window was already topmost, the bring-forward pass leaves the flag set instead of
  // clearing it.
  EXPECT_TRUE(flag(main_window, Prop::always_on_top));
}

TEST_F(Program, TrayExitBoxAnsweredNoChangesNothing) {
  write_settings_file("[基本设置]\r\n界面色系=2\r\n软件主旨不再提示=真\r\n");
  start();
  ASSERT_TRUE(reach_ready());
  // The box is answered with 2, the second button, which leaves the program running.
  sim().on_message_box_ex = [](const platform::sim::MessageBoxExCall&) { return 2; };
  // Click code 3 opens the exit box.
  sim().tray_click(MAIN_WINDOW_NUMBER, 3);
  ASSERT_EQ(sim().message_boxes_ex().size(), 1u);
  const auto box = sim().message_boxes_ex()[0];
  EXPECT_EQ(platform::utf8(box.text), "确定退出 澄枫·劳逸钟？");
  EXPECT_EQ(platform::utf8(box.title), "信息 :");
  EXPECT_EQ(box.picture, Bytes(resources::PICTURE_MESSAGE_BOX));
  EXPECT_EQ(box.icon, Bytes(resources::WINDOW_ICON));
  // The box's swatch follows the stored scheme 2.
  EXPECT_EQ(box.swatch, Bytes(resources::SWATCH_BRIGHT_PURPLE));
  EXPECT_EQ(platform::utf8(box.first_button), "是的");
  EXPECT_EQ(platform::utf8(box.second_button), "不要");
  EXPECT_FALSE(sim().message_loop_would_end());
  EXPECT_TRUE(flag(main_window, Prop::visible));
  EXPECT_EQ(window_closing.load(), 0);
}

TEST_F(Program, TrayExitBoxAnsweredYesEndsTheProgramWithoutWindowClosing) {
  write_settings_file(kSkipIntro);
  start();
  ASSERT_TRUE(reach_ready());
  // Answered with 1, the first button, which ends the program.
  sim().on_message_box_ex = [](const platform::sim::MessageBoxExCall&) { return 1; };
  sim().tray_click(MAIN_WINDOW_NUMBER, 3);
  // With the default scheme the box carries the light-blue swatch.
  EXPECT_EQ(sim().message_boxes_ex()[0].swatch, Bytes(resources::SWATCH_LIGHT_BLUE));
  EXPECT_TRUE(sim().message_loop_would_end());
  // Leaving through the tray ends the message loop without setting window_closing, unlike a close
  // request.
  EXPECT_EQ(window_closing.load(), 0);
}

TEST_F(Program, WorkerStopsTypingOnceTheWindowIsDestroyedFromTheTray) {
  start();  // the introduction is being typed
  advance(1000);
  ASSERT_EQ(typing_active.load(), 1);
  sim().on_message_box_ex = [](const platform::sim::MessageBoxExCall&) { return 1; };
  sim().tray_click(MAIN_WINDOW_NUMBER, 3);
  ASSERT_TRUE(sim().message_loop_would_end());
  // One typing step plus 10 ms gives the worker one chance to see that the window is gone and
  // stop.
  advance(TYPE_DELAY_MS + 10);
  EXPECT_EQ(typing_active.load(), 0);
}

}  // namespace
}  // namespace assistant::testing
