#include "platform/qt/kit/combo_box.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>

#include "platform/qt/qt_text.h"

namespace platform::qt {

KitCombo::KitCombo(QWidget* parent) : KitCombo(parent, ComponentLink()) {}

KitCombo::KitCombo(QWidget* parent, const ComponentLink& link)
    : QComboBox(parent), KitComponent(*this, link) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  set_palette(Palette());
}

KitCombo::KitCombo(const ComponentLink& link, QWidget* parent) : KitCombo(parent, link) {
  connect(this, &QComboBox::activated, this, [this](int index) {
    user_write(Prop::current_item, int32_t(index + 1));
    user_event(Event::item_chosen);
  });
  take_part(true, false);
}

void KitCombo::apply_own(Prop prop, const Value& value) {
  switch (prop) {
    case Prop::items: {
      const QSignalBlocker quiet(this);
      clear();
      for (const Text& item : value_as_list(value)) addItem(shown_text(item));
      // New items leave the current item as it was (none when it is no longer there).
      setCurrentIndex(model_int(Prop::current_item) - 1);
      break;
    }
    case Prop::current_item: {
      const QSignalBlocker quiet(this);
      setCurrentIndex(value_as_int(value) - 1);
      update();
      break;
    }
    default:
      break;
  }
}

void KitCombo::set_palette(const Palette& palette) {
  palette_ = palette;
  list_styled_ = false;
  update();
}

void KitCombo::showPopup() {
  // The list is styled when it is first opened, not while the window is being made: styling it
  // makes the popup and a style sheet, which would hold the window back.
  if (!list_styled_) {
    view()->setStyleSheet(
        QString("QAbstractItemView { border: 1px solid %1; background: white; outline: 0; "
                "selection-background-color: %2; selection-color: white; padding: 2px; }")
            .arg(palette_.face_edge.name(), palette_.accent.name()));
    list_styled_ = true;
  }
  // The list is a window of its own, and a styled one: it does not take the box's font by itself.
  view()->setFont(font());
  QComboBox::showPopup();
}

void KitCombo::changeEvent(QEvent* e) {
  // Qt makes the whole drop-down list (its window, view and menu) to pass it a new font. Until the
  // list is first opened there is none to pass it to, and making it would hold back the window
  // being made; the list takes the font when it opens.
  if (e->type() == QEvent::FontChange && findChild<QAbstractItemView*>() == nullptr) {
    QWidget::changeEvent(e);
    return;
  }
  QComboBox::changeEvent(e);
}

void KitCombo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool hover = underMouse();
  QColor edge = hover || hasFocus() ? palette_.accent : palette_.face_edge;
  if (!isEnabled()) edge = kDisabledEdge;
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, kWhite);
  fill.setColorAt(1, hover ? blend(palette_.accent, kWhite, 0.86) : palette_.face.darker(102));
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, 4, 4);
  const double arrow_w = std::min(18.0, r.height());
  p.setPen(QPen(blend(edge, kWhite, 0.3), 1));
  p.drawLine(QPointF(r.right() - arrow_w, r.top() + 5),
             QPointF(r.right() - arrow_w, r.bottom() - 5));
  const QPointF c(r.right() - arrow_w / 2, r.center().y());
  QPainterPath chevron;
  chevron.moveTo(c.x() - 3.5, c.y() - 1.5);
  chevron.lineTo(c.x(), c.y() + 2);
  chevron.lineTo(c.x() + 3.5, c.y() - 1.5);
  p.setPen(QPen(isEnabled() ? palette_.accent_dark : kDisabledText, 1.6, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(chevron);
  p.setFont(font());
  p.setPen(isEnabled() ? palette_.text : kDisabledText);
  const QRectF text_box(r.left() + 7, r.top(), r.width() - arrow_w - 10, r.height());
  p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font()).elidedText(currentText(), Qt::ElideRight, int(text_box.width())));
}

}  // namespace platform::qt
