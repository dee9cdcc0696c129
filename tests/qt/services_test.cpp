// The runtime's services: timers, workers, clock, dialogs, message boxes, shell, sounds, monitor.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "fixture.h"
#include "platform/qt/monitor_power.h"
#include "platform/qt/skinned_box.h"
#include "platform/qt/sound_player.h"
#include "platform/ui_hooks.h"
#include "resources/media.h"
#include "url_recorder.h"

namespace qt_test {
namespace {

using platform::gbk;
using platform::qt::SkinnedBox;

// Runs `act` on the next modal dialog of type W once it is open.
template <typename W>
void when_open(std::function<void(W*)> act) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<W*>(w);
      if (dialog != nullptr && dialog->isVisible()) {
        poll->stop();
        poll->deleteLater();
        act(dialog);
        return;
      }
    }
  });
  poll->start(5);
}

TEST_F(QtRuntimeTest, TimersTickRestartAndStop) {
  load();
  const intptr_t handle = runtime->native_window_handle(WINDOW);
  ASSERT_NE(handle, 0);
  int first = 0;
  int second = 0;
  runtime->set_timer(handle, "pkjm", 5, [&] { ++first; });
  ASSERT_TRUE(wait_until([&] { return first >= 3; }));
  // Setting the same name again replaces the running timer: one id per name.
  runtime->set_timer(handle, "pkjm", 5, [&] { ++second; });
  const int first_then = first;
  ASSERT_TRUE(wait_until([&] { return second >= 3; }));
  EXPECT_EQ(first, first_then);
  runtime->kill_timer(handle, "pkjm");
  EXPECT_FALSE(runtime->timer_running("pkjm"));
  const int second_then = second;
  QTest::qWait(30);
  EXPECT_EQ(second, second_then);
  // A procedure may stop its own timer; a timer started from a worker runs on the UI thread.
  std::atomic<bool> on_ui{false};
  int ticks = 0;
  std::thread([&] {
    runtime->set_timer(handle, "gzzt", 5, [&] {
      on_ui = runtime->on_ui_thread();
      ++ticks;
      runtime->kill_timer(handle, "gzzt");
    });
  }).join();
  ASSERT_TRUE(wait_until([&] { return ticks > 0; }));
  QTest::qWait(30);
  EXPECT_EQ(ticks, 1);
  EXPECT_TRUE(on_ui);
  // Destroying the window stops its timers.
  runtime->set_timer(handle, "xxzt", 5, [] {});
  runtime->close_design_window(WINDOW);
  runtime->flush_writes();
  EXPECT_FALSE(runtime->timer_running("xxzt"));
}

