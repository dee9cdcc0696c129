// What the user does to the widgets reaches the model and raises the kit's events.
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <thread>

#include "fixture.h"

namespace qt_test {
namespace {

using platform::gbk;
using platform::qt::KitButton;
using platform::qt::KitCheckBox;
using platform::qt::KitCombo;
using platform::qt::KitEdit;

// Keeps only the kind of each record, in order, so a test can compare a sequence of events with
// one EXPECT_EQ and ignore component, argument and flag.
std::vector<Event> kinds_of(const std::vector<Recorded>& events) {
  std::vector<Event> out;
  for (const Recorded& r : events) out.push_back(r.event);
  return out;
}

// The check box's two clicks record true and then false, so it has already flipped when its click
// is raised; the picture button's click records false, and its checked property in the model stays
// false.
TEST_F(QtRuntimeTest, CheckBoxHasFlippedBeforeItsClickPictureButtonHasNot) {
  load();
  QTest::mouseClick(widget<KitCheckBox>(CHECK), Qt::LeftButton);
  QTest::mouseClick(widget<KitButton>(IMAGE), Qt::LeftButton);
  QTest::mouseClick(widget<KitCheckBox>(CHECK), Qt::LeftButton);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (Recorded{CHECK, Event::clicked, 0, true}));
  EXPECT_EQ(events[1], (Recorded{IMAGE, Event::clicked, 0, false}));
  EXPECT_EQ(events[2], (Recorded{CHECK, Event::clicked, 0, false}));
  EXPECT_FALSE(platform::value_as_bool(get(IMAGE, Prop::checked)));
  // The picture button shows what the handler writes.
  set(IMAGE, Prop::checked, true);
  // Writes made with set reach the widgets only when flush_writes runs, so checked_look is read
  // after it.
  runtime->flush_writes();
  EXPECT_TRUE(widget<KitButton>(IMAGE)->checked_look());
}

// Three clicks on enabled buttons give three events; the click after BUTTON is disabled adds none,
// so the count stays at 3.
TEST_F(QtRuntimeTest, ButtonsClickOnlyWhenEnabledAndShown) {
  load();
  QTest::mouseClick(widget<KitButton>(BUTTON), Qt::LeftButton);
  QTest::mouseClick(widget<KitButton>(SUPER), Qt::LeftButton);
  QTest::mouseClick(widget<KitButton>(GROUP_BUTTON), Qt::LeftButton);
  set(BUTTON, Prop::element_disabled, true);
  // Without this flush the fourth click would land on a button that is still enabled and would
  // raise a fourth event.
  runtime->flush_writes();
  QTest::mouseClick(widget<KitButton>(BUTTON), Qt::LeftButton);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].component, BUTTON);
  EXPECT_EQ(events[1].component, SUPER);
  EXPECT_EQ(events[2].component, GROUP_BUTTON);
}

TEST_F(QtRuntimeTest, PointerInOutAndRightButton) {
  load();
  for (int32_t id : {BUTTON, SUPER, LABEL, TEXT_EDIT}) {
    QWidget* w = runtime->component_widget({WINDOW, id});
    // Enter and leave are sent straight to the widget rather than by moving the pointer, so each
    // widget gets exactly one of each.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(w, &enter);
    // For the text edit the press goes to the QTextEdit's viewport, the child of a scroll area
    // that receives its mouse events; every other widget takes the press itself.
    QTest::mousePress(
        id == TEXT_EDIT ? qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor())->viewport()
                        : w,
        Qt::RightButton, {}, QPoint(4, 4));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
    std::vector<Event> expected = {Event::mouse_entered, Event::right_button_down,
                                   Event::mouse_left};
    // events holds the records of every component so far, so only this id's records are kept; each
    // of the four widgets must give entered, right button and left, in that order.
    std::vector<Recorded> mine;
    for (const Recorded& r : events) {
      if (r.component == id) mine.push_back(r);
    }
    EXPECT_EQ(kinds_of(mine), expected) << id;
  }
}

