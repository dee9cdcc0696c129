// The tray icon's clicks as the kit reports them: 1 when the left button is released on the icon,
// 2 for a left double click, 3 when the right button is released. So a double click gives 1, 2, 1
// (press, release, double click, release), and a handler that hides and shows the window on 1
// leaves it as it was. Qt's own tray reports on the press, and a double click as press then double
// click, which hides a shown window for good.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

namespace platform::qt {

// The kit's code for one mouse event on the tray icon, 0 for none.
int tray_click_code(QEvent::Type type, Qt::MouseButton button);

// Watches the application's events for the mouse events of Qt's tray icon window (a widget Qt
// makes itself when it docks the icon in an X11 tray), reports their codes and keeps them from
// Qt's tray, which would report its own. Where the tray is not such a widget (a desktop's tray
// service), nothing passes through here and Qt's own reasons are used.
class TrayClickFilter : public QObject {
 public:
  TrayClickFilter(QObject* parent, std::function<void(int)> report);
  static bool is_tray_icon_window(const QObject* object);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(int)> report_;
};

}  // namespace platform::qt
