#pragma once

#include <QAbstractButton>

namespace platform::qt {

// A drawn button that knows whether the pointer is over it and repaints when that changes.
class HoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit HoverButton(QWidget* parent) : QAbstractButton(parent) {}

 protected:
  bool hovered() const { return hovered_; }
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool hovered_ = false;
};

}  // namespace platform::qt
