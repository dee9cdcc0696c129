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

#include "platform/qt/sound_engine.h"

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

struct SoundPlayer::ThreadSide {
  QString module_path;
  SoundCounters counters;
  std::atomic<bool> module_loaded{false};
  SoundEngine* engine = nullptr;  // sound thread only
};

SoundPlayer::SoundPlayer(QObject* parent, QString module_path)
    : QObject(parent), side_(new ThreadSide), thread_(new QThread), worker_(new QObject) {
  side_->module_path = module_path.isEmpty() ? default_module_path() : std::move(module_path);
  thread_->setObjectName(QStringLiteral("sound"));
  worker_->moveToThread(thread_);
  // The first thing the thread does: load the module and make the engine.
  post([side = side_] {
    QLibrary library(side->module_path);
    auto make = reinterpret_cast<MakeSoundEngine>(library.resolve(MAKE_SOUND_ENGINE));
    if (make != nullptr) side->engine = make(&side->counters);
    side->module_loaded = side->engine != nullptr;
    if (side->engine == nullptr) side->counters.output_available = 0;
    // The library stays loaded for the program's life: the engine and Qt's media back end
    // keep threads and objects of their own.
  });
}

SoundPlayer::~SoundPlayer() {
  if (started_) {
    post([side = side_] {
      delete side->engine;
      side->engine = nullptr;
      QThread::currentThread()->quit();
    });
    // A thread stuck in the audio server is left running with what it uses: the process is
    // ending.
    if (!thread_->wait(SHUTDOWN_WAIT_MS)) return;
  }
  delete worker_;
  delete thread_;
  delete side_;
}

bool SoundPlayer::audio_output_available() const { return side_->counters.output_available == 1; }
int SoundPlayer::wav_playing() const { return side_->counters.wav_outstanding; }
bool SoundPlayer::mp3_playing() const {
  return side_->counters.mp3_requested != side_->counters.mp3_over;
}
int SoundPlayer::mp3_plays_begun() const { return side_->counters.mp3_plays_begun; }
bool SoundPlayer::module_loaded() const { return side_->module_loaded; }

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
  ++side_->counters.wav_outstanding;
  post([side = side_, wav] {
    if (side->engine != nullptr) {
      side->engine->play_wav(wav);
    } else {
      --side->counters.wav_outstanding;
    }
  });
  start_soon();
}

void SoundPlayer::play_mp3(const QString& path, int count) {
  {
    // Numbered and queued in one step, so the sound thread sees the numbers in order.
    std::lock_guard lock(request_mutex_);
    const uint64_t request = ++side_->counters.mp3_requested;
    post([side = side_, path, count, request] {
      if (side->engine != nullptr) {
        side->engine->play_mp3(path, count, request);
      } else if (side->counters.mp3_over < request) {
        side->counters.mp3_over = request;
      }
    });
  }
  start_soon();
}

void SoundPlayer::stop_all() {
  if (!start_requested_) return;  // nothing was ever asked to play
  post([side = side_] {
    if (side->engine != nullptr) side->engine->stop_all();
  });
}

bool SoundPlayer::wait_until_ready(int timeout_ms) {
  start_now();
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (side_->counters.output_available < 0) {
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
