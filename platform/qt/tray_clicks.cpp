/*
 * Turns mouse events on Qt's X11 tray icon widget into the kit's click codes. tray_click_code maps
 * one event to a code, and TrayClickFilter, as an event filter, passes any nonzero code to its
 * report callback and swallows every press, release and double click on that widget.
 */
#include "platform/qt/tray_clicks.h"

#include <QMouseEvent>

namespace platform::qt {

int tray_click_code(QEvent::Type type, Qt::MouseButton button) {
  switch (type) {
    case QEvent::MouseButtonRelease:
      if (button == Qt::LeftButton) return 1;
      if (button == Qt::RightButton) return 3;
      return 0;
    case QEvent::MouseButtonDblClick:
      return button == Qt::LeftButton ? 2 : 0;
    default:
      return 0;
  }
}

TrayClickFilter::TrayClickFilter(QObject* parent, std::function<void(int)> report)
    : QObject(parent), report_(std::move(report)) {}

bool TrayClickFilter::is_tray_icon_window(const QObject* object) {
  return object != nullptr && object->isWidgetType() && object->inherits("QSystemTrayIconSys");
}

bool TrayClickFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick) {
    return false;
  }
  if (!is_tray_icon_window(watched)) return false;
  // A press maps to 0, so it is swallowed without being reported.
  const int code = tray_click_code(type, static_cast<QMouseEvent*>(event)->button());
  if (code != 0) report_(code);
  return true;  // Qt's tray would report the press as a click of its own
}

}  // namespace platform::qt
