#include "platform/qt/kit/button.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/qt_text.h"

namespace platform::qt {
namespace {

// What a caption's glyphs in `ink` may paint: their drop shadow (1.2 pixels down) and antialiased
// edges included.
QRect painted_by_caption(const QRectF& ink) { return ink.adjusted(-2, -2, 2, 4).toAlignedRect(); }

// What two texts keep at their start and at their end, each one character short of all they share
// there: a changed character may reshape its neighbours (a ligature, a combining mark, kerning).
// Nothing when either runs right to left, where what is kept does not stand where it stood.
struct Kept {
  qsizetype start = 0;
  qsizetype end = 0;
};
Kept kept_ends(const QString& a, const QString& b) {
  for (const QString* text : {&a, &b}) {
    for (const char32_t u : text->toUcs4()) {
      switch (QChar::direction(u)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
          return {};
        default:
          break;
      }
    }
  }
  const qsizetype shorter = std::min(a.size(), b.size());
  Kept kept;
  while (kept.start < shorter && a[kept.start] == b[kept.start]) ++kept.start;
  while (kept.end < shorter - kept.start &&
         a[a.size() - 1 - kept.end] == b[b.size() - 1 - kept.end]) {
    ++kept.end;
  }
  if (kept.start > 0) --kept.start;
  if (kept.start > 0 && a[kept.start].isLowSurrogate()) --kept.start;
  if (kept.end > 0) --kept.end;
  if (kept.end > 0 && a[a.size() - kept.end].isLowSurrogate()) --kept.end;
  return kept;
}

// How far in from each side a button face's rounded corners and their sheen reach (the largest
// radius, 8, with its edge and antialiasing): further in, every column of a face is alike.
constexpr int FACE_END_WIDTH = 12;

// Draws a picture scaled down (never up) to fit `box`, centred.
void draw_fitted(QPainter& p, const QPixmap& picture, const QRectF& box) {
  if (picture.isNull() || box.width() <= 0 || box.height() <= 0) return;
  QSizeF size = picture.deviceIndependentSize();
  if (size.width() > box.width() || size.height() > box.height()) {
    size.scale(box.size(), Qt::KeepAspectRatio);
  }
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                      size.width(), size.height());
  p.drawPixmap(target, picture, QRectF(picture.rect()));
}

}  // namespace

KitButton::KitButton(Style style, QWidget* parent) : KitButton(style, ComponentLink(), parent) {}

KitButton::KitButton(Kind kind, const ComponentLink& link, QWidget* parent)
    : KitButton(kind == Kind::superbutton_ex   ? Style::super
                : kind == Kind::imagebutton_ex ? Style::image
                                               : Style::plain,
                link, parent) {
  connect(this, &QAbstractButton::clicked, this, [this] { user_event(Event::clicked); });
  take_part(true, false);
}

KitButton::KitButton(Style style, const ComponentLink& link, QWidget* parent)
    : HoverButton(parent), KitComponent(*this, link), style_(style) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void KitButton::apply_own(Prop prop, const Value& value) {
  switch (prop) {
    case Prop::caption:
      setText(shown_text(value_as_text_bytes(value)));
      break;
    case Prop::picture:
      set_picture(LazyPicture(value_as_text_bytes(value)));
      break;
    case Prop::picture_checked:
      set_picture_checked(LazyPicture(value_as_text_bytes(value)));
      break;
    case Prop::checked:
      set_checked_look(value_as_bool(value));
      break;
    default:
      break;
  }
}

