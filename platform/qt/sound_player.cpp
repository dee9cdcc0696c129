#include "platform/qt/sound_player.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/qt/child_process.h"
#include "platform/qt/sound_helper_protocol.h"
#include "platform/qt/wait_for_screen.h"

namespace platform::qt {
namespace {

// A helper whose report pipe has closed is looked at again this often until it can be reaped.
constexpr int REAP_STEP_MS = 2;
// At the end a killed helper gets this long to be reaped; one stuck in the kernel is left behind.
constexpr int SHUTDOWN_REAP_MS = 2000;

// The WAV data as a file in memory, handed to the helper as its standard input: nothing is
// written to disk and nothing is left behind, whichever way the helper ends. -1 when it cannot
// be made.
int wav_in_memory(const QByteArray& wav) {
  const int fd = memfd_create("duty_pause_wav", MFD_CLOEXEC);
  if (fd < 0) return -1;
  qsizetype written = 0;
  while (written < wav.size()) {
    const ssize_t n = write(fd, wav.constData() + written, size_t(wav.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += n;
  }
  // Read from its start, whether through the descriptor or by opening it again.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

struct SoundPlayer::Helper {
  Request request;
  pid_t pid = -1;
  int report_fd = -1;
  QSocketNotifier* notifier = nullptr;
  std::string partial_line;
};

SoundPlayer::SoundPlayer(QObject* parent, QString helper_path)
    : QObject(parent),
      helper_path_(helper_path.isEmpty() ? default_helper_path() : std::move(helper_path)) {}

SoundPlayer::~SoundPlayer() {
  for (const std::unique_ptr<Helper>& helper : helpers_) kill_child_group(helper->pid);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(SHUTDOWN_REAP_MS);
  for (const std::unique_ptr<Helper>& helper : helpers_) {
    delete helper->notifier;
    close(helper->report_fd);
    while (waitpid(helper->pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

bool SoundPlayer::audio_output_available() const { return output_available_ == 1; }
int SoundPlayer::wav_playing() const { return wav_outstanding_; }
bool SoundPlayer::mp3_playing() const { return mp3_requested_ != mp3_over_; }
int SoundPlayer::mp3_plays_begun() const { return mp3_plays_begun_; }
bool SoundPlayer::helper_started() const { return helper_started_; }
int SoundPlayer::helpers_running() const { return helpers_running_; }

QString SoundPlayer::default_helper_path() {
  const QString beside =
      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(SOUND_HELPER_NAME));
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStringLiteral(SOUND_HELPER_BUILT);
}

template <typename F>
void SoundPlayer::post(F&& f) {
  QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void SoundPlayer::play_wav(const QByteArray& wav) {
  ++wav_outstanding_;
  post([this, wav] { carry_out({Kind::wav, wav, {}, 1, 0}); });
  start_soon();
}

void SoundPlayer::play_mp3(const QString& path, int count) {
  {
    // Numbered and queued in one step, so that they are carried out in the order of their numbers.
    std::lock_guard lock(request_mutex_);
    const uint64_t number = ++mp3_requested_;
    post([this, path, count, number] { carry_out({Kind::mp3, {}, path, count, number}); });
  }
  start_soon();
}

void SoundPlayer::stop_all() {
  if (!start_requested_) return;  // nothing was ever asked to play
  post([this] { stop_everything(); });
}

bool SoundPlayer::wait_until_ready(int timeout_ms) {
  start_now();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);  // requests already made
  // Nothing is playing that would look: a helper that only looks.
  if (output_available_ < 0 && helpers_.empty()) start_helper({Kind::probe, {}, {}, 0, 0});
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (output_available_ < 0) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void SoundPlayer::carry_out(Request request) {
  if (!started_) {
    waiting_.push_back(std::move(request));
    return;
  }
  if (request.kind == Kind::mp3) {
    // One MP3 at a time: a new request stops the one playing, whether or not it can play itself.
    for (const std::unique_ptr<Helper>& helper : helpers_) {
      if (helper->request.kind == Kind::mp3) kill_child_group(helper->pid);
    }
    mp3_plays_begun_ = 0;
    if (request.count < 1 || request.path.isEmpty() || !QFileInfo(request.path).isFile()) {
      settle(request);
      return;
    }
  } else if (request.wav.isEmpty()) {
    settle(request);
    return;
  }
  start_helper(std::move(request));
}

void SoundPlayer::start_helper(Request request) {
  std::vector<std::string> args;
  int input_fd = -1;
  const std::string parent = std::to_string(getpid());
  if (request.kind == Kind::mp3) {
    args = {SOUND_MODE_MP3, parent, QFile::encodeName(request.path).toStdString(),
            std::to_string(request.count)};
  } else if (request.kind == Kind::probe) {
    args = {SOUND_MODE_PROBE, parent};
  } else {
    args = {SOUND_MODE_WAV, parent};
    input_fd = wav_in_memory(request.wav);
    request.wav.clear();  // the helper has its own copy
    if (input_fd < 0) {
      settle(request);
      return;
    }
  }
  const ChildProcess child =
      spawn_child(QFile::encodeName(helper_path_).toStdString(), args, input_fd, SOUND_REPORT_FD);
  if (input_fd >= 0) close(input_fd);
  if (child.pid < 0) {
    if (output_available_ < 0) output_available_ = 0;
    settle(request);
    return;
  }
  helper_started_ = true;
  ++helpers_running_;
  auto helper = std::make_unique<Helper>();
  helper->request = std::move(request);
  helper->pid = child.pid;
  helper->report_fd = child.report_fd;
  helper->notifier = new QSocketNotifier(child.report_fd, QSocketNotifier::Read, this);
  Helper* raw = helper.get();
  connect(helper->notifier, &QSocketNotifier::activated, this, [this, raw] { read_reports(raw); });
  helpers_.push_back(std::move(helper));
}

void SoundPlayer::read_reports(Helper* helper) {
  char buffer[256];
  for (;;) {
    const ssize_t n = read(helper->report_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) break;  // the helper has ended
    helper->partial_line.append(buffer, size_t(n));
    size_t end;
    while ((end = helper->partial_line.find('\n')) != std::string::npos) {
      const std::string line = helper->partial_line.substr(0, end);
      helper->partial_line.erase(0, end + 1);
      const std::string output_prefix = std::string(SOUND_REPORT_OUTPUT) + " ";
      if (line.rfind(output_prefix, 0) == 0) {
        output_available_ = line.substr(output_prefix.size()) == "1" ? 1 : 0;
      } else if (line == SOUND_REPORT_BEGUN && helper->request.kind == Kind::mp3 &&
                 helper->request.number == mp3_requested_) {
        ++mp3_plays_begun_;
      }
    }
  }
  helper->notifier->setEnabled(false);
  reap(helper, 0);
}

void SoundPlayer::reap(Helper* helper, int attempt) {
  const pid_t reaped = waitpid(helper->pid, nullptr, WNOHANG);
  if (reaped == 0) {
    // Its pipe closed as it ended; it is not quite gone yet.
    QTimer::singleShot(REAP_STEP_MS * (attempt < 50 ? 1 : 10), this,
                       [this, helper, attempt] { reap(helper, attempt + 1); });
    return;
  }
  helper->notifier->deleteLater();  // its signal may be running
  close(helper->report_fd);
  --helpers_running_;
  // A helper that ended without saying whether there is an output has played nothing.
  if (output_available_ < 0) output_available_ = 0;
  settle(helper->request);
  for (auto it = helpers_.begin(); it != helpers_.end(); ++it) {
    if (it->get() == helper) {
      helpers_.erase(it);
      break;
    }
  }
}

void SoundPlayer::settle(const Request& request) {
  if (request.kind == Kind::wav) {
    --wav_outstanding_;
  } else if (request.kind == Kind::mp3 && mp3_over_ < request.number) {
    mp3_over_ = request.number;
  }
}

void SoundPlayer::stop_everything() {
  for (const Request& request : waiting_) settle(request);
  waiting_.clear();
  // Each settles when its process has ended.
  for (const std::unique_ptr<Helper>& helper : helpers_) kill_child_group(helper->pid);
}

void SoundPlayer::start_soon() {
  if (start_requested_.exchange(true)) return;
  // Once the window being made is on screen: a helper starting meanwhile would hold it back.
  post([this] {
    when_done_waiting(
        this, [this] { return !started_ && a_shown_window_is_off_screen(); },
        [this] { start_now(); });
  });
}

void SoundPlayer::start_now() {
  start_requested_ = true;
  if (started_) return;
  started_ = true;
  std::vector<Request> waiting;
  waiting.swap(waiting_);
  for (Request& request : waiting) carry_out(std::move(request));
}

}  // namespace platform::qt
