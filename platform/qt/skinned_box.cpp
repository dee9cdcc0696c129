/*
 * Lays out, places, draws and drags the modal two-button box. The constructor builds the picture,
 * the wrapped text and the two buttons, and connects each button so exec() ends with its number.
 * showEvent sizes the box to that layout, puts the close control in the title band and centres the
 * box. paintEvent draws the band, icon, title and border, since the dialog has no frame, and the
 * mouse handlers let the band drag the box.
 */
#include "platform/qt/skinned_box.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qt/skin_window.h"

namespace platform::qt {

SkinnedBox::SkinnedBox(QWidget* owner, const Content& content, const Palette& colours)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), content_(content), colours_(colours) {
  setModal(true);
  setWindowTitle(content.title);
  if (!content.icon.isNull()) setWindowIcon(QIcon(content.icon));

  auto* outer = new QVBoxLayout(this);
  // The top margin is the title band's height plus 16, so nothing the layout places falls under
  // the band that paintEvent draws.
  outer->setContentsMargins(18, SKIN_TITLE_HEIGHT + 16, 18, 14);
  outer->setSpacing(16);

  auto* body = new QHBoxLayout();
  body->setSpacing(14);
  if (!content.picture.isNull()) {
    auto* picture = new QLabel(this);
    picture->setPixmap(content.picture);
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedSize(content.picture.deviceIndependentSize().toSize().expandedTo(QSize(1, 1)));
    body->addWidget(picture, 0, Qt::AlignTop);
  }
  label_ = new QLabel(content.text, this);
  label_->setWordWrap(true);
  label_->setFont(kit_font(QString::fromUtf8("微软雅黑"), 10));
  label_->setMinimumWidth(220);
  label_->setMaximumWidth(420);
  label_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, colours.text);
  label_->setPalette(pal);
  body->addWidget(label_, 1);
  outer->addLayout(body);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->setSpacing(10);
  first_ = new KitButton(KitButton::Style::plain, this);
  second_ = new KitButton(KitButton::Style::plain, this);
  // index is 1 for the first button and 2 for the second; each lambda captures it by value, so
  // they end the box with done(1) and done(2).
  int index = 1;
  for (KitButton* b : {first_, second_}) {
    b->setText(index == 1 ? content.first_button : content.second_button);
    b->setFont(kit_font(QString::fromUtf8("微软雅黑"), 9));
    // Width is the text's advance plus 28 of padding, at least 76: text 40 px wide gives 76, text
    // 60 px wide gives 88.
    b->setFixedSize(std::max(76, b->fontMetrics().horizontalAdvance(b->text()) + 28), 28);
    b->set_palette(colours);
    connect(b, &QAbstractButton::clicked, this, [this, index] { done(index); });
    buttons->addWidget(b);
    ++index;
  }
  outer->addLayout(buttons);

  auto* close = new TitleButton(TitleButton::Glyph::close, this);
  close->move(0, 0);  // placed in showEvent, once the size is known
  connect(close, &QAbstractButton::clicked, this, [this] { done(0); });
  // showEvent finds the control again by this name, since no member holds it.
  close->setObjectName("close");
}

QString SkinnedBox::text() const { return label_->text(); }

void SkinnedBox::showEvent(QShowEvent* e) {
  // Runs first, so width() and height() below are the laid-out size.
  adjustSize();
  if (auto* close = findChild<TitleButton*>("close")) {
    // Sits 4 px from the right edge, centred in the band: a control 20 high goes at y = (28 - 20)
    // / 2 = 4.
    close->move(width() - close->width() - 4, (SKIN_TITLE_HEIGHT - close->height()) / 2);
    close->raise();
  }
  // Centred on the owner when there is one on screen, else on the screen.
  QRect area;
  if (parentWidget() != nullptr && parentWidget()->isVisible()) {
    area = parentWidget()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // The area stays invalid with no visible owner and no primary screen; the box is then left where
  // it is.
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
}

void SkinnedBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  p.fillRect(r, content_.background);
  QLinearGradient band(0, 0, 0, SKIN_TITLE_HEIGHT);
  band.setColorAt(0, colours_.accent.lighter(112));
  band.setColorAt(1, colours_.accent.darker(106));
  p.fillRect(QRectF(0, 0, r.width(), SKIN_TITLE_HEIGHT), band);
  int x = 9;
  if (!content_.icon.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(x, (SKIN_TITLE_HEIGHT - 18) / 2, 18, 18), content_.icon);
    // The title starts at 9, or at 33 after the 18-px icon and its gap.
    x += 24;
  }
  // Regular, as the main window's title: no bold face loaded for one line.
  p.setFont(kit_font(QString::fromUtf8("微软雅黑"), 9));
  // The 40 px left free at the right are for the close control.
  const QRect text_box(x, 0, width() - x - 40, SKIN_TITLE_HEIGHT);
  // A translucent dark copy one pixel lower, under the white text, gives the title a shadow.
  p.setPen(QColor(0, 0, 0, 70));
  p.drawText(text_box.translated(0, 1), Qt::AlignVCenter | Qt::AlignLeft, content_.title);
  p.setPen(Qt::white);
  p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft, content_.title);
  p.setPen(QPen(colours_.accent_dark, 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the 1-px border on the edge pixels, not split across two.
  p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

void SkinnedBox::mousePressEvent(QMouseEvent* e) {
  // Only a left press inside the title band starts a drag; other presses go to the dialog.
  if (e->button() == Qt::LeftButton && e->position().y() < SKIN_TITLE_HEIGHT) {
    dragging_ = true;
    // Keeps the cursor's offset from the frame's top-left, so the box moves without jumping under
    // the cursor.
    drag_offset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  QDialog::mousePressEvent(e);
}

void SkinnedBox::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) {
    move(e->globalPosition().toPoint() - drag_offset_);
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void SkinnedBox::mouseReleaseEvent(QMouseEvent* e) {
  // Any button's release ends a drag.
  dragging_ = false;
  QDialog::mouseReleaseEvent(e);
}

}  // namespace platform::qt