void KitButton::setText(const QString& caption) {
  if (caption == caption_) return;
  // A picture button draws no caption; a button not on screen is painted whole when it shows. In
  // neither case is there a part to repaint, so the caption is not measured now (measuring loads
  // the font, which would hold back the window being made).
  if (style_ == Style::image || !isVisible()) {
    caption_ = caption;
    caption_laid_out_ = false;
    return;
  }
  const QRect before = content_rect();  // lays the old caption out
  const QStringList old_lines = caption_.split(QLatin1Char('\n'));
  const QStringList new_lines = caption.split(QLatin1Char('\n'));
  // A caption that is not empty is laid out a line for each of its lines.
  const bool same_lines =
      !caption_.isEmpty() && !caption.isEmpty() && old_lines.size() == new_lines.size();
  // Each changed line: what it keeps at its ends, and where the old text stood.
  struct Change {
    size_t line;
    Kept kept;
    QRectF old_part;  // between the kept ends
    QRectF old_rest;  // from the kept start to the line's end
    qreal old_end_x;  // where the kept end stood
  };
  std::vector<Change> changes;
  for (qsizetype i = 0; same_lines && i < old_lines.size(); ++i) {
    if (old_lines[i] == new_lines[i]) continue;
    const size_t line = size_t(i);
    const Kept kept = kept_ends(old_lines[i], new_lines[i]);
    const qsizetype end = old_lines[i].size() - kept.end;
    changes.push_back({line, kept, caption_line_box(line, kept.start, end),
                       caption_line_box(line, kept.start), caption_line_box(line, end).left()});
  }
  caption_ = caption;
  caption_laid_out_ = false;
  const QRect after = content_rect();
  if (!same_lines || after != before) {
    update(before | after);
    return;
  }
  // The caption stands where it stood: only the lines that changed are repainted, and of them the
  // part that changed (each second the running caption changes the count in its last line only),
  // with its shadow and antialiased edges.
  const QPointF ink = layout().ink.topLeft();
  QRegion changed;
  for (const Change& c : changes) {
    const qsizetype end = new_lines[qsizetype(c.line)].size() - c.kept.end;
    QRectF box = c.old_part | caption_line_box(c.line, c.kept.start, end);
    // A changed part of another width moves what the line keeps at its end: that is drawn again.
    if (c.kept.end > 0 && std::abs(caption_line_box(c.line, end).left() - c.old_end_x) > 0.01) {
      box = c.old_rest | caption_line_box(c.line, c.kept.start);
    }
    changed |= painted_by_caption(box.translated(ink)) & after;
  }
  update(changed);
}

void KitButton::set_picture(const LazyPicture& picture) {
  picture_ = picture;
  update();
}

void KitButton::set_picture_checked(const LazyPicture& picture) {
  picture_checked_ = picture;
  update();
}

void KitButton::set_checked_look(bool on) {
  if (on == checked_look_) return;
  checked_look_ = on;
  update();
}

void KitButton::set_palette(const Palette& palette) {
  palette_ = palette;
  update();
}

KitButton::Layout KitButton::layout() const {
  // Picture and caption side by side, centred together; one pixel right and down while pressed.
  Layout out;
  const bool is_hero = hero();
  QSizeF pic;
  if (!picture().isNull()) {
    pic = picture().deviceIndependentSize();
    const double room = height() - (is_hero ? 16.0 : 4.0);
    if (pic.height() > room) pic.scale(QSizeF(room * 4, room), Qt::KeepAspectRatio);
  }
  const QSizeF text_box = caption_size();
  const double gap = (!pic.isEmpty() && !caption_.isEmpty()) ? (is_hero ? 14.0 : 4.0) : 0.0;
  const double total = pic.width() + gap + (caption_.isEmpty() ? 0 : text_box.width());
  const double shift = isDown() ? 1 : 0;
  double x = (width() - total) / 2.0 + shift;
  if (!pic.isEmpty()) {
    out.picture = QRectF(x, (height() - pic.height()) / 2.0 + shift, pic.width(), pic.height());
    x += pic.width() + gap;
  }
  if (!caption_.isEmpty()) {
    out.caption = QRectF(x, shift, text_box.width() + 2, height());
    out.ink = QRectF(x, shift + (height() - text_box.height()) / 2.0, text_box.width(),
                     text_box.height());
  }
  return out;
}

