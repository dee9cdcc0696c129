/*
 * Declares the group-box widget: a caption write from the model becomes the drawn caption, the
 * palette is kept for painting, and presses and releases stop at the box.
 */
#pragma once

#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include "platform/qt/kit/kit_component.h"

namespace platform::qt {

// MinutesboxEx: the group box; holds the components placed inside it.
class KitGroupBox : public QWidget, public KitComponent {
  Q_OBJECT
 public:
  KitGroupBox(const ComponentLink& link, QWidget* parent);
  void set_caption(const QString& caption);
  QString caption() const { return caption_; }
  void set_palette(const Palette& palette) override;

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void paintEvent(QPaintEvent*) override;
  // Accepted, so a press inside the box goes no further up to the widgets holding it.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

 private:
  QString caption_;
  Palette palette_;
};

}  // namespace platform::qt
