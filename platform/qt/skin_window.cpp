/*
 * A frameless top-level window that draws its own frame, title band, icon, caption and two title
 * buttons. The frame is drawn from a skin picture in nine parts, or from a default gradient when
 * there is none. The palette is derived from the skin's title band. set_skin and set_icon only
 * store pictures and mark them untaken; take_pictures reads them once, on the next paint or
 * colours() call, and emits colours_changed. Any change drops the cached background, which the
 * next paint rebuilds. Dragging the title band moves the window, and closing goes out as
 * close_requested unless closing_allowed_ is set.
 */
#include "platform/qt/skin_window.h"

#include <QCloseEvent>
#include <QEnterEvent>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/qt/wayland_session.h"

namespace platform::qt {
namespace {

// The size of both title buttons; resizeEvent places them with it, and paint_background uses it to
// end the caption before them.
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 22;

// Draws `skin` over `target` in nine parts: corners at their size, edges stretched one way, the
// body both ways. Margins are clamped to what the picture and the target can hold.
void draw_nine_parts(QPainter& p, const QPixmap& skin, const QRect& target, int top, int side,
                     int bottom) {
  const int sw = skin.width();
  const int sh = skin.height();
  // Example: a 40 x 40 skin on a 100 x 30 target with top 30 clamps top to min(20, 15) = 15; a
  // bottom of 4 stays 4, under min((40 - 15) / 2, 15) = 12.
  top = std::clamp(top, 0, std::min(sh / 2, target.height() / 2));
  bottom = std::clamp(bottom, 0, std::min((sh - top) / 2, target.height() / 2));
  side = std::clamp(side, 0, std::min(sw / 2, target.width() / 2));
  // Four cut positions per axis make three spans, with the middle span taking whatever the margins
  // leave.
  const int src_x[4] = {0, side, sw - side, sw};
  const int src_y[4] = {0, top, sh - bottom, sh};
  // QRect's right() and bottom() are inclusive, so the far edges are right() + 1 and bottom() + 1.
  const int dst_x[4] = {target.left(), target.left() + side, target.right() + 1 - side,
                        target.right() + 1};
  const int dst_y[4] = {target.top(), target.top() + top, target.bottom() + 1 - bottom,
                        target.bottom() + 1};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const QRect src(src_x[col], src_y[row], src_x[col + 1] - src_x[col],
                      src_y[row + 1] - src_y[row]);
      const QRect dst(dst_x[col], dst_y[row], dst_x[col + 1] - dst_x[col],
                      dst_y[row + 1] - dst_y[row]);
      // Parts with a zero margin are empty and skipped.
      if (src.isEmpty() || dst.isEmpty()) continue;
      p.drawPixmap(dst, skin, src);
    }
  }
}

}  // namespace

// Averages the colour of the top rows, height × SKIN_TITLE_HEIGHT / 100 of them but at least 1 and
// at most the height, weighting each pixel by its alpha. A null skin or all-transparent rows give
// the default accent.
QColor title_band_colour(const QImage& skin) {
  if (skin.isNull()) return Palette().accent;
  const QImage img = skin.convertToFormat(QImage::Format_ARGB32);
  const int rows = std::min(img.height(), std::max(1, img.height() * SKIN_TITLE_HEIGHT / 100));
  double r = 0, g = 0, b = 0, weight = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = img.pixel(x, y);
      const double a = qAlpha(px) / 255.0;
      // Near-white and near-black pixels (text, highlights, outlines) say little about the hue.
      const int lightness = QColor(px).lightness();
      // An opaque pixel of lightness 240 counts 0.05 and one of lightness 100 counts 1; a fully
      // transparent pixel counts 0.
      const double w = a * ((lightness > 235 || lightness < 25) ? 0.05 : 1.0);
      r += qRed(px) * w;
      g += qGreen(px) * w;
      b += qBlue(px) * w;
      weight += w;
    }
  }
  if (weight <= 0) return Palette().accent;
  return QColor(int(r / weight), int(g / weight), int(b / weight));
}

// ---------------------------------------------------------------------------------------------
TitleButton::TitleButton(Glyph glyph, QWidget* parent) : HoverButton(parent), glyph_(glyph) {
  // With NoFocus, clicking a title button does not take keyboard focus from the components.
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kButtonWidth, kButtonHeight);
  setToolTip(glyph == Glyph::close ? QString::fromUtf8("关闭") : QString::fromUtf8("最小化"));
}

void TitleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  if (hovered() || isDown()) {
    // On hover the close button fills red and the minimise button translucent white; pressed
    // states use a darker red or a translucent black.
    QColor fill = glyph_ == Glyph::close ? QColor(0xE5, 0x48, 0x4D) : QColor(255, 255, 255, 64);
    if (isDown()) fill = glyph_ == Glyph::close ? QColor(0xC4, 0x33, 0x38) : QColor(0, 0, 0, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
  }
  const QPointF c = r.center();
  QPen pen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap);
  // A faint shadow keeps the glyph readable on light skins.
  QPen shadow(QColor(0, 0, 0, 60), 1.6, Qt::SolidLine, Qt::RoundCap);
  // The shadow is drawn first, 0.8 px lower, then the white glyph on top of it.
  for (int pass = 0; pass < 2; ++pass) {
    p.setPen(pass == 0 ? shadow : pen);
    const double dy = pass == 0 ? 0.8 : 0;
    if (glyph_ == Glyph::close) {
      p.drawLine(QPointF(c.x() - 4.5, c.y() - 4.5 + dy), QPointF(c.x() + 4.5, c.y() + 4.5 + dy));
      p.drawLine(QPointF(c.x() + 4.5, c.y() - 4.5 + dy), QPointF(c.x() - 4.5, c.y() + 4.5 + dy));
    } else {
      p.drawLine(QPointF(c.x() - 5, c.y() + 1 + dy), QPointF(c.x() + 5, c.y() + 1 + dy));
    }
  }
}

// ---------------------------------------------------------------------------------------------
SkinWindow::SkinWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  // Closing never deletes the widget.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The background covers every pixel, so Qt need not clear what it is about to draw over.
  setAttribute(Qt::WA_OpaquePaintEvent);
  minimise_ = new TitleButton(TitleButton::Glyph::minimise, this);
  close_ = new TitleButton(TitleButton::Glyph::close, this);
  // The close button only emits close_requested, the same path closeEvent takes; minimising acts
  // at once.
  connect(close_, &QAbstractButton::clicked, this, [this] { emit close_requested(); });
  connect(minimise_, &QAbstractButton::clicked, this, [this] { showMinimized(); });
  watch_window(this);
}

void SkinWindow::set_skin(const LazyPicture& skin) {
  skin_ = skin;
  // The palette is recomputed from the new skin at the next take_pictures.
  skin_taken_ = false;
  invalidate_background();
  update();
}

void SkinWindow::take_pictures() {
  if (!skin_taken_) {
    skin_taken_ = true;
    // Emits colours_changed once after each set_skin, even when the colours come out the same.
    colours_ = Palette::from_accent(title_band_colour(skin_.pixmap().toImage()));
    emit colours_changed(colours_);
  }
  if (!icon_taken_) {
    icon_taken_ = true;
    if (!icon_.pixmap().isNull()) setWindowIcon(QIcon(icon_.pixmap()));
  }
}

const Palette& SkinWindow::colours() {
  take_pictures();
  return colours_;
}

void SkinWindow::set_caption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // The caption is baked into the cached pixmaps, so the whole cache goes even though only the
  // title band is repainted.
  background_.clear();
  update(title_band());
}

void SkinWindow::set_icon(const LazyPicture& icon) {
  icon_ = icon;
  icon_taken_ = false;
  invalidate_background();
  update();
}

void SkinWindow::set_emblem_place(const QRect& place) {
  if (place == emblem_place_) return;
  emblem_place_ = place;
  invalidate_background();
}

QRect SkinWindow::emblem_rect() const {
  // Empty without a place or an icon. Otherwise the square takes the place's shorter side and its
  // left edge, but sits at a fixed height below the title band, whatever the place's own top is.
  if (emblem_place_.isEmpty() || icon_.pixmap().isNull()) return QRect();
  const int side = std::min(emblem_place_.width(), emblem_place_.height());
  return QRect(emblem_place_.left(), SKIN_TITLE_HEIGHT + 14, side, side);
}

void SkinWindow::invalidate_background() {
  background_.clear();
  update();
}

void SkinWindow::resizeEvent(QResizeEvent*) {
  background_.clear();
  // 2 pixels from the top, 4 apart, the close control 4 from the right edge.
  close_->move(width() - kButtonWidth - 4, 2);
  minimise_->move(width() - 2 * kButtonWidth - 8, 2);
  close_->raise();
  minimise_->raise();
}

