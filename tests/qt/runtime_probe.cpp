// Drives single services of the real runtime, for the end-to-end tests:
//   runtime_probe wav            plays the built-in welcome sound (WAV from memory)
//   runtime_probe mp3 FILE N     plays an MP3 file N times
//   runtime_probe stop FILE      starts the MP3, stops all sound after 300 ms
//   runtime_probe monitor        switches the monitor off and on again
// A sound run lasts until the sound has finished (at most 20 s); each prints what it saw.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/qt/monitor_power.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/sound_player.h"
#include "resources/media.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: runtime_probe wav | mp3 FILE COUNT | stop FILE | monitor\n");
    return 2;
  }
  platform::qt::QtRuntime runtime;
  platform::install_runtime(&runtime);
  const std::string mode = argv[1];
  if (mode == "monitor") {
    void* display = nullptr;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      display = x11->display();
    }
    std::printf("X display: %s\n", display != nullptr ? "yes" : "no");
    runtime.set_monitor_power(0, true);
    runtime.set_monitor_power(0, false);
    // Asking again (the monitor is on by now) tells whether the server has the extension.
    std::printf("DPMS: %s\n", platform::qt::force_monitor_power(display, false) ? "yes" : "no");
    platform::install_runtime(nullptr);
    return 0;
  }
  std::printf("audio output: %s\n", runtime.sounds().audio_output_available() ? "yes" : "no");
  if (mode == "wav") {
    runtime.play_sound_data(platform::Bytes(resources::SOUND_WELCOME));
  } else if ((mode == "mp3" || mode == "stop") && argc >= 3) {
    const int count = mode == "mp3" && argc >= 4 ? std::atoi(argv[3]) : 1;
    runtime.play_mp3_files(count, platform::gbk(argv[2]));
    if (mode == "stop") QTimer::singleShot(300, [&runtime] { runtime.stop_all_sound(); });
  } else {
    return 2;
  }
  // Wait until nothing plays any more (giving the players a moment to start).
  QElapsedTimer clock;
  clock.start();
  bool started = false;
  while (clock.elapsed() < 20'000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool playing = runtime.sounds().mp3_playing() || runtime.sounds().wav_playing() > 0;
    started = started || playing;
    if (!playing && clock.elapsed() > 1500) break;
  }
  std::printf("played: %s, %lld ms\n", started ? "yes" : "no",
              static_cast<long long>(clock.elapsed()));
  platform::install_runtime(nullptr);
  return 0;
}