TEST_F(QtRuntimeTest, WorkersAreCountedAndSleepsEndAtShutdown) {
  std::atomic<int> woke{0};
  for (int i = 0; i < 3; ++i) {
    runtime->start_thread([&] {
      runtime->pause_thread(60'000);
      ++woke;
    });
  }
  EXPECT_EQ(runtime->live_workers(), 3);
  EXPECT_FALSE(runtime->wait_for_workers(30));
  runtime->begin_shutdown();
  // Their minute-long sleeps end at shutdown, well within the wait.
  EXPECT_TRUE(runtime->wait_for_workers(10'000));
  EXPECT_EQ(woke, 3);
  EXPECT_EQ(runtime->live_workers(), 0);
  runtime->pause_thread(60'000);  // and on the UI thread too
}

TEST_F(QtRuntimeTest, PauseUptimeAndProgramDirectory) {
  const uint32_t before = runtime->uptime_milliseconds();
  runtime->pause_thread(30);
  const uint32_t elapsed = runtime->uptime_milliseconds() - before;  // wraps safely
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 10'000u);  // milliseconds, not seconds, however busy the machine
  EXPECT_EQ(runtime->program_directory(),
            gbk(QCoreApplication::applicationDirPath().toUtf8().toStdString()));
}

TEST_F(QtRuntimeTest, PumpRunsWaitingEventsOnTheUiThreadOnly) {
  load();
  std::thread([&] {
    runtime->model().set({WINDOW, BUTTON}, Prop::caption, gbk("甲"));
    runtime->pump_pending_events();  // off the UI thread: nothing
  }).join();
  EXPECT_EQ(widget<platform::qt::KitButton>(BUTTON)->text(), QString::fromUtf8("按钮"));
  platform::pump_pending_events();  // through the installed hook
  EXPECT_EQ(widget<platform::qt::KitButton>(BUTTON)->text(), QString::fromUtf8("甲"));
}

TEST_F(QtRuntimeTest, SkinnedBoxShowsItsPartsAndTimersRunWhileItIsOpen) {
  load();
  // The window's timer answers the box itself once it has ticked three times under it: the box
  // closes only if the timer keeps running. Should it stop, the box is answered "是的" after a
  // long while instead, and the test fails on the answer.
  int ticks = 0;
  int ticks_when_open = -1;
  QPointer<SkinnedBox> open_box;
  runtime->set_timer(runtime->native_window_handle(WINDOW), "gzzt", 5, [&] {
    ++ticks;
    if (open_box && ticks == ticks_when_open + 3) {
      QTest::mouseClick(open_box->second_button(), Qt::LeftButton);
    }
  });
  QString text;
  QString second_caption;
  QColor background;
  when_open<SkinnedBox>([&](SkinnedBox* box) {
    text = box->text();
    second_caption = box->second_button()->text();
    background = box->background();
    ticks_when_open = ticks;
    open_box = box;
    QTimer::singleShot(30'000, box, [box] { box->first_button()->click(); });
  });
  const int32_t pressed = runtime->exui_gaojixinxikuangEX_qitamingling(
      WINDOW, gbk("确定退出 澄枫·劳逸钟？"), platform::Bytes(resources::PICTURE_MESSAGE_BOX),
      platform::Bytes(resources::WINDOW_ICON), gbk("信息 :"),
      platform::Bytes(resources::SWATCH_BRIGHT_PURPLE), gbk("是的"), gbk("不要"));
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(text, QString::fromUtf8("确定退出 澄枫·劳逸钟？"));
  EXPECT_EQ(second_caption, QString::fromUtf8("不要"));
  EXPECT_EQ(background, QColor(0xED, 0xED, 0xF6));
  EXPECT_GE(ticks, ticks_when_open + 3);  // the window's timer kept ticking under the box
  runtime->kill_timer(runtime->native_window_handle(WINDOW), "gzzt");

  when_open<SkinnedBox>([](SkinnedBox* box) { box->first_button()->click(); });
  EXPECT_EQ(runtime->exui_gaojixinxikuangEX_qitamingling(WINDOW, gbk("?"), {}, {}, {}, {},
                                                         gbk("是的"), gbk("不要")),
            1);
  when_open<SkinnedBox>([](SkinnedBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(runtime->exui_gaojixinxikuangEX_qitamingling(WINDOW, gbk("?"), {}, {}, {}, {},
                                                         gbk("是的"), gbk("不要")),
            0);
}

TEST_F(QtRuntimeTest, SkinnedBoxAskedFromAWorkerOpensOnTheUiThread) {
  load();
  std::atomic<int32_t> pressed{-1};
  std::thread worker([&] {
    pressed = runtime->exui_gaojixinxikuangEX_qitamingling(WINDOW, gbk("?"), {}, {}, {}, {},
                                                           gbk("是的"), gbk("不要"));
  });
  bool opened_on_ui = false;
  when_open<SkinnedBox>([&](SkinnedBox* box) {
    opened_on_ui = box->thread() == QThread::currentThread();
    box->first_button()->click();
  });
  ASSERT_TRUE(wait_until([&] { return pressed != -1; }));
  worker.join();
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(opened_on_ui);
}

TEST_F(QtRuntimeTest, MessageBoxFlagsIconsTitleAndAnswers) {
  struct Case {
    int32_t flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton press;
    int32_t answer;
    bool on_top;
  };
  const Case cases[] = {
      {platform::MB_ICONWARNING | platform::MB_SYSTEMMODAL, QMessageBox::Warning, QMessageBox::Ok,
       1, true},
      {platform::MB_ICONERROR, QMessageBox::Critical, QMessageBox::Ok, 1, false},
      {platform::MB_ICONINFORMATION | 4, QMessageBox::Information, QMessageBox::No, 7, false},
      {platform::MB_ICONQUESTION | 1, QMessageBox::Question, QMessageBox::Cancel, 2, false},
  };
  for (const Case& c : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    bool on_top = false;
    when_open<QMessageBox>([&](QMessageBox* box) {
      icon = box->icon();
      title = box->windowTitle();
      on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      box->button(c.press)->click();
    });
    EXPECT_EQ(platform::show_message_box(gbk("配置模块出现意外"), c.flags), c.answer) << c.flags;
    EXPECT_EQ(icon, c.icon) << c.flags;
    EXPECT_EQ(title, QString::fromUtf8("信息："));
    EXPECT_EQ(on_top, c.on_top) << c.flags;
  }
}

TEST_F(QtRuntimeTest, OnlyATitleLeftOutBecomesTheInformationTitle) {
  // A checked-list box's dump of no items is titled with the checksum of nothing, the empty text:
  // that box must stay untitled, while a box whose caller gave no title reads "信息：".
  struct Case {
    std::optional<platform::Text> title;
    const char* shown;
  } cases[] = {
      {std::nullopt, "信息："},
      {platform::Text(), ""},
      {gbk("澄枫："), "澄枫："},
  };
  for (const Case& c : cases) {
    QString title = QString::fromUtf8("(not opened)");
    when_open<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(platform::show_message_box(gbk("text"), 0, c.title), 1);
    EXPECT_EQ(title, QString::fromUtf8(c.shown)) << c.shown;
  }
}

TEST_F(QtRuntimeTest, OpenFileDialogReturnsTheChosenPathInGbk) {
  load();
  QTemporaryDir folder;
  const QString chosen = folder.filePath(QString::fromUtf8("下班铃音.mp3"));
  QFile(chosen).open(QIODevice::WriteOnly);
  QFile(folder.filePath("notes.txt")).open(QIODevice::WriteOnly);
  QString title;
  QStringList filters;
  QString directory;
  when_open<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    directory = dialog->directory().absolutePath();
    dialog->selectFile(chosen);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, as its Open button does
  });
  const platform::Text path = runtime->open_file_dialog(
      runtime->native_window_handle(WINDOW), gbk(folder.path().toUtf8().toStdString()),
      gbk("选择一首工作结束时提示的铃音："), {{gbk("MP3 铃音"), gbk("*.mp3")}});
  EXPECT_EQ(path, gbk(chosen.toUtf8().toStdString()));
  EXPECT_EQ(title, QString::fromUtf8("选择一首工作结束时提示的铃音："));
  EXPECT_EQ(filters, QStringList{QString::fromUtf8("MP3 铃音 (*.mp3)")});
  EXPECT_EQ(directory, QDir(folder.path()).absolutePath());

  when_open<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(runtime->open_file_dialog(0, {}, {}, {}), "");
}

TEST_F(QtRuntimeTest, OpenInShellKeepsEscapesAndSendsTheRestAsUtf8) {
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("https", &recorder, "open");
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  runtime->open_in_shell(gbk("https://share.example.com/share?title=%E6%BE%84%E6%9E%AB&t=中 文"),
                         {});
  runtime->open_in_shell(gbk("/tmp/铃音.mp3"), {});
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.urls.size(), 2);
  EXPECT_EQ(recorder.urls[0].toEncoded().toStdString(),
            "https://share.example.com/share?title=%E6%BE%84%E6%9E%AB&t=%E4%B8%AD%20%E6%96%87");
  EXPECT_EQ(recorder.urls[1].toLocalFile(), QString::fromUtf8("/tmp/铃音.mp3"));
}

TEST_F(QtRuntimeTest, SoundsAndMonitorWithoutDevicesDoNothingAndReturnAtOnce) {
  load();
  const auto started = std::chrono::steady_clock::now();
  runtime->play_sound_data(platform::Bytes(resources::SOUND_CONFIRM));
  runtime->play_mp3_files(5, gbk("/nonexistent/休息结束提示铃音.mp3"));
  runtime->play_mp3_files(1, {});
  runtime->set_monitor_power(runtime->native_window_handle(WINDOW), true);
  runtime->set_monitor_power(runtime->native_window_handle(WINDOW), false);
  runtime->stop_all_sound();
  // Nothing waits for a device that is not there (that would take many seconds).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // The sound thread settles every request by itself.
  EXPECT_TRUE(wait_until([this] { return !runtime->sounds().mp3_playing(); }, 20'000));
  EXPECT_TRUE(wait_until([this] { return runtime->sounds().wav_playing() == 0; }, 20'000));
  EXPECT_EQ(runtime->sounds().mp3_plays_begun(), 0);
  // No X display here, so no DPMS.
  EXPECT_FALSE(platform::qt::force_monitor_power(nullptr, true));
}

}  // namespace
}  // namespace qt_test