void SkinWindow::paint_default(QPainter& p) {
  const QRectF r(rect());
  QLinearGradient body(r.topLeft(), r.bottomLeft());
  body.setColorAt(0, QColor(246, 251, 254));
  body.setColorAt(1, QColor(226, 240, 248));
  p.fillRect(r, body);
  QLinearGradient band(0, 0, 0, SKIN_TITLE_HEIGHT);
  band.setColorAt(0, colours_.accent.lighter(112));
  band.setColorAt(1, colours_.accent.darker(106));
  p.fillRect(QRectF(0, 0, r.width(), SKIN_TITLE_HEIGHT), band);
  p.setPen(QPen(colours_.accent_dark, 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset puts the 1-pixel outline exactly on the outermost pixels.
  p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

void SkinWindow::paint_background(QPainter& p) {
  if (skin_.pixmap().isNull()) {
    paint_default(p);
  } else {
    // The window colour shows through any transparent parts of the skin.
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    draw_nine_parts(p, skin_.pixmap(), rect(), SKIN_TITLE_HEIGHT, SKIN_BORDER, SKIN_BORDER);
  }
  p.setRenderHint(QPainter::Antialiasing);
  const QRect emblem = emblem_rect();
  if (!emblem.isEmpty()) p.drawPixmap(emblem, icon_.pixmap());
  // The title band: the icon at 20 x 20, then the title text from x = 32. The title is drawn in
  // the regular face the rest of the window uses: a bold face would be one more font file held
  // in memory for one line of text.
  int x = 10;
  if (!icon_.pixmap().isNull()) {
    p.drawPixmap(QRect(6, 4, 20, 20), icon_.pixmap());
    x = 32;
  }
  p.setFont(kit_font(QString::fromUtf8("微软雅黑"), 9));
  const QRect text_box(x, 0, width() - x - 2 * kButtonWidth - 12, SKIN_TITLE_HEIGHT);
  p.setPen(QColor(0, 0, 0, 70));
  // The dark copy is drawn 1 px lower as a shadow under the white caption.
  p.drawText(text_box.translated(0, 1), Qt::AlignVCenter | Qt::AlignLeft, caption_);
  p.setPen(Qt::white);
  p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

// Renders the whole background at the device pixel ratio. If the body inside the border, emblem
// aside, is one colour, only the frame strips and the emblem are kept as pixmaps and the body is
// filled with body_fill_ at paint time; otherwise the full picture is kept as one piece.
void SkinWindow::cache_background() {
  const double dpr = devicePixelRatioF();
  QImage full(size() * dpr, QImage::Format_RGB32);
  full.setDevicePixelRatio(dpr);
  {
    QPainter p(&full);
    paint_background(p);
  }
  background_.clear();
  body_fill_ = QColor();
  const QRect body = rect().adjusted(SKIN_BORDER, SKIN_TITLE_HEIGHT, -SKIN_BORDER, -SKIN_BORDER);
  const QRect emblem = emblem_rect() & body;
  // Is the body, the emblem aside, one colour? (Pictures of another pixel ratio are kept whole.)
  bool one_colour = dpr == 1 && !body.isEmpty();
  QRgb colour = 0;
  bool first = true;
  for (int y = body.top(); one_colour && y <= body.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(full.constScanLine(y));
    for (int x = body.left(); x <= body.right(); ++x) {
      if (emblem.contains(x, y)) continue;
      if (first) {
        colour = line[x];
        first = false;
      } else if (line[x] != colour) {
        one_colour = false;
        break;
      }
    }
  }
  // first is still true when no pixel was compared, such as a body wholly covered by the emblem.
  if (!one_colour || first) {
    background_.push_back({rect(), QPixmap::fromImage(full)});
    return;
  }
  body_fill_ = QColor::fromRgb(colour);
  // Subtracting the body leaves the frame as a few rectangles: the title band, the two side
  // borders and the bottom border.
  for (const QRect& r : QRegion(rect()).subtracted(QRegion(body))) {
    background_.push_back({r, QPixmap::fromImage(full.copy(r))});
  }
  if (!emblem.isEmpty()) background_.push_back({emblem, QPixmap::fromImage(full.copy(emblem))});
}

void SkinWindow::paintEvent(QPaintEvent*) {
  // The components are painted after the window, in the colours this gives them.
  take_pictures();
  if (background_.empty()) cache_background();
  QPainter p(this);
  // body_fill_ is invalid when the whole picture was cached as one piece.
  if (body_fill_.isValid()) {
    p.fillRect(rect().adjusted(SKIN_BORDER, SKIN_TITLE_HEIGHT, -SKIN_BORDER, -SKIN_BORDER),
               body_fill_);
  }
  for (const Piece& piece : background_) p.drawPixmap(piece.place.topLeft(), piece.picture);
}

void SkinWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && title_band().contains(e->position().toPoint())) {
    // Where the compositor can move the window itself, that move is used; otherwise the press
    // starts a manual drag, remembering the grab point's offset from the frame's corner.
    if (start_compositor_move(this)) {
      e->accept();
      return;
    }
    dragging_ = true;
    drag_offset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    e->accept();
    return;
  }
  QWidget::mousePressEvent(e);
}

void SkinWindow::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) {
    // Each move repositions the window and reports it; the release reports once more.
    move(e->globalPosition().toPoint() - drag_offset_);
    emit moved_by_user();
    e->accept();
    return;
  }
  QWidget::mouseMoveEvent(e);
}

void SkinWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_ && e->button() == Qt::LeftButton) {
    dragging_ = false;
    emit moved_by_user();
    e->accept();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void SkinWindow::closeEvent(QCloseEvent* e) {
  if (closing_allowed_) {
    e->accept();
    return;
  }
  // The runtime asks the program, then destroys the window itself.
  e->ignore();
  // The close is refused here, and the window closes only once closing_allowed_ is set.
  emit close_requested();
}

void SkinWindow::changeEvent(QEvent* e) {
  // Emitted for any window state change, such as minimising or restoring, before the base
  // handling.
  if (e->type() == QEvent::WindowStateChange) emit state_changed();
  QWidget::changeEvent(e);
}

}  // namespace platform::qt
