// The scripted user, event delivery, pumping, closing windows, dialogs and window placement.
#include <string>
#include <vector>

#include "platform/ui_hooks.h"
#include "sim_test_support.h"

namespace sim_test {
namespace {

using platform::value_as_bool;

// The fixture only makes the runtime; each test calls load itself so it can bind the handlers it
// needs.
class EventTest : public SimFixture {};

TEST_F(EventTest, LoadingRunsWindowCreatedWithEveryComponentInPlaceAndShowsTheWindow) {
  bool all_there = false;
  // The window_created handler runs during load after every component exists, so both the grouped
  // INNER and EDIT are already there.
  load({{0, Event::window_created, [&](int32_t) {
           all_there =
               rt->model().component_exists(at(INNER)) && rt->model().component_exists(at(EDIT));
           log.push_back("created");
         }}});
  EXPECT_EQ(log, (std::vector<std::string>{"created"}));
  EXPECT_TRUE(all_there);
  // Loading also makes the window visible and leaves the message loop with a window to wait for.
  EXPECT_TRUE(value_as_bool(get(0, Prop::visible)));
  EXPECT_FALSE(rt->message_loop_would_end());
  // The same number cannot be loaded twice.
  EXPECT_EQ(rt->load_design_window(test_design(), {}), 0);
}

// A click on a choicebox toggles checked before the handler runs, so the designed true reads false
// and then true; the imagebutton's checked is not toggled and stays false.
TEST_F(EventTest, ClickFlipsAChoiceboxFirstButNotAnImagebutton) {
  std::vector<bool> seen;
  load({{CHOICE, Event::clicked,
         [&](int32_t) { seen.push_back(value_as_bool(get(CHOICE, Prop::checked))); }},
        {IMAGE, Event::clicked,
         [&](int32_t) { seen.push_back(value_as_bool(get(IMAGE, Prop::checked))); }}});
  rt->click(at(CHOICE));  // designed checked: the handler sees it unchecked
  rt->click(at(CHOICE));
  rt->click(at(IMAGE));
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST_F(EventTest, EachUserActionRaisesItsEvent) {
  // log_on appends only a nonzero argument, so the tray clicks log as tray:1 and tray:3 while the
  // others log bare names.
  load({log_on(BUTTON, Event::clicked, "clicked"),
        log_on(BUTTON, Event::right_button_down, "right"),
        log_on(BUTTON, Event::mouse_entered, "in"), log_on(BUTTON, Event::mouse_left, "out"),
        log_on(0, Event::tray_clicked, "tray"), log_on(0, Event::close_query, "close?")});
  rt->click(at(BUTTON));
  rt->right_click(at(BUTTON));
  rt->hover_in(at(BUTTON));
  rt->hover_out(at(BUTTON));
  rt->click(at(EDIT));  // no handler bound: nothing happens
  rt->tray_click(WINDOW, 1);
  rt->tray_click(WINDOW, 3);
  // Requesting a close raises close_query; with this handler the window is then destroyed and the
  // loop would end.
  rt->request_close(WINDOW);
  EXPECT_EQ(log, (std::vector<std::string>{"clicked", "right", "in", "out", "tray:1", "tray:3",
                                           "close?"}));
  EXPECT_FALSE(rt->model().window_exists(WINDOW));
  EXPECT_TRUE(rt->message_loop_would_end());
}

TEST_F(EventTest, EditAndTypeKeysSetTheContentBeforeContentChanged) {
  std::vector<Text> seen;
  load({{EDIT, Event::content_changed,
         [&](int32_t) { seen.push_back(get_text(EDIT, Prop::content)); }}});
  rt->edit(at(EDIT), "52");
  // type_keys raises content_changed once per keystroke with the content so far, while edit sets
  // the whole text in a single event.
  rt->type_keys(at(EDIT),
                "1\xd6\xd0"
                "2");  // a double-byte character is one keystroke
  EXPECT_EQ(seen, (std::vector<Text>{"52", "521", "521\xd6\xd0",
                                     "521\xd6\xd0"
                                     "2"}));
}

TEST_F(EventTest, ChooseItemSetsTheCurrentItemBeforeItemChosen) {
  std::vector<int32_t> seen;
  load({{COMBO, Event::item_chosen,
         [&](int32_t) { seen.push_back(get_int(COMBO, Prop::current_item)); }}});
  rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "a");
  rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "b");
  // choose_item sets current_item before item_chosen runs; choosing 3 of two items stores 0 and
  // still raises the event.
  rt->choose_item(at(COMBO), 2);
  rt->choose_item(at(COMBO), 3);  // no such item: none is current
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 0}));
}

