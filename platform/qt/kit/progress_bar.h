#pragma once

#include <QMouseEvent>
#include <QRectF>
#include <QWidget>

#include "platform/qt/kit/kit_component.h"

namespace platform::qt {

// ProgressbarEx: a rounded track with a fill of position / maximum; a maximum of 0 or below shows
// an empty bar.
class KitProgress : public QWidget, public KitComponent {
  Q_OBJECT
 public:
  KitProgress(const ComponentLink& link, QWidget* parent);
  void set_maximum(int maximum);
  void set_position(int position);
  int maximum() const { return maximum_; }
  int position() const { return position_; }
  double fraction() const;  // what is filled, 0..1
  void set_palette(const Palette& palette) override;

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

 private:
  // The filled part in whole pixels, as drawn: a change of position or maximum repaints only when
  // this changes, and then only the strip between the old and the new end.
  QRectF fill_rect() const;
  void refill(const QRectF& before);
  int maximum_ = 0;
  int position_ = 0;
  Palette palette_;
};

}  // namespace platform::qt
