/*
 * Polls a condition on a Qt timer and runs a callback once the condition clears, and checks window
 * exposure for such conditions. when_done_waiting defers the first look by a zero-delay timer, and
 * look then re-arms a 10 ms timer until the condition is false or 200 looks have passed.
 */
#include "platform/qt/wait_for_screen.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform::qt {
namespace {

constexpr int WAIT_STEP_MS = 10;
constexpr int WAIT_STEPS = 200;

void look(QObject* context, std::function<bool()> waiting, std::function<void()> then,
          int attempt) {
  // The attempt limit is checked first, so after 200 looks (about two seconds) waiting() is not
  // called again and then() runs.
  if (attempt < WAIT_STEPS && waiting()) {
    QTimer::singleShot(
        WAIT_STEP_MS, context,
        [context, waiting = std::move(waiting), then = std::move(then), attempt]() mutable {
          look(context, std::move(waiting), std::move(then), attempt + 1);
        });
    return;
  }
  then();
}

}  // namespace

void when_done_waiting(QObject* context, std::function<bool()> waiting,
                       std::function<void()> then) {
  QTimer::singleShot(0, context,
                     [context, waiting = std::move(waiting), then = std::move(then)]() mutable {
                       look(context, std::move(waiting), std::move(then), 0);
                     });
}

bool window_on_screen(const QWidget* widget) {
  const QWindow* shown_in = widget->window()->windowHandle();
  return shown_in != nullptr && shown_in->isExposed();
}

bool a_shown_window_is_off_screen() {
  for (const QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && !window->isExposed()) return true;
  }
  return false;
}

}  // namespace platform::qt
