// The sound helper: plays one sound and ends (see sound_helper_protocol.h). It runs as a child of
// the program, which kills it (and whatever it started) to cut its sound short.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/sound/multimedia_engine.h"
#include "platform/qt/sound_helper_protocol.h"

namespace {

using namespace platform::qt;

void report(const std::string& word) {
  const std::string line = word + "\n";
  ssize_t sent;
  do {
    sent = write(SOUND_REPORT_FD, line.data(), line.size());
  } while (sent < 0 && errno == EINTR);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  // Ends with the program, however the program ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != static_cast<pid_t>(std::atol(argv[2]))) return 0;
  // Whatever this helper starts (GStreamer's plugin scanner) does not hold the report pipe open.
  fcntl(SOUND_REPORT_FD, F_SETFD, FD_CLOEXEC);
  const QString file = argc >= 4 ? QFile::decodeName(argv[3]) : QString();
  const int count = argc >= 5 ? std::atoi(argv[4]) : 1;

  QCoreApplication app(argc, argv);
  const bool output = MultimediaEngine::has_output();
  report(std::string(SOUND_REPORT_OUTPUT) + (output ? " 1" : " 0"));
  if (!output || mode == SOUND_MODE_PROBE) return 0;

  MultimediaEngine engine([] { report(SOUND_REPORT_BEGUN); },
                          [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
  if (mode == SOUND_MODE_WAV) {
    // The data is open on the standard input (a file in memory); the sound effect reads a path.
    engine.play_wav(QStringLiteral("/proc/self/fd/0"));
  } else if (mode == SOUND_MODE_MP3) {
    engine.play_mp3(file, count);
  } else {
    return 2;
  }
  return app.exec();
}
