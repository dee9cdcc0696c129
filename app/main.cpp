// The program: Qt's application object, the real runtime, the assistant's entry; then the exit
// routines and a bounded wait for the workers still running.
#include <QApplication>
#include <cstdlib>

#include "platform/qt/qt_runtime.h"

#if defined(DUTY_PAUSE_WITH_PROGRAM)
#include "assistant/program.h"
#else
#include "assistant/main_window_design.h"
#if __has_include("resources/media.h")
#include "resources/media.h"
#define DUTY_PAUSE_WITH_MEDIA 1
#endif
#endif

namespace {

// Workers get this long to finish once the window is gone; their sleeps end at once by then.
constexpr int WORKER_GRACE_MS = 3000;

int run_program(platform::qt::QtRuntime& runtime) {
#if defined(DUTY_PAUSE_WITH_PROGRAM)
  (void)runtime;
  return assistant::program_entry();
#else
  platform::WindowDesign design = assistant::main_window_design();
#if defined(DUTY_PAUSE_WITH_MEDIA)
  for (auto& part : design.components) {
    if (part.id == assistant::skin_frame.component) {
      part.properties.emplace_back(platform::Prop::skin_picture,
                                   platform::Bytes(resources::SKIN_LIGHT_BLUE));
    }
  }
#endif
  // The window grows to its full height as the assistant's start-up makes it do.
  const int32_t window = runtime.load_design_window(design, {});
  const platform::ComponentAddress self{window, 0};
  runtime.set_timer(runtime.native_window_handle(window), "pkjm", 10, [&runtime, self] {
    const int32_t height = platform::get_int(self, platform::Prop::height);
    if (height >= 500) {
      runtime.kill_timer(runtime.native_window_handle(self.window), "pkjm");
      return;
    }
    platform::set_component_property(self, platform::Prop::height, height + 10);
    platform::set_component_property(self, platform::Prop::top,
                                     platform::get_int(self, platform::Prop::top) - 5);
  });
  runtime.run_message_loop();
  return 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("澄枫·劳逸钟"));
  QApplication::setDesktopFileName(QStringLiteral("duty_pause"));
  int code = 0;
  bool workers_done = true;
  {
    platform::qt::QtRuntime runtime;
    platform::install_runtime(&runtime);
    code = run_program(runtime);
    // The window is gone: sleeps end at once and writes are dropped, so workers finish quickly.
    runtime.begin_shutdown();
    workers_done = runtime.wait_for_workers(WORKER_GRACE_MS);
    runtime.run_exit_routines();
    if (!workers_done) {
      // A worker is still running: leave without destroying what it may still touch.
      std::fflush(nullptr);
      std::_Exit(code);
    }
    platform::install_runtime(nullptr);
  }
  return code;
}