QSizeF KitButton::caption_size() const {
  // The layout is asked for on every repaint, so it is made once per caption and font. Lines stand
  // as a painter's drawText puts them: the font's leading between them.
  if (!caption_laid_out_) {
    const QStringList texts =
        caption_.isEmpty() ? QStringList() : caption_.split(QLatin1Char('\n'));
    std::vector<std::unique_ptr<CaptionLine>> lines;
    if (caption_leading_ < 0) caption_leading_ = QFontMetricsF(font()).leading();
    const qreal leading = caption_leading_;
    qreal height = -leading;
    qreal width = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
      std::unique_ptr<CaptionLine> line;
      const size_t at = size_t(i);
      if (at < caption_lines_.size() && caption_lines_[at]->text == texts[i]) {
        line = std::move(caption_lines_[at]);
      } else {
        line = std::make_unique<CaptionLine>();
        line->text = texts[i];
        line->layout.setText(texts[i]);
        line->layout.setFont(font());
        // Kept shaped after the layout: the line is drawn twice for every time it is laid out.
        line->layout.setCacheEnabled(true);
        line->layout.beginLayout();
        QTextLine text_line = line->layout.createLine();
        text_line.setLineWidth(1e6);
        line->layout.endLayout();
      }
      height += leading;
      line->top = height;
      const QTextLine text_line = line->layout.lineAt(0);
      height += text_line.height();
      width = std::max(width, text_line.naturalTextWidth());
      lines.push_back(std::move(line));
    }
    caption_lines_ = std::move(lines);
    caption_size_ = caption_.isEmpty() ? QSizeF(0, 0) : QSizeF(width, std::max<qreal>(0, height));
    caption_laid_out_ = true;
  }
  return caption_size_;
}

QRectF KitButton::caption_line_box(size_t index, qsizetype from, qsizetype to) const {
  caption_size();
  const CaptionLine& line = *caption_lines_[index];
  const QTextLine text_line = line.layout.lineAt(0);
  QRectF box = text_line.naturalTextRect().translated(0, line.top);
  if (from > 0) box.setLeft(std::max(box.left(), text_line.cursorToX(int(from))));
  if (to >= 0 && to < line.text.size()) {
    box.setRight(std::max(box.left(), std::min(box.right(), text_line.cursorToX(int(to)))));
  }
  return box;
}

void KitButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    caption_lines_.clear();  // laid out in the old font
    caption_leading_ = -1;
    caption_laid_out_ = false;
  }
  HoverButton::changeEvent(e);
}

QRect KitButton::content_rect() const {
  const Layout l = layout();
  const QRect ink = l.ink.isEmpty() ? QRect() : painted_by_caption(l.ink);
  return (l.picture.toAlignedRect().adjusted(-1, -1, 1, 1) | ink) & rect();
}

void KitButton::draw_face(QPainter& p, const QRegion& repainted) {
  const FaceKey key{size(),   devicePixelRatioF(),   isEnabled(), hovered(),
                    isDown(), palette_.accent.rgba()};
  const int w = width();
  const int h = height();
  const int kept = std::min(w, 2 * FACE_END_WIDTH + 1);
  if (!(key == face_key_) || face_.isNull()) {
    face_key_ = key;
    face_ = QPixmap(QSize(kept, h) * key.pixel_ratio);
    face_.setDevicePixelRatio(key.pixel_ratio);
    face_.fill(Qt::transparent);
    QPainter fp(&face_);
    paint_face(fp, QSizeF(kept, h));
  }
  if (kept == w) {
    p.drawPixmap(0, 0, face_);
    return;
  }
  const qreal ratio = face_.devicePixelRatio();
  const auto columns = [ratio, h](int x, int width) {
    return QRectF(x * ratio, 0, width * ratio, h * ratio);
  };
  // Each piece only where it is repainted: a tick repaints a few glyphs in the middle.
  const auto draw = [&](const QRect& place, const QRectF& source) {
    if (repainted.intersects(place)) p.drawPixmap(QRectF(place), face_, source);
  };
  draw(QRect(0, 0, FACE_END_WIDTH, h), columns(0, FACE_END_WIDTH));
  draw(QRect(FACE_END_WIDTH, 0, w - 2 * FACE_END_WIDTH, h), columns(FACE_END_WIDTH, 1));
  draw(QRect(w - FACE_END_WIDTH, 0, FACE_END_WIDTH, h),
       columns(FACE_END_WIDTH + 1, FACE_END_WIDTH));
}

