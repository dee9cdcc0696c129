/*
 * Draws a progress bar from the model's position and maximum and repaints as little as it can when
 * either changes. Each setter takes the fill rectangle before the change, stores the new value,
 * and hands the old rectangle to refill. refill compares it with the new one and repaints nothing,
 * the whole bar, or a strip around the moving end.
 */
#include "platform/qt/kit/progress_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace platform::qt {

KitProgress::KitProgress(const ComponentLink& link, QWidget* parent)
    : QWidget(parent), KitComponent(*this, link) {
  take_part(true, true);
}

void KitProgress::apply_own(Prop prop, const Value& value) {
  // Each write sets one value; the other is whatever was last written here, not read from the
  // model.
  if (prop == Prop::position) set_position(value_as_int(value));
  if (prop == Prop::maximum) set_maximum(value_as_int(value));
}

void KitProgress::set_maximum(int maximum) {
  // An unchanged value returns early, so a repeated write costs no repaint.
  if (maximum == maximum_) return;
  const QRectF before = fill_rect();
  maximum_ = maximum;
  refill(before);
}

void KitProgress::set_position(int position) {
  if (position == position_) return;
  const QRectF before = fill_rect();
  position_ = position;
  refill(before);
}

double KitProgress::fraction() const {
  // A maximum or position of zero or below gives an empty bar; a position past the maximum fills
  // it, e.g. 150 of 100 gives 1.
  if (maximum_ <= 0 || position_ <= 0) return 0;
  return std::min(1.0, static_cast<double>(position_) / maximum_);
}

void KitProgress::set_palette(const Palette& palette) {
  palette_ = palette;
  update();
}

QRectF KitProgress::fill_rect() const {
  const double f = fraction();
  if (f <= 0) return QRectF();
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (r.width() <= 0 || r.height() <= 0) return QRectF();
  QRectF fill = r;
  // At least as wide as it is tall, so the rounded ends fit. On a 100x20 bar the inner box is
  // 96x16, and 5% gives round(4.8) = 5, widened to 16.
  fill.setWidth(std::max(r.height(), std::round(r.width() * f)));
  return fill;
}

void KitProgress::refill(const QRectF& before) {
  const QRectF after = fill_rect();
  if (after == before) return;
  // Filling from empty or draining to empty changes the whole bar, so it is repainted whole.
  if (before.isEmpty() || after.isEmpty()) {
    update();
    return;
  }
  // Only the strip between the two ends changes, with the rounded end's width on either side.
  const double radius = std::min(6.0, height() / 2.0);
  // For example, at height 20 with the end moving from 50 to 60: radius 6, so the strip runs from
  // 43 to 61.
  const double from = std::min(before.right(), after.right()) - radius - 1;
  const double to = std::max(before.right(), after.right()) + 1;
  update(QRectF(from, 0, to - from, height()).toAlignedRect());
}

void KitProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = std::min(6.0, r.height() / 2);
  QLinearGradient track(r.topLeft(), r.bottomLeft());
  track.setColorAt(0, blend(palette_.accent, QColor(230, 234, 238), 0.9).darker(104));
  track.setColorAt(1, QColor(250, 251, 252));
  p.setPen(QPen(palette_.face_edge, 1));
  p.setBrush(track);
  p.drawRoundedRect(r, radius, radius);
  const QRectF fill = fill_rect();
  if (fill.isEmpty()) return;
  QLinearGradient g(fill.topLeft(), fill.bottomLeft());
  g.setColorAt(0, blend(palette_.accent, kWhite, 0.35));
  g.setColorAt(0.5, palette_.accent);
  g.setColorAt(1, palette_.accent.darker(112));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(fill, radius - 1, radius - 1);
  QLinearGradient sheen(fill.topLeft(), QPointF(fill.left(), fill.center().y()));
  sheen.setColorAt(0, QColor(255, 255, 255, 90));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.setBrush(sheen);
  p.drawRoundedRect(fill.adjusted(0, 0, 0, -fill.height() / 2), radius - 1, radius - 1);
}

}  // namespace platform::qt