// close_design_window inside an event destroys the window once the outermost event has returned;
// it raises no close_query. Destroying unbinds the handlers, kills the window's timers and removes
// the tray icon.
TEST_F(EventTest, ClosingInsideAnEventWaitsForTheOutermostEvent) {
  // The tray handler runs the click nested inside it; the button's close is held until the tray
  // handler returns, so the window still exists when that handler checks and is gone once
  // tray_click returns.
  bool exists_after_close = false;
  load({log_on(0, Event::close_query, "close?"),
        {0, Event::tray_clicked,
         [&](int32_t) {
           rt->click(at(BUTTON));  // a nested event that closes
           exists_after_close = rt->model().window_exists(WINDOW);
           log.push_back("tray handler ends");
         }},
        {BUTTON, Event::clicked, [&](int32_t) { rt->close_design_window(WINDOW); }}});
  rt->show_tray_icon(WINDOW, "icon", "tip");
  rt->set_timer(handle(), "gzzt", 100, [] {});
  rt->tray_click(WINDOW, 3);
  EXPECT_TRUE(exists_after_close);
  // Only the tray handler's entry appears, so the close raised no close_query.
  EXPECT_EQ(log, (std::vector<std::string>{"tray handler ends"}));
  EXPECT_FALSE(rt->model().window_exists(WINDOW));
  EXPECT_FALSE(rt->timer_running("gzzt"));
  EXPECT_FALSE(rt->tray_icon().shown);
  rt->tray_click(WINDOW, 1);  // unbound: nothing runs
  EXPECT_EQ(log.size(), 1u);
}

// A program entry that loads its window and runs the loop: the test acts inside the loop.
TEST_F(EventTest, TheMessageLoopRunsTheTestsScript) {
  rt->run_message_loop();  // nothing set: returns at once
  // on_message_loop runs as the loop's body; the click's close waits for the click to end, and the
  // loop then returns with the window gone and the clock at 100.
  rt->on_message_loop = [&] {
    log.push_back("loop");
    rt->click(at(BUTTON));
    rt->advance(100);
  };
  load({{BUTTON, Event::clicked, [&](int32_t) { rt->close_design_window(WINDOW); }}});
  rt->run_message_loop();
  EXPECT_EQ(log, (std::vector<std::string>{"loop"}));
  EXPECT_TRUE(rt->message_loop_would_end());
  EXPECT_EQ(rt->now(), 100);
}

TEST_F(EventTest, ClosingOutsideAnyEventIsImmediate) {
  load();
  rt->close_design_window(WINDOW);
  EXPECT_FALSE(rt->model().window_exists(WINDOW));
  EXPECT_TRUE(rt->message_loop_would_end());
  rt->close_design_window(WINDOW);  // again: harmless
}

// A worker's close waits for the event the test's thread is handling, if any.
TEST_F(EventTest, AWorkersCloseWaitsForTheEventInProgress) {
  bool exists_when_started = false;
  load({{BUTTON, Event::clicked, [&](int32_t) {
           // start_thread runs the worker straight away, but its close is held while the click is
           // in progress, so the window exists until the click returns.
           rt->start_thread([&] { rt->close_design_window(WINDOW); });
           exists_when_started = rt->model().window_exists(WINDOW);
         }}});
  rt->click(at(BUTTON));
  EXPECT_TRUE(exists_when_started);
  EXPECT_FALSE(rt->model().window_exists(WINDOW));

  ASSERT_EQ(rt->load_design_window(test_design(), {}), WINDOW);
  // This worker closes after its 10 ms pause, when no event is running, so the window is already
  // gone when close returns.
  rt->start_thread([&] {
    rt->pause_thread(10);
    rt->close_design_window(WINDOW);
    log.push_back(rt->model().window_exists(WINDOW) ? "still there" : "gone");
  });
  // Advancing the clock is what lets the paused worker continue.
  rt->advance(10);
  EXPECT_EQ(log, (std::vector<std::string>{"gone"}));
}

