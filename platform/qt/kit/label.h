/*
 * Declares the label widget; presses and releases are accepted, so a click on a label does not
 * reach the widget holding it.
 */
#pragma once

#include <QLabel>
#include <QMouseEvent>

#include "platform/qt/kit/kit_component.h"

namespace platform::qt {

// LabelEx.
class KitLabel : public QLabel, public KitComponent {
  Q_OBJECT
 public:
  KitLabel(const ComponentLink& link, QWidget* parent);
  void set_palette(const Palette& palette) override;

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace platform::qt
