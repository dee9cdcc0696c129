// Holding back work that would delay a window being made from getting on screen (starting a
// process, making the tray icon) until the window is there.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace platform::qt {

// Runs `then` on `context`'s thread once `waiting()` gives false, looking after the current event
// and then every few milliseconds; after about two seconds `then` runs anyway, so a window that
// never gets on screen does not hold it back for good. Nothing runs once `context` is gone.
void when_done_waiting(QObject* context, std::function<bool()> waiting, std::function<void()> then);

// Whether some top-level window has been shown but is not on screen (exposed) yet.
bool a_shown_window_is_off_screen();

// Whether the window `widget` stands in is on screen (made and exposed).
bool window_on_screen(const QWidget* widget);

}  // namespace platform::qt