TEST_F(EventTest, ATimerProcedureIsAnEventForClosing) {
  load();
  // The close inside the timer procedure waits until the procedure returns, so it logs still there
  // and the window is gone afterwards.
  rt->set_timer(handle(), "pkjm", 10, [&] {
    rt->close_design_window(WINDOW);
    log.push_back(rt->model().window_exists(WINDOW) ? "still there" : "gone");
  });
  rt->advance(10);
  EXPECT_EQ(log, (std::vector<std::string>{"still there"}));
  EXPECT_FALSE(rt->model().window_exists(WINDOW));
}

TEST_F(EventTest, PostedActionsRunInsideAPumpAndPumpsNest) {
  load({{BUTTON, Event::clicked, [&](int32_t) {
           log.push_back("click begins");
           rt->pump_pending_events();
           log.push_back("click ends");
         }}});
  rt->post([&] {
    log.push_back("first");
    rt->post([&] { log.push_back("nested"); });
    rt->pump_pending_events();  // runs "second" and then "nested"
    log.push_back("first ends");
  });
  rt->post([&] { log.push_back("second"); });
  // The click's pump runs the queued actions in order; first's inner pump runs second and then the
  // action first queued, so nothing is left for the outer pump when first returns.
  rt->click(at(BUTTON));
  EXPECT_EQ(log, (std::vector<std::string>{"click begins", "first", "second", "nested",
                                           "first ends", "click ends"}));
}

TEST_F(EventTest, PostedActionsRunAtTheNextStepAndNotOnWorkers) {
  load();
  rt->set_timer(handle(), "gzzt", 1, [&] { log.push_back("timer@" + std::to_string(rt->now())); });
  rt->start_thread([&] {
    rt->post([&] { log.push_back("posted by worker@" + std::to_string(rt->now())); });
    rt->pump_pending_events();  // a worker's pump does nothing
    log.push_back("worker pumped");
  });
  // The worker ran to its end inside start_thread, and its posted action waits for the test's
  // thread.
  EXPECT_EQ(log, (std::vector<std::string>{"worker pumped"}));
  // advance runs the queued action before the clock moves, so it records time 0, and then the 1 ms
  // timer fires at 1.
  rt->advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"worker pumped", "posted by worker@0", "timer@1"}));
}

TEST_F(EventTest, AnActionThatPostsItselfRunsOncePerPump) {
  std::function<void()> again = [&] {
    log.push_back("again");
    rt->post(again);
  };
  rt->post(again);
  // Each pump runs the action once and its repost waits for the next pump, so two pumps give
  // exactly two entries.
  rt->pump_pending_events();
  rt->pump_pending_events();
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(EventTest, TheTwoButtonBoxAnswersThroughTheTestWhileTimersRun) {
  int32_t answer = -1;
  load({{BUTTON, Event::clicked, [&](int32_t) {
           // The box holds the handler until answered; the answer comes from on_message_box_ex, or
           // 2, the second button, when no hook is set.
           answer = rt->exui_gaojixinxikuangEX_qitamingling(WINDOW, "text", "png", "ico", "title",
                                                            "swatch", "yes", "no");
         }}});
  rt->set_timer(handle(), "gzzt", 1000,
                [&] { log.push_back("tick@" + std::to_string(rt->now())); });
  rt->click(at(BUTTON));  // no answer set: the second button
  EXPECT_EQ(answer, 2);
  rt->on_message_box_ex = [&](const platform::sim::MessageBoxExCall& call) {
    EXPECT_EQ(call.first_button, "yes");
    rt->advance(2500);  // the user thinks for a while
    return 1;
  };
  rt->click(at(BUTTON));
  EXPECT_EQ(answer, 1);
  // Time moved only inside the second box: 2500 ms passes the 1000 ms timer at 1000 and 2000,
  // while the first box answered without advancing.
  EXPECT_EQ(log, (std::vector<std::string>{"tick@1000", "tick@2000"}));
  // Every box is recorded in order, so index 1 is the box from the second click.
  const auto boxes = rt->message_boxes_ex();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].owner_window, WINDOW);
  EXPECT_EQ(boxes[1].text, "text");
  EXPECT_EQ(boxes[1].picture, "png");
  EXPECT_EQ(boxes[1].icon, "ico");
  EXPECT_EQ(boxes[1].title, "title");
  EXPECT_EQ(boxes[1].swatch, "swatch");
  EXPECT_EQ(boxes[1].second_button, "no");
}