// Typing "3" at the end gives "523", so the loaded content is "52"; one key raises exactly one
// content_changed.
TEST_F(QtRuntimeTest, TypingRaisesContentChangedModelWritesDoNot) {
  load();
  auto* line = qobject_cast<QLineEdit*>(widget<KitEdit>(LINE_EDIT)->editor());
  line->setFocus();
  // With no selection the cursor moves to the end, so the typed text is appended rather than
  // replacing selected text.
  line->end(false);
  QTest::keyClicks(line, "3");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event::content_changed);
  EXPECT_EQ(events[0].component, LINE_EDIT);
  EXPECT_EQ(platform::value_as_text_bytes(get(LINE_EDIT, Prop::content)), "523");
  // Writes and the kit's insert command raise nothing.
  set(LINE_EDIT, Prop::content, gbk("17"));
  runtime->exui_charuwenben_EditboxEx({WINDOW, TEXT_EDIT}, -1, gbk("提示"));
  // After the flush the line shows "17", yet the event count is still 1: neither the write nor the
  // insert raised content_changed.
  runtime->flush_writes();
  EXPECT_EQ(line->text(), "17");
  EXPECT_EQ(events.size(), 1u);
  // A multi-line edit keeps CR LF line ends in the model.
  auto* plain = qobject_cast<QTextEdit*>(widget<KitEdit>(TEXT_EDIT)->editor());
  plain->setFocus();
  plain->moveCursor(QTextCursor::End);
  // The text edit holds 提示 from the insert above; Return and "ok" must read back from the model
  // with CR LF between the two lines.
  QTest::keyClick(plain, Qt::Key_Return);
  QTest::keyClicks(plain, "ok");
  EXPECT_EQ(platform::value_as_text_bytes(get(TEXT_EDIT, Prop::content)), gbk("提示\r\nok"));
}

// A worker's "99" is queued before the user types "7" onto "52"; after the flush the widget and
// the model both hold "527", so applying the older write does not overwrite the typing.
TEST_F(QtRuntimeTest, TheUsersTypingStandsOverAnOlderWriteStillOnItsWay) {
  load();
  // A worker's write is still queued when the user types.
  std::thread([&] { runtime->model().set({WINDOW, LINE_EDIT}, Prop::content, gbk("99")); }).join();
  auto* line = qobject_cast<QLineEdit*>(widget<KitEdit>(LINE_EDIT)->editor());
  line->setFocus();
  line->end(false);
  QTest::keyClicks(line, "7");
  runtime->flush_writes();
  EXPECT_EQ(line->text(), "527");
  EXPECT_EQ(platform::value_as_text_bytes(get(LINE_EDIT, Prop::content)), "527");
}

// From item 1, Down chooses item 2. The handler connected here reads the model while the activated
// signal is handled, so item_in_handler shows the model already holds the new item by then.
TEST_F(QtRuntimeTest, ChoosingAnItemRaisesItemChosenWithTheNewItem) {
  load();
  runtime->exui_jiaruxiangmu_ComboboxEx({WINDOW, COMBO}, gbk("淡蓝色系"));
  runtime->exui_jiaruxiangmu_ComboboxEx({WINDOW, COMBO}, gbk("艳紫色系"));
  set(COMBO, Prop::current_item, 1);
  runtime->flush_writes();
  int32_t item_in_handler = 0;
  auto* combo = widget<KitCombo>(COMBO);
  QObject::connect(combo, &QComboBox::activated, [&] {
    item_in_handler = platform::value_as_int(get(COMBO, Prop::current_item));
  });
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // the keyboard's choice, as the user makes it
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event::item_chosen);
  EXPECT_EQ(platform::value_as_int(get(COMBO, Prop::current_item)), 2);
  EXPECT_EQ(item_in_handler, 2);
}

// Four activation reasons give exactly three tray_clicked events, with codes 1, 2 and 3; one
// reason raises no event.
TEST_F(QtRuntimeTest, TrayClicksCarryTheirCodes) {
  load();
  runtime->show_tray_icon(WINDOW, platform::Bytes(), gbk("澄枫·劳逸钟"));
  // The icon follows once the window is on screen.
  ASSERT_TRUE(wait_until([this] { return runtime->tray_icon() != nullptr; }, 10'000));
  QSystemTrayIcon* tray = runtime->tray_icon();
  EXPECT_EQ(tray->toolTip(), QString::fromUtf8("澄枫·劳逸钟"));
  EXPECT_FALSE(tray->icon().isNull());  // a picture of its own when the window has no icon
  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick,
                      QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
    emit tray->activated(reason);
  }
  std::vector<int32_t> codes;
  for (const Recorded& r : events) {
    EXPECT_EQ(r.event, Event::tray_clicked);
    codes.push_back(r.argument);
  }
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 2, 3}));
}

