// The runtime's services beyond the window: dialogs and message boxes, timers, workers and the
// clock, sounds, monitor power, the shell and the program's folder.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/qt/kit/palette.h"
#include "platform/qt/monitor_power.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/skin_window.h"
#include "platform/qt/skinned_box.h"
#include "platform/qt/sound_player.h"
#include "platform/qt/x11_window_state.h"

namespace platform::qt {
namespace {

// Plain buttons with words only, in the kit's proportions.
const QString kPlainDialogStyle = QStringLiteral(
    "QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }"
    "QDialogButtonBox QPushButton { min-width: 72px; min-height: 24px; }");

// Clears the icon of every push button the dialog holds at this moment, so it must run after the
// buttons are added.
void drop_button_icons(QWidget* dialog) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) button->setIcon(QIcon());
}

}  // namespace

// --- Dialogs -------------------------------------------------------------------------------------
int32_t QtRuntime::exui_gaojixinxikuangEX_qitamingling(int32_t owner_window, const Text& text,
                                                       const Bytes& picture, const Bytes& icon,
                                                       const Text& title, const Bytes& swatch,
                                                       const Text& first_button,
                                                       const Text& second_button) {
  // A caller on another thread blocks until the box is answered; once shutdown has begun,
  // on_ui_blocking returns 0 without showing anything.
  return on_ui_blocking<int32_t>([=, this]() -> int32_t {
    SkinnedBox::Content content;
    content.text = shown_text(text);
    content.picture = pixmap_of(picture);
    content.icon = pixmap_of(icon);
    content.title = shown_text(title);
    // Only the swatch's top-left pixel is used, and the alpha is forced to 255 whether or not a
    // swatch was given.
    const QImage swatch_image = pixmap_of(swatch).toImage();
    if (!swatch_image.isNull()) content.background = swatch_image.pixelColor(0, 0);
    content.background.setAlpha(255);
    content.first_button = shown_text(first_button);
    content.second_button = shown_text(second_button);
    SkinWindow* owner = window_widget(owner_window);
    // With no owner window the box has no parent and takes a default Palette.
    const Palette colours = owner != nullptr ? owner->colours() : Palette();
    // The box is a child of the owner, so if the owner is destroyed during exec the box goes with
    // it, the QPointer turns null and the delete below deletes nothing.
    QPointer<SkinnedBox> box = new SkinnedBox(owner, content, colours);
    // A nested event loop: timers, workers' writes and other events go on while it is open.
    const int result = box->exec();
    delete box.data();
    // Only results 1 and 2 are passed through; a rejected or otherwise closed box gives 0.
    return result == 1 || result == 2 ? result : 0;
  });
}

int32_t QtRuntime::show_message_box(const Text& text, int32_t flags,
                                    const std::optional<Text>& title) {
  return on_ui_blocking<int32_t>([=, this]() -> int32_t {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Bits 0xF0 of flags choose the icon; any value not listed leaves the box without one.
    switch (flags & 0xF0) {
      case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
      case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
      case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
      case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
      default:
        break;
    }
    // The button sets by the low four bits, each with the number the caller gets back.
    using B = QMessageBox::StandardButton;
    // Example: flags with low four bits 4 give Yes and No, which return 6 and 7.
    std::vector<std::pair<B, int32_t>> buttons;
    switch (flags & 0xF) {
      case 1:
        buttons = {{B::Ok, 1}, {B::Cancel, 2}};
        break;
      case 2:
        buttons = {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}};
        break;
      case 3:
        buttons = {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}};
        break;
      case 4:
        buttons = {{B::Yes, 6}, {B::No, 7}};
        break;
      case 5:
        buttons = {{B::Retry, 4}, {B::Cancel, 2}};
        break;
      default:
        buttons = {{B::Ok, 1}};
        break;
    }
    QWidget* owner = nullptr;
    // The owner is the first visible window in window-number order, not necessarily the caller's
    // window; with none visible the box has no parent.
    for (auto& [number, entry] : windows_) {
      if (entry.widget && entry.widget->isVisible()) {
        owner = entry.widget;
        break;
      }
    }
    // A missing title gets a fixed default caption, while an empty one is kept empty below.
    QMessageBox box(icon, title ? shown_text(*title) : QString::fromUtf8("信息："),
                    shown_text(text), QMessageBox::NoButton, owner);
    box.setFont(kit_font(QString(), 9));
    box.setStyleSheet(kPlainDialogStyle);
    for (const auto& [button, code] : buttons) box.addButton(button);
    drop_button_icons(&box);
    if ((flags & MB_SYSTEMMODAL) != 0) {
      box.setWindowModality(Qt::ApplicationModal);
      box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    if (title && title->empty()) {
      // An empty title given by the caller stays empty on the screen too: the window is made now,
      // with its final flags, and its title cleared past Qt, which would show the program's name.
      clear_window_title(&box);
    }
    box.exec();
    // A box closed without a standard button yields NoButton, which matches no entry, so the
    // fallbacks below decide.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const auto& [button, code] : buttons) {
      if (button == pressed) return code;
    }
    // Closed without a button: Cancel where there is one, else the only button.
    for (const auto& [button, code] : buttons) {
      if (button == B::Cancel) return code;
    }
    // Reached only for sets without Cancel: set 2 returns Abort (3), set 4 returns Yes (6), and
    // the default set returns Ok (1).
    return buttons.front().second;
  });
}