TEST_F(EventTest, PlainBoxAndFileDialogAnswerByDefaultOrThroughTheTest) {
  // With no hook set the plain box answers 1.
  EXPECT_EQ(rt->show_message_box("hello", platform::MB_ICONERROR, ""), 1);
  EXPECT_EQ(platform::show_message_box("routed", 0), 1);  // the store's hook reaches the runtime
  rt->on_message_box = [](const platform::sim::MessageBoxCall&) { return 2; };
  EXPECT_EQ(rt->show_message_box("again", 0, "t"), 2);
  ASSERT_EQ(rt->message_boxes().size(), 3u);
  EXPECT_EQ(rt->message_boxes()[0].flags, platform::MB_ICONERROR);
  EXPECT_EQ(rt->message_boxes()[1].text, "routed");
  // The record tells an empty title from one left out (which the real box shows as "信息：").
  EXPECT_EQ(rt->message_boxes()[0].title, platform::Text());
  EXPECT_EQ(rt->message_boxes()[1].title, std::nullopt);
  EXPECT_EQ(rt->message_boxes()[2].title, "t");

  const std::vector<platform::FileFilter> filters{{"mp3", "*.mp3"}};
  // With no hook the file dialog returns empty text; every call is recorded with its owner and
  // filters.
  EXPECT_EQ(rt->open_file_dialog(7, "C:\\", "pick", filters), "");
  rt->on_file_dialog = [](const platform::sim::FileDialogCall& call) {
    return call.initial_folder + "ring.mp3";
  };
  EXPECT_EQ(rt->open_file_dialog(7, "/music/", "pick", filters), "/music/ring.mp3");
  ASSERT_EQ(rt->file_dialogs().size(), 2u);
  EXPECT_EQ(rt->file_dialogs()[0].owner, 7);
  EXPECT_EQ(rt->file_dialogs()[0].filters[0].pattern, "*.mp3");
}

TEST_F(EventTest, RestoringCentresTheWindowOnTheScreen) {
  load();
  rt->model().set(at(0), Prop::height, int32_t{507});
  // Minimising sets placement 2; writing 1 then restores it to 0 and centres it on a 1920 by 1080
  // screen: left (1920-300)/2 = 810 and top (1080-507)/2 = 286, integer division dropping the
  // half.
  rt->minimise(WINDOW);
  EXPECT_EQ(get_int(0, Prop::placement), 2);
  rt->model().set(at(0), Prop::placement, int32_t{1});
  EXPECT_EQ(get_int(0, Prop::placement), 0);
  EXPECT_EQ(get_int(0, Prop::left), (1920 - 300) / 2);
  EXPECT_EQ(get_int(0, Prop::top), (1080 - 507) / 2);
  // always_on_top and visible are stored as written, with no placement change.
  rt->model().set(at(0), Prop::always_on_top, true);
  rt->model().set(at(0), Prop::visible, false);
  EXPECT_TRUE(value_as_bool(get(0, Prop::always_on_top)));
  EXPECT_FALSE(value_as_bool(get(0, Prop::visible)));
}

