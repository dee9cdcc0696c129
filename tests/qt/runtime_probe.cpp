// Drives single services of the real runtime, for the end-to-end tests:
//   runtime_probe wav            plays the built-in welcome sound (WAV from memory)
//   runtime_probe mp3 FILE N     plays an MP3 file N times
//   runtime_probe stop FILE      starts the MP3, stops all sound 1 s after it began
//   runtime_probe monitor        switches the monitor off and on again
//   runtime_probe message FLAGS [TITLE | --no-title]
//                                shows the plain message box (titled 澄枫： unless a title is given
//                                or left out), prints the answer
//   runtime_probe ask            shows the skinned two-button box, prints the answer
//   runtime_probe open DIR       shows the open-file dialog for "*.mp3" in DIR, prints the path
// A sound run lasts until the sound is over (at most 60 s); each prints what it saw.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <optional>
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
  if (mode == "message" && argc >= 3) {
    std::optional<platform::Text> title = platform::gbk("澄枫：");
    if (argc >= 4) {
      title = std::strcmp(argv[3], "--no-title") == 0 ? std::nullopt
                                                      : std::optional(platform::gbk(argv[3]));
    }
    const int32_t answer = runtime.show_message_box(
        platform::gbk("配置模块出现意外，可能导致无法正常保存！详情请咨询澄枫。"),
        std::atoi(argv[2]), title);
    std::printf("answer: %d\n", answer);
    return 0;
  }
  if (mode == "ask") {
    const int32_t answer = runtime.exui_gaojixinxikuangEX_qitamingling(
        0, platform::gbk("确定退出 澄枫·劳逸钟？"), platform::Bytes(resources::PICTURE_MESSAGE_BOX),
        platform::Bytes(resources::WINDOW_ICON), platform::gbk("信息 :"),
        platform::Bytes(resources::SWATCH_LIGHT_BLUE), platform::gbk("是的"),
        platform::gbk("不要"));
    std::printf("answer: %d\n", answer);
    return 0;
  }
  if (mode == "open" && argc >= 3) {
    const platform::Text path = runtime.open_file_dialog(
        0, platform::gbk(argv[2]),
        platform::gbk("选择一首工作结束时提示的铃音（右击 铃音 按钮可恢复默认铃音）："),
        {{platform::gbk("MP3 铃音"), platform::gbk("*.mp3")}});
    std::printf("path: %s\n", platform::utf8(path).c_str());
    return 0;
  }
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
  platform::qt::SoundPlayer& sounds = runtime.sounds();
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer heard;  // since the MP3 to be stopped began; read by the poll below until the end
  if (mode == "wav") {
    runtime.play_sound_data(platform::Bytes(resources::SOUND_WELCOME));
  } else if ((mode == "mp3" || mode == "stop") && argc >= 3) {
    const int count = mode == "mp3" && argc >= 4 ? std::atoi(argv[3]) : 1;
    runtime.play_mp3_files(count, platform::gbk(argv[2]));
    if (mode == "stop") {
      // Stopped 1 s into the sound itself, however long the sound thread took to start it.
      QTimer* poll = new QTimer(&app);
      QObject::connect(poll, &QTimer::timeout, [&sounds, &runtime, &heard, poll] {
        if (sounds.mp3_plays_begun() == 0) return;
        if (!heard.isValid()) heard.start();
        if (heard.elapsed() >= 1000) {
          runtime.stop_all_sound();
          poll->stop();
        }
      });
      poll->start(10);
    }
  } else {
    return 2;
  }
  // A request counts as playing from the moment it is made until its sound is over.
  while (clock.elapsed() < 60'000 && (sounds.mp3_playing() || sounds.wav_playing() > 0)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  std::printf("audio output: %s\n", sounds.audio_output_available() ? "yes" : "no");
  std::printf("plays begun: %d\n", sounds.mp3_plays_begun());
  std::printf("played: %s, %lld ms\n", sounds.helper_started() ? "yes" : "no",
              static_cast<long long>(clock.elapsed()));
  platform::install_runtime(nullptr);
  return 0;
}