Text QtRuntime::open_file_dialog(intptr_t owner, const Text& initial_folder, const Text& title,
                                 const std::vector<FileFilter>& filters) {
  // Returns an empty Text when the dialog is cancelled, nothing is selected or shutdown has begun.
  return on_ui_blocking<Text>([=, this]() -> Text {
    QStringList filter_list;
    for (const FileFilter& f : filters) {
      QString patterns = shown_text(f.pattern);
      // Qt separates patterns with spaces: a filter described as "Text" with pattern "*.txt;*.log"
      // becomes "Text (*.txt *.log)".
      patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
      filter_list << QString("%1 (%2)").arg(shown_text(f.description), patterns);
    }
    // An empty initial folder opens the process's current directory.
    QFileDialog dialog(window_widget(window_of_handle(owner)), shown_text(title),
                       initial_folder.empty() ? QDir::currentPath() : local_path(initial_folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The non-native dialog is what the font, style sheet and button-icon removal below act on.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFont(kit_font(QString(), 9));
    dialog.setStyleSheet(kPlainDialogStyle);
    drop_button_icons(&dialog);
    if (!filter_list.isEmpty()) dialog.setNameFilters(filter_list);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return Text();
    // The chosen file is returned with native separators and converted back to GBK, as the model
    // keeps texts.
    return gbk(QDir::toNativeSeparators(dialog.selectedFiles().front()).toUtf8().toStdString());
  });
}

// --- Timers, threads, clock ------------------------------------------------------------------
void QtRuntime::set_timer(intptr_t window_handle, const std::string& name, int32_t period_ms,
                          std::function<void()> procedure) {
  // Timers are keyed by name alone; the handle is only checked and stored, so the same name from
  // another window replaces the timer. Requests during shutdown or for a handle that names no
  // window are dropped.
  on_ui([this, window_handle, name, period_ms, procedure = std::move(procedure)]() mutable {
    if (shutting_down_ || window_of_handle(window_handle) == 0) return;
    TimerEntry& entry = timers_[name];
    if (entry.timer == nullptr) {
      // One QTimer is made per name and kept; kill_timer only stops it, so a later set_timer
      // reuses it.
      entry.timer = new QTimer(this);
      entry.timer->setTimerType(Qt::PreciseTimer);
      connect(entry.timer, &QTimer::timeout, this, [this, name] {
        // The procedure is looked up at each tick, so a set_timer that replaces it takes effect on
        // the next tick.
        auto it = timers_.find(name);
        if (it == timers_.end() || shutting_down_) return;
        // A copy: the procedure may set or kill its own timer.
        const std::function<void()> procedure = it->second.procedure;
        if (procedure) procedure();
      });
    }
    entry.window_handle = window_handle;
    entry.procedure = std::move(procedure);
    // A period of 0 or below becomes 1 ms.
    entry.timer->start(std::max(1, period_ms));  // restarts a running timer
  });
}

// The handle is ignored; an unknown name does nothing.
void QtRuntime::kill_timer(intptr_t, const std::string& name) {
  on_ui([this, name] {
    auto it = timers_.find(name);
    if (it != timers_.end() && it->second.timer != nullptr) it->second.timer->stop();
  });
}

// Reads timers_ directly rather than through on_ui, so it must be called on the UI thread, where
// set_timer and kill_timer change the map.
bool QtRuntime::timer_running(const std::string& name) const {
  auto it = timers_.find(name);
  return it != timers_.end() && it->second.timer != nullptr && it->second.timer->isActive();
}

// The worker is counted before the thread starts, so wait_for_workers cannot see zero between
// start_thread returning and the routine running. The thread is detached, and this count is the
// only record of it.
void QtRuntime::start_thread(std::function<void()> routine) {
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    ++live_workers_;
  }
  std::thread([this, routine = std::move(routine)] {
    if (routine) routine();
    // The decrement and notify happen under the mutex, so a waiter cannot check the count between
    // them and miss the wake-up.
    std::lock_guard<std::mutex> lock(workers_mutex_);
    --live_workers_;
    workers_changed_.notify_all();
  }).detach();
}

int QtRuntime::live_workers() const {
  std::lock_guard<std::mutex> lock(workers_mutex_);
  return live_workers_;
}

// Returns the predicate's value at the end: true if the count reached zero in time. A negative
// timeout checks once without waiting.
bool QtRuntime::wait_for_workers(int timeout_ms) {
  std::unique_lock<std::mutex> lock(workers_mutex_);
  return workers_changed_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeout_ms)),
                                   [this] { return live_workers_ == 0; });
}

