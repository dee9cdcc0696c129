/*
 * Shows a component's check box and keeps it and the model in step. A click, which Qt has already
 * applied to the checked state, is written to the model before `clicked` is raised. Model changes
 * to the caption or the checked state come back through apply_own. Painting draws a rounded box,
 * with a tick when checked, and the caption beside it, coloured by the palette, hover and the
 * enabled state.
 */
#include "platform/qt/kit/check_box.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/qt/qt_text.h"

namespace platform::qt {

KitCheckBox::KitCheckBox(const ComponentLink& link, QWidget* parent)
    : HoverButton(parent), KitComponent(*this, link) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // Qt has already flipped the box: the model holds the new state before the handler runs.
  connect(this, &QAbstractButton::clicked, this, [this](bool checked) {
    user_write(Prop::checked, checked);
    user_event(Event::clicked);
  });
  take_part(true, false);
}

void KitCheckBox::apply_own(Prop prop, const Value& value) {
  if (prop == Prop::caption) setText(shown_text(value_as_text_bytes(value)));
  if (prop == Prop::checked) setChecked(value_as_bool(value));
}

void KitCheckBox::set_palette(const Palette& palette) {
  palette_ = palette;
  update();
}

void KitCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The box is at most 14 pixels square and shrinks to leave a pixel above and below in short
  // widgets: at height 12 it is 10 pixels, with its top at 1.
  const double side = std::min(14.0, height() - 2.0);
  const QRectF box(2.5, (height() - side) / 2.0, side, side);
  const bool enabled = isEnabled();
  if (isChecked()) {
    const QColor fill =
        enabled ? (hovered() ? palette_.accent.lighter(110) : palette_.accent) : kDisabledEdge;
    p.setPen(QPen(enabled ? palette_.accent_dark : kDisabledEdge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 3, 3);
    QPainterPath tick;
    // The tick's points are fractions of the side, so the tick scales with the box.
    tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
    tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
    tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
    p.setPen(QPen(kWhite, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  } else {
    p.setPen(QPen(
        enabled ? (hovered() ? palette_.accent : palette_.face_edge.darker(110)) : kDisabledEdge,
        1));
    p.setBrush(kWhite);
    p.drawRoundedRect(box, 3, 3);
  }
  p.setFont(font());
  p.setPen(enabled ? (hovered() ? palette_.accent_dark : palette_.text) : kDisabledText);
  // The caption fills what is right of the box after a 6-pixel gap and is cut with an ellipsis to
  // fit.
  const QRectF text_box(box.right() + 6, 0, width() - box.right() - 6, height());
  p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(text_box.width())));
}

}  // namespace platform::qt
