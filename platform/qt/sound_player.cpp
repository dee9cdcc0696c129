#include "platform/qt/sound_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <thread>

namespace platform::qt {
namespace {

// The sound thread starts once a shown window has been exposed, looking every few milliseconds
// for at most this long; a window that never gets exposed does not keep the sounds away.
constexpr int WINDOW_WAIT_STEP_MS = 10;
constexpr int WINDOW_WAIT_STEPS = 200;
// At the end the sound thread gets this long to stop its sounds; an audio server that hangs is
// left behind rather than waited for.
constexpr unsigned long SHUTDOWN_WAIT_MS = 2000;

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent, QString module_path)
    : QObject(parent),
      module_path_(module_path.isEmpty() ? default_module_path() : std::move(module_path)),
      thread_(new QThread),
      worker_(new QObject) {
  thread_->setObjectName(QStringLiteral("sound"));
  worker_->moveToThread(thread_);
  // The first thing the thread does: load the module and make the engine.
  post([this] {
    QLibrary library(module_path_);
    auto make = reinterpret_cast<MakeSoundEngine>(library.resolve(MAKE_SOUND_ENGINE));
    if (make != nullptr) engine_ = make(&counters_);
    module_loaded_ = engine_ != nullptr;
    if (engine_ == nullptr) counters_.output_available = 0;
    // The library stays loaded for the program's life: the engine and Qt's media back end
    // keep threads and objects of their own.
  });
}

SoundPlayer::~SoundPlayer() {
  if (started_) {
    post([this] {
      delete engine_;
      engine_ = nullptr;
      QThread::currentThread()->quit();
    });
    if (!thread_->wait(SHUTDOWN_WAIT_MS)) return;  // left running: the process is ending
  }
  delete worker_;
  delete thread_;
}

QString SoundPlayer::default_module_path() {
  const QString beside =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(SOUND_MODULE_NAME));
  if (QFileInfo(beside).isFile()) return beside;
  return QStringLiteral(SOUND_MODULE_BUILT);
}

template <typename F>
void SoundPlayer::post(F&& f) {
  QMetaObject::invokeMethod(worker_, std::forward<F>(f), Qt::QueuedConnection);
}

void SoundPlayer::play_wav(const QByteArray& wav) {
  ++counters_.wav_outstanding;
  post([this, wav] {
    if (engine_ != nullptr) {
      engine_->play_wav(wav);
    } else {
      --counters_.wav_outstanding;
    }
  });
  start_soon();
}

void SoundPlayer::play_mp3(const QString& path, int count) {
  {
    // Numbered and queued in one step, so the sound thread sees the numbers in order.
    std::lock_guard lock(request_mutex_);
    const uint64_t request = ++counters_.mp3_requested;
    post([this, path, count, request] {
      if (engine_ != nullptr) {
        engine_->play_mp3(path, count, request);
      } else if (counters_.mp3_over < request) {
        counters_.mp3_over = request;
      }
    });
  }
  start_soon();
}

void SoundPlayer::stop_all() {
  if (!start_requested_) return;  // nothing was ever asked to play
  post([this] {
    if (engine_ != nullptr) engine_->stop_all();
  });
}

bool SoundPlayer::wait_until_ready(int timeout_ms) {
  start_now();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (counters_.output_available < 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void SoundPlayer::start_soon() {
  if (start_requested_.exchange(true)) return;
  // From the UI thread's loop: by then the window that is being made has been shown.
  QMetaObject::invokeMethod(
      this, [this] { start_when_window_shown(0); }, Qt::QueuedConnection);
}

void SoundPlayer::start_when_window_shown(int attempt) {
  if (started_) return;
  if (attempt < WINDOW_WAIT_STEPS) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (window->isVisible() && !window->isExposed()) {
        QTimer::singleShot(WINDOW_WAIT_STEP_MS, this,
                           [this, attempt] { start_when_window_shown(attempt + 1); });
        return;
      }
    }
  }
  start_now();
}

void SoundPlayer::start_now() {
  start_requested_ = true;
  if (started_.exchange(true)) return;
  thread_->start();
}

}  // namespace platform::qt
