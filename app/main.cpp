// The program: Qt's application object, the real runtime, the assistant's entry; then the exit
// routines and a bounded wait for the workers still running.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "assistant/program.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/wayland_session.h"

namespace {

// Workers get this long to finish once the window is gone; their sleeps end at once by then.
constexpr int WORKER_GRACE_MS = 3000;

}  // namespace

int main(int argc, char** argv) {
  // On a Wayland session the window runs on XWayland when it is there.
  platform::qt::choose_display_platform(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8("澄枫·劳逸钟"));
  QApplication::setDesktopFileName(QStringLiteral("duty_pause"));
  int code = 0;
  {
    platform::qt::QtRuntime runtime;
    platform::install_runtime(&runtime);
    code = assistant::program_entry();
    // The window is gone: sleeps end at once and writes are dropped, so workers finish quickly.
    runtime.begin_shutdown();
    const bool workers_done = runtime.wait_for_workers(WORKER_GRACE_MS);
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
