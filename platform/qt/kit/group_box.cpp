#include "platform/qt/kit/group_box.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/qt/qt_text.h"

namespace platform::qt {

KitGroupBox::KitGroupBox(const ComponentLink& link, QWidget* parent)
    : QWidget(parent), KitComponent(*this, link) {
  take_part(true, true);
}

void KitGroupBox::apply_own(Prop prop, const Value& value) {
  if (prop == Prop::caption) set_caption(shown_text(value_as_text_bytes(value)));
}

void KitGroupBox::set_caption(const QString& caption) {
  caption_ = caption;
  update();
}

void KitGroupBox::set_palette(const Palette& palette) {
  palette_ = palette;
  update();
}

void KitGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(palette_.face_edge, 1));
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawRoundedRect(r, 6, 6);
  if (caption_.isEmpty()) return;
  // The regular face in the accent colour: a bold face would be one more font file in memory.
  p.setFont(font());
  const QFontMetricsF fm(font());
  const QRectF text_box(14, 4, fm.horizontalAdvance(caption_) + 4, 26);
  // An accent tick before the caption, then a hairline under the caption band.
  p.setPen(Qt::NoPen);
  p.setBrush(palette_.accent);
  p.drawRoundedRect(QRectF(8, 11, 3, 12), 1.5, 1.5);
  p.setPen(palette_.accent_dark);
  p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft, caption_);
  p.setPen(QPen(
      QColor(palette_.face_edge.red(), palette_.face_edge.green(), palette_.face_edge.blue(), 140),
      1));
  p.drawLine(QPointF(8, 33.5), QPointF(r.right() - 8, 33.5));
}

}  // namespace platform::qt