void KitButton::paint_face(QPainter& p, const QSizeF& size) {
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool enabled = isEnabled();
  const bool down = isDown();
  const bool is_hero = hero();
  QColor top, bottom, edge;
  if (!enabled) {
    top = bottom = QColor(243, 245, 247);
    edge = kDisabledEdge;
  } else if (is_hero) {
    const QColor base = palette_.accent;
    top = blend(base, kWhite, hovered() ? 0.22 : 0.12);
    bottom = base.darker(hovered() ? 100 : 108);
    if (down) top = bottom = base.darker(118);
    edge = base.darker(125);
  } else if (hovered() || down) {
    top = blend(palette_.accent, kWhite, down ? 0.60 : 0.78);
    bottom = blend(palette_.accent, kWhite, down ? 0.50 : 0.68);
    edge = palette_.accent;
  } else {
    top = kWhite;
    bottom = palette_.face.darker(103);
    edge = palette_.face_edge;
  }
  const double radius = is_hero ? 8 : 4;
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setPen(QPen(edge, 1));
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  if (is_hero && enabled && !down) {
    // A soft sheen over the upper half.
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 70));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -r.height() / 2), radius - 1, radius - 1);
  }
}

void KitButton::paint_image_button(QPainter& p, const QRectF& r) {
  const QPixmap& checked = picture_checked_.pixmap();
  const QPixmap& shown = checked_look_ && !checked.isNull() ? checked : picture();
  if (!shown.isNull()) {
    if (hovered() && isEnabled()) {
      p.setPen(Qt::NoPen);
      p.setBrush(blend(palette_.accent, kWhite, 0.82));
      p.drawRoundedRect(r, 4, 4);
    }
    draw_fitted(p, shown, r.adjusted(1, 1, -1, -1));
    return;
  }
  // No picture: a chevron in a soft tile, pointing the way the click will fold.
  QColor tile = blend(palette_.accent, kWhite, hovered() ? 0.70 : 0.84);
  if (isDown()) tile = blend(palette_.accent, kWhite, 0.55);
  p.setPen(QPen(palette_.face_edge, 1));
  p.setBrush(tile);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  const QPointF c = r.center();
  const double w = std::min(r.width(), r.height()) * 0.22;
  QPainterPath chevron;
  const double dir = checked_look_ ? -1 : 1;  // open: up (fold), closed: down (unfold)
  chevron.moveTo(c.x() - w * 1.4, c.y() - dir * w * 0.6);
  chevron.lineTo(c.x(), c.y() + dir * w * 0.7);
  chevron.lineTo(c.x() + w * 1.4, c.y() - dir * w * 0.6);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(isEnabled() ? palette_.accent_dark : kDisabledText, 2, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin));
  p.drawPath(chevron);
}

void KitButton::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (style_ == Style::image) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paint_image_button(p, QRectF(rect()));
    return;
  }
  draw_face(p, e->region());

  const bool enabled = isEnabled();
  const Layout l = layout();
  // Not drawn when outside the repainted part: a scaled picture is scaled whole for each draw.
  if (!l.picture.isEmpty() &&
      e->region().intersects(l.picture.toAlignedRect().adjusted(-1, -1, 1, 1))) {
    if (!enabled) p.setOpacity(0.45);
    // Only a picture taller than the button is scaled; the state pictures are drawn 1:1.
    if (l.picture.size() != picture().deviceIndependentSize()) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    p.drawPixmap(l.picture, picture(), QRectF(picture().rect()));
    p.setOpacity(1);
  }
  if (!l.caption.isEmpty()) {
    const bool is_hero = hero();
    QColor ink = palette_.text;
    if (!enabled) {
      ink = kDisabledText;
    } else if (is_hero) {
      ink = kWhite;
    } else if (hovered() || isDown()) {
      ink = palette_.accent_dark.darker(120);
    }
    // Only the lines in the repainted part are drawn: a tick repaints its changed line only.
    const QPointF at = l.ink.topLeft();
    for (size_t i = 0; i < caption_lines_.size(); ++i) {
      if (!e->region().intersects(painted_by_caption(caption_line_box(i).translated(at)))) continue;
      const QTextLayout& line = caption_lines_[i]->layout;
      const QPointF line_at = at + QPointF(0, caption_lines_[i]->top);
      if (is_hero && enabled) {
        p.setPen(QColor(0, 0, 0, 45));
        line.draw(&p, line_at + QPointF(0, 1.2));
      }
      p.setPen(ink);
      line.draw(&p, line_at);
    }
  }
}

}  // namespace platform::qt