TEST_F(EventTest, EffectsAreRecorded) {
  load();
  rt->show_tray_icon(WINDOW, "icon bytes", "tip");
  rt->show_tray_icon(2, "other", "no such window");  // ignored
  rt->give_focus(WINDOW);
  rt->open_in_shell("http://a.example/", "");
  // A non-empty argument is recorded after the target, joined by a space.
  rt->open_in_shell("explorer", "/select");
  rt->advance(5);
  // The bool means off: true is recorded as off, and each command keeps the time it was given, 5
  // after the advance.
  rt->set_monitor_power(handle(), true);
  rt->set_monitor_power(handle(), false);
  const auto tray = rt->tray_icon();
  EXPECT_TRUE(tray.shown);
  EXPECT_EQ(tray.window, WINDOW);
  EXPECT_EQ(tray.icon, "icon bytes");
  EXPECT_EQ(tray.tip, "tip");
  EXPECT_EQ(rt->focus_count(), 1);
  EXPECT_EQ(rt->pages_opened(), (std::vector<Text>{"http://a.example/", "explorer /select"}));
  const auto monitor = rt->monitor_commands();
  ASSERT_EQ(monitor.size(), 2u);
  EXPECT_TRUE(monitor[0].off);
  EXPECT_FALSE(monitor[1].off);
  EXPECT_EQ(monitor[1].at, 5);
  // program_directory returns the path the fixture built the runtime with.
  EXPECT_EQ(rt->program_directory(), "/tmp/sim-test");
}

TEST(SimUptime, WrapsModulo32BitsAndTheWrappedDifferenceStaysRight) {
  // The second argument sets the starting uptime 256 ms before the 32-bit wrap; advancing 0x105
  // lands on 5, and unsigned subtraction still gives 0x105.
  SimRuntime rt("/tmp", 0xFFFF'FF00u);
  const uint32_t start = rt.uptime_milliseconds();
  EXPECT_EQ(start, 0xFFFF'FF00u);
  rt.advance(0x100 + 5);
  EXPECT_EQ(rt.uptime_milliseconds(), 5u);
  EXPECT_EQ(rt.uptime_milliseconds() - start, 0x105u);
}

// The same script on two runtimes gives the same record, workers and timers included.
TEST(SimDeterminism, TheSameScriptGivesTheSameRecord) {
  auto run = [] {
    SimRuntime rt("/tmp");
    std::vector<std::string> trace;
    // The observer sees model writes stamped with the current time, so the trace fixes the order
    // in which workers and timer ran.
    rt.add_write_observer([&](ComponentAddress a, Prop p, const Value& v) {
      trace.push_back(std::to_string(rt.now()) + " " + std::to_string(a.component) + "/" +
                      std::to_string(static_cast<int>(p)) + "=" + platform::value_as_text_bytes(v) +
                      std::to_string(platform::value_as_int(v)));
    });
    rt.load_design_window(test_design(),
                          {{BUTTON, Event::clicked, [&](int32_t) {
                              // Three workers each insert their letter 20 times with pauses of 7,
                              // 10 or 13 ms; the slowest takes 260 ms, so all finish within the
                              // 400 ms advance and play their sound.
                              for (int w = 0; w < 3; ++w) {
                                rt.start_thread([&, w] {
                                  for (int i = 0; i < 20; ++i) {
                                    rt.exui_charuwenben_EditboxEx(
                                        at(EDIT), -1, std::string(1, static_cast<char>('a' + w)));
                                    rt.pause_thread(7 + w * 3);
                                  }
                                  rt.play_sound_data(std::string(1, static_cast<char>('0' + w)));
                                });
                              }
                            }}});
    // The 25 ms timer writes the caption with the time, interleaving with the workers' inserts.
    rt.set_timer(rt.native_window_handle(WINDOW), "gzzt", 25, [&] {
      rt.model().set(at(BUTTON), Prop::caption, Text("t") + std::to_string(rt.now()));
    });
    rt.click(at(BUTTON));
    rt.advance(400);
    for (const auto& s : rt.sounds_played()) trace.push_back(s.data + "@" + std::to_string(s.at));
    return trace;
  };
  const auto first = run();
  EXPECT_GT(first.size(), 70u);
  // Five more runs must match the first record entry for entry.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace sim_test
