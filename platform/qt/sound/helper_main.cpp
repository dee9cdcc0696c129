// The sound helper: plays one sound and ends (see sound_helper_protocol.h). It runs as a child of
// the program, which kills it (and whatever it started) to cut its sound short.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/qt/sound/multimedia_engine.h"
#include "platform/qt/sound/wav_check.h"
#include "platform/qt/sound_helper_protocol.h"

namespace {

using namespace platform::qt;

// Far more than any sound the program has; larger data is not read into memory.
constexpr size_t MAX_WAV_BYTES = 64 << 20;

void report(const std::string& word) {
  const std::string line = word + "\n";
  ssize_t sent;
  do {
    sent = write(SOUND_REPORT_FD, line.data(), line.size());
  } while (sent < 0 && errno == EINTR);
}

// All that can be read from `fd`, or nothing when it cannot be read or holds more than `limit`.
std::optional<std::string> read_all(int fd, size_t limit) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    if (data.size() + size_t(n) > limit) return std::nullopt;
    data.append(buffer, size_t(n));
  }
}

// `data` as a file in memory that the sound effect can open by path: /proc/self/fd/N, or "".
QString file_in_memory(const std::string& data) {
  const int fd = memfd_create("duty_pause_sound_wav", MFD_CLOEXEC);
  if (fd < 0) return {};
  size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    written += size_t(n);
  }
  return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// Everything the helper does with Qt, which is all gone when this returns: the player and its
// audio output first (the engine), then the application. Returns the exit status.
int play(int argc, char** argv, const std::string& mode, const QString& file, int count) {
  QCoreApplication app(argc, argv);
  const bool output = MultimediaEngine::has_output();
  report(std::string(SOUND_REPORT_OUTPUT) + (output ? " 1" : " 0"));
  if (!output || mode == SOUND_MODE_PROBE) return SOUND_EXIT_PLAYED;

  int status = SOUND_EXIT_PLAYED;
  MultimediaEngine engine([] { report(SOUND_REPORT_BEGUN); },
                          [&status](bool played) {
                            status = played ? SOUND_EXIT_PLAYED : SOUND_EXIT_CANNOT_PLAY;
                            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                          });
  if (mode == SOUND_MODE_WAV) {
    // The data is open on the standard input; it is checked before the sound effect sees it.
    const std::optional<std::string> wav = read_all(STDIN_FILENO, MAX_WAV_BYTES);
    const std::optional<int64_t> length_ms = wav ? playable_wav_length_ms(*wav) : std::nullopt;
    if (!length_ms) return SOUND_EXIT_CANNOT_PLAY;
    const QString path = file_in_memory(*wav);
    if (path.isEmpty()) return SOUND_EXIT_CANNOT_PLAY;
    engine.play_wav(path, *length_ms);
  } else if (mode == SOUND_MODE_MP3) {
    engine.play_mp3(file, count);
  } else {
    return SOUND_EXIT_USAGE;
  }
  app.exec();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return SOUND_EXIT_USAGE;
  const std::string mode = argv[1];
  // Ends with the program, however the program ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(std::atol(argv[2]))) return SOUND_EXIT_PLAYED;
  // Whatever this helper starts (GStreamer's plugin scanner) does not hold the report pipe open.
  fcntl(SOUND_REPORT_FD, F_SETFD, FD_CLOEXEC);
  const QString file = argc >= 4 ? QFile::decodeName(argv[3]) : QString();
  const int count = argc >= 5 ? std::atoi(argv[4]) : 1;

  const int status = play(argc, argv, mode, file, count);
  // Ends here, without the exit handlers. Qt Multimedia keeps one connection to the sound server
  // for the whole process, and its exit handler disconnects it without taking the lock of the
  // thread that serves it; should the server say something at that moment (as it does when the
  // sink falls idle after the sound), both threads take the connection apart at once and the
  // audio library aborts. All this helper made is gone by now; the kernel closes the connection
  // with the process, which the server takes as any client's leaving.
  _exit(status);
}