void QtRuntime::begin_shutdown() {
  {
    // Setting the flag under sleep_mutex_ stops a pause_thread that has just checked the flag from
    // missing the notify and sleeping its full time.
    std::lock_guard<std::mutex> lock(sleep_mutex_);
    shutting_down_ = true;
  }
  sleep_wakeup_.notify_all();
  for (auto& [name, timer] : timers_) {
    if (timer.timer != nullptr) timer.timer->stop();
  }
}

void QtRuntime::pause_thread(int32_t milliseconds) {
  // Zero or negative pauses return at once; otherwise the wait ends early only on shutdown, and
  // the predicate absorbs spurious wake-ups.
  if (milliseconds <= 0) return;
  std::unique_lock<std::mutex> lock(sleep_mutex_);
  sleep_wakeup_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                         [this] { return shutting_down_.load(); });
}

uint32_t QtRuntime::uptime_milliseconds() {
  timespec ts{};
  // Boot time includes suspended time; the monotonic clock is the fallback where that clock fails.
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  // Truncated to 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
  return static_cast<uint32_t>(ms);
}

// --- Sound, monitor, shell, files --------------------------------------------------------------
// The sound player queues every request to its own thread: callers on any thread never wait.
void QtRuntime::play_sound_data(const Bytes& wav) {
  // No new sound starts after shutdown, but stop_all_sound still works.
  if (shutting_down_) return;
  sounds_->play_wav(QByteArray(wav.data(), qsizetype(wav.size())));
}

void QtRuntime::play_mp3_files(int32_t count, const Text& path) {
  if (shutting_down_) return;
  sounds_->play_mp3(local_path(path), count);
}

void QtRuntime::stop_all_sound() { sounds_->stop_all(); }

void QtRuntime::set_monitor_power(intptr_t, bool off) {
  on_ui([off] {
    void* display = nullptr;
    // Only on X11 is a display passed; on other platforms display stays null.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      display = x11->display();
    }
    force_monitor_power(display, off);
  });
}

// The parameters text is ignored.
void QtRuntime::open_in_shell(const Text& target, const Text&) {
  on_ui([target] {
    const QString address = shown_text(target).trimmed();
    if (address.isEmpty()) return;
    // As a Windows shell takes an ANSI address: Unicode first; escapes already in it stay as
    // they are, and what is not ASCII is sent as UTF-8.
    QUrl url;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    const bool has_scheme = colon > 1 && address.left(colon).contains(QRegularExpression(
                                             QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$")));
    if (has_scheme) {
      // Tolerant mode keeps %xx escapes already in the address and encodes the rest.
      url = QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode);
    } else {
      QString path = address;
      path.replace(QLatin1Char('\\'), QLatin1Char('/'));
      // Relative paths resolve against the current directory and are taken as local files.
      url = QUrl::fromUserInput(path, QDir::currentPath(), QUrl::AssumeLocalFile);
    }
    if (url.isValid()) QDesktopServices::openUrl(url);
  });
}

Text QtRuntime::program_directory() {
  char buffer[4096];
  // readlink does not add a terminator and the length is kept explicitly; a failure or empty
  // result gives an empty Text.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return Text();
  std::string path(buffer, size_t(n));
  const size_t slash = path.find_last_of('/');
  // "/usr/bin/app" gives "/usr/bin", and "/app" gives "/", since a slash at index 0 keeps the
  // root.
  path = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  return gbk(path);
}

}  // namespace platform::qt