// Asked for while the window is being made, the icon does not hold the window back: it comes up
// once the window is on screen; a window that goes first takes the waiting icon with it.
TEST_F(QtRuntimeTest, ATrayIconAskedForWhileTheWindowIsMadeFollowsItOnScreen) {
  // The callback runs during load, while the window is being made, so right after load no tray
  // icon exists yet.
  load([this] { runtime->show_tray_icon(WINDOW, platform::Bytes(), gbk("提示")); });
  EXPECT_EQ(runtime->tray_icon(), nullptr) << "the tray icon was made before the window showed";
  ASSERT_TRUE(wait_until([this] { return runtime->tray_icon() != nullptr; }, 10'000));
  EXPECT_TRUE(window->windowHandle()->isExposed());
  EXPECT_TRUE(runtime->tray_icon()->isVisible());
  EXPECT_EQ(runtime->tray_icon()->toolTip(), QString::fromUtf8("提示"));
  // Once the window is on screen, a new tip takes effect at once.
  runtime->show_tray_icon(WINDOW, platform::Bytes(), gbk("新提示"));
  EXPECT_EQ(runtime->tray_icon()->toolTip(), QString::fromUtf8("新提示"));
}

// Closing the window before its icon comes up must drop the waiting icon for good.
TEST_F(QtRuntimeTest, AWindowClosedBeforeItsTrayIconCameUpTakesItAlong) {
  load([this] { runtime->show_tray_icon(WINDOW, platform::Bytes(), gbk("提示")); });
  QTest::mouseClick(window->close_button(), Qt::LeftButton);
  ASSERT_FALSE(runtime->model().window_exists(WINDOW));
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(runtime->tray_icon(), nullptr);
}

// One click raises close_query and destroys the window in the same call; the tray icon object
// stays but is hidden.
TEST_F(QtRuntimeTest, CloseControlAsksThenDestroysTheWindow) {
  load();
  runtime->show_tray_icon(WINDOW, platform::Bytes(), gbk("提示"));
  ASSERT_TRUE(wait_until([this] { return runtime->tray_icon() != nullptr; }, 10'000));
  QTest::mouseClick(window->close_button(), Qt::LeftButton);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event::close_query);
  EXPECT_FALSE(runtime->model().window_exists(WINDOW));
  EXPECT_FALSE(runtime->tray_icon()->isVisible());
  runtime->run_message_loop();  // returns at once: no window is left
}

TEST_F(QtRuntimeTest, WindowManagersCloseAsksToo) {
  load();
  window->close();  // as Alt+F4 or the task bar would
  // The window manager's close gives the same single close_query as the close button.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, Event::close_query);
  EXPECT_FALSE(runtime->model().window_exists(WINDOW));
}

TEST_F(QtRuntimeTest, AlwaysOnTopFollowsTheModelAndKeepsTheWindowShown) {
  load();
  set(0, Prop::always_on_top, true);
  runtime->flush_writes();
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  // Changing a widget's window flags in Qt hides it, so visibility is checked after each change to
  // show the window is brought back.
  EXPECT_TRUE(window->isVisible());
  set(0, Prop::always_on_top, false);
  runtime->flush_writes();
  EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(QtRuntimeTest, MessageLoopEndsWhenTheLastWindowCloses) {
  load();
  // The close comes from inside the running loop after 20 ms; the loop must return well within 5
  // seconds.
  QTimer::singleShot(20, [this] { runtime->close_design_window(WINDOW); });
  QElapsedTimer clock;
  clock.start();
  runtime->run_message_loop();
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(runtime->model().window_exists(WINDOW));
  EXPECT_TRUE(events.empty());  // closing by the program raises no close_query
}

TEST_F(QtRuntimeTest, MinimiseControlAndTitleDragReachTheModel) {
  load();
  QTest::mouseClick(window->minimise_button(), Qt::LeftButton);
  // A placement of 2 follows minimising, and 0 follows showNormal.
  ASSERT_TRUE(wait_until([&] { return platform::value_as_int(get(0, Prop::placement)) == 2; }));
  window->showNormal();
  ASSERT_TRUE(wait_until([&] { return platform::value_as_int(get(0, Prop::placement)) == 0; }));

  const QPoint before = window->pos();
  // A drag from (60, 12) to (90, 32) in the title area moves the window by exactly (30, 20), and
  // the model's left and top then match the new position.
  QTest::mousePress(window, Qt::LeftButton, {}, QPoint(60, 12));
  QTest::mouseMove(window, QPoint(90, 32));
  QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(90, 32));
  ASSERT_TRUE(wait_until([&] { return window->pos() != before; }));
  EXPECT_EQ(window->pos(), before + QPoint(30, 20));
  EXPECT_EQ(platform::value_as_int(get(0, Prop::left)), window->x());
  EXPECT_EQ(platform::value_as_int(get(0, Prop::top)), window->y());
}

}  // namespace
}  // namespace qt_test
