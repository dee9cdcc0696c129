/*
 * Tracks whether the pointer is over a button and repaints it on each entry and exit.
 */
#include "platform/qt/kit/hover_button.h"

#include <QEnterEvent>

namespace platform::qt {

void HoverButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void HoverButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

}  // namespace platform::qt
