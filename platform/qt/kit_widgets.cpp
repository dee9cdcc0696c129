#include "platform/qt/kit_widgets.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/qt/wait_for_screen.h"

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

QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                          a.blueF() * (1 - t) + b.blueF() * t,
                          a.alphaF() * (1 - t) + b.alphaF() * t);
}

const QColor kWhite(255, 255, 255);
const QColor kDisabledText(160, 166, 172);
const QColor kDisabledEdge(214, 218, 222);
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

Palette Palette::from_accent(const QColor& accent) {
  Palette p;
  p.accent = accent;
  p.accent_dark = accent.darker(135);
  p.face = blend(kWhite, accent, 0.04);
  p.face_edge = blend(accent, kWhite, 0.55);
  p.text = blend(QColor(34, 40, 48), accent.darker(200), 0.25);
  return p;
}

QFont kit_font(const QString& design_family, int points) {
  // The first of each list that is installed; Qt looks when the font is first drawn or measured,
  // so asking for one reads no font list while the window is being made.
  static const QStringList sans = {
      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")};
  static const QStringList serif = {
      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif SC"),
      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")};
  const bool song =
      design_family == QString::fromUtf8("宋体") || design_family == QString::fromUtf8("新宋体");
  QFont font(song ? serif : sans);
  // Places and sizes are pixels, so the text is sized in pixels too (points at 96 dots per inch).
  font.setPixelSize(
      std::max(8, static_cast<int>(std::lround((points > 0 ? points : 9) * 96.0 / 72.0))));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// ---------------------------------------------------------------------------------------------
void HoverButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void HoverButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

KitButton::KitButton(Style style, QWidget* parent) : HoverButton(parent), style_(style) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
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

// ---------------------------------------------------------------------------------------------
KitCheckBox::KitCheckBox(QWidget* parent) : HoverButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void KitCheckBox::set_palette(const Palette& palette) {
  palette_ = palette;
  update();
}

void KitCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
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
  const QRectF text_box(box.right() + 6, 0, width() - box.right() - 6, height());
  p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(text_box.width())));
}

// ---------------------------------------------------------------------------------------------
KitEdit::KitEdit(bool multi_line, QWidget* parent) : QWidget(parent), multi_line_(multi_line) {
  setAttribute(Qt::WA_Hover);
}

void KitEdit::make_editor() {
  if (editor_made()) return;
  QWidget* made = nullptr;
  if (multi_line_) {
    plain_ = new QTextEdit(this);
    plain_->setFrameShape(QFrame::NoFrame);
    plain_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain_->setLineWrapMode(QTextEdit::WidgetWidth);
    plain_->setAcceptRichText(false);
    plain_->viewport()->setAutoFillBackground(false);
    plain_->setAutoFillBackground(false);
    plain_->document()->setDocumentMargin(2);
    // Shows what the program types: no focus, so no caret blinking twice a second all day.
    plain_->setFocusPolicy(Qt::NoFocus);
    connect(plain_, &QTextEdit::textChanged, this, [this] {
      if (quiet_ == 0) emit edited();
    });
    made = plain_;
  } else {
    line_ = new QLineEdit(this);
    line_->setFrame(false);
    line_->setAutoFillBackground(false);
    line_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    connect(line_, &QLineEdit::textEdited, this, [this] {
      if (quiet_ == 0) emit edited();
    });
    made = line_;
  }
  made->installEventFilter(this);
  if (pointer_filter_ != nullptr) pointer_surface()->installEventFilter(pointer_filter_);
  made->setFont(font());
  place_editor();
  restyle();
  ++quiet_;
  apply_line_pitch();  // for what is typed into it too, not only for what is set
  --quiet_;
  set_content(std::exchange(pending_content_, QString()));
  set_selection(pending_start_, pending_length_);
  made->show();
}

void KitEdit::showEvent(QShowEvent*) {
  if (editor_made() || waiting_for_screen_) return;
  if (window_on_screen(this)) {
    make_editor();
    return;
  }
  waiting_for_screen_ = true;
  when_done_waiting(
      this, [this] { return !window_on_screen(this); }, [this] { make_editor(); });
}

QWidget* KitEdit::editor() {
  make_editor();
  return plain_ != nullptr ? static_cast<QWidget*>(plain_) : static_cast<QWidget*>(line_);
}

QWidget* KitEdit::pointer_surface() {
  make_editor();
  return plain_ != nullptr ? plain_->viewport() : static_cast<QWidget*>(line_);
}

void KitEdit::set_pointer_filter(QObject* filter) {
  pointer_filter_ = filter;
  if (editor_made()) pointer_surface()->installEventFilter(filter);
}

void KitEdit::set_content(const QString& text) {
  if (!editor_made()) {
    pending_content_ = text;
    return;
  }
  ++quiet_;
  if (plain_ != nullptr) {
    const QString old = plain_->toPlainText();
    if (old != text) {
      if (text.startsWith(old) && !old.isEmpty()) {
        // Appending (the typewriter's case): extend without resetting the view.
        QTextCursor c(plain_->document());
        c.movePosition(QTextCursor::End);
        c.insertText(text.mid(old.size()));
      } else {
        plain_->setPlainText(text);
        apply_line_pitch();
      }
      QTextCursor end(plain_->document());
      end.movePosition(QTextCursor::End);
      plain_->setTextCursor(end);
      plain_->ensureCursorVisible();
    }
  } else if (line_->text() != text) {
    line_->setText(text);
  }
  --quiet_;
}

QString KitEdit::content() const {
  if (!editor_made()) return pending_content_;
  return plain_ != nullptr ? plain_->toPlainText() : line_->text();
}

void KitEdit::set_selection(int start, int length) {
  const int size = static_cast<int>(content().size());
  if (!editor_made()) {
    const bool none = start < 0 || length <= 0;
    pending_start_ = none ? -1 : std::min(start, size);
    pending_length_ = none ? 0 : std::min(length, size - pending_start_);
    return;
  }
  if (plain_ != nullptr) {
    QTextCursor c(plain_->document());
    if (start < 0 || length <= 0) {
      c.movePosition(QTextCursor::End);
    } else {
      c.setPosition(std::min(start, size));
      c.setPosition(std::min(start + length, size), QTextCursor::KeepAnchor);
    }
    plain_->setTextCursor(c);
    plain_->ensureCursorVisible();
  } else if (start < 0 || length <= 0) {
    line_->deselect();
  } else {
    line_->setSelection(std::min(start, size), std::min(length, size - std::min(start, size)));
  }
}

int KitEdit::selection_start() const {
  if (!editor_made()) return pending_start_;
  if (plain_ != nullptr) {
    const QTextCursor c = plain_->textCursor();
    return c.hasSelection() ? c.selectionStart() : -1;
  }
  return line_->hasSelectedText() ? line_->selectionStart() : -1;
}

int KitEdit::selection_length() const {
  if (!editor_made()) return pending_length_;
  if (plain_ != nullptr) {
    const QTextCursor c = plain_->textCursor();
    return c.selectionEnd() - c.selectionStart();
  }
  return line_->selectionLength();
}

void KitEdit::set_text_colour(const QColor& colour) {
  colour_ = colour;
  restyle();
}

void KitEdit::set_font(const QFont& font) {
  setFont(font);
  if (!editor_made()) return;
  editor()->setFont(font);
  ++quiet_;
  apply_line_pitch();
  --quiet_;
}

void KitEdit::apply_line_pitch() {
  if (plain_ == nullptr) return;
  // A box's lines sit one pixel apart, as in the kit's Chinese fonts (whose line is one em): the
  // CJK fonts here add almost half an em of leading, and a box designed for four lines (the
  // prompt's 73 pixels at size 11) would show three. New lines take their block's format.
  const int pixels = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
  QTextBlockFormat pitch;
  pitch.setLineHeight(pixels + 1, QTextBlockFormat::FixedHeight);
  QTextCursor all(plain_->document());
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(pitch);
}

void KitEdit::set_palette(const Palette& palette) {
  palette_ = palette;
  restyle();
}

void KitEdit::type_text(const QString& text) {
  make_editor();
  if (plain_ != nullptr) {
    plain_->insertPlainText(text);
  } else {
    line_->insert(text);
  }
}

void KitEdit::restyle() {
  update();
  if (!editor_made()) return;
  QPalette pal = editor()->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Text, colour_);
    pal.setColor(group, QPalette::Base, Qt::transparent);
    pal.setColor(group, QPalette::Highlight, blend(palette_.accent, kWhite, 0.25));
    pal.setColor(group, QPalette::HighlightedText, kWhite);
  }
  pal.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
  pal.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
  editor()->setPalette(pal);
  if (plain_ != nullptr) plain_->viewport()->setPalette(pal);
}

void KitEdit::resizeEvent(QResizeEvent*) { place_editor(); }

void KitEdit::place_editor() {
  if (!editor_made()) return;
  const int pad = plain_ != nullptr ? 4 : 5;
  editor()->setGeometry(
      rect().adjusted(pad, plain_ != nullptr ? 2 : 1, -pad / 2, plain_ != nullptr ? -2 : -1));
}

bool KitEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != nullptr && (watched == line_ || watched == plain_)) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      focused_ = event->type() == QEvent::FocusIn;
      update();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void KitEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool hover = underMouse();
  QColor edge = focused_ ? palette_.accent
                         : (hover ? blend(palette_.accent, kWhite, 0.3) : palette_.face_edge);
  if (!isEnabled()) edge = kDisabledEdge;
  p.setPen(QPen(edge, 1));
  p.setBrush(isEnabled() ? QColor(255, 255, 255, 235) : QColor(246, 247, 248));
  p.drawRoundedRect(r, 4, 4);
  if (focused_) {
    p.setPen(QPen(
        QColor(palette_.accent.red(), palette_.accent.green(), palette_.accent.blue(), 50), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 3, 3);
  }
}

// ---------------------------------------------------------------------------------------------
KitCombo::KitCombo(QWidget* parent) : QComboBox(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  set_palette(Palette());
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

// ---------------------------------------------------------------------------------------------
KitProgress::KitProgress(QWidget* parent) : QWidget(parent) {}

void KitProgress::set_maximum(int maximum) {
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
  fill.setWidth(std::max(r.height(), std::round(r.width() * f)));
  return fill;
}

void KitProgress::refill(const QRectF& before) {
  const QRectF after = fill_rect();
  if (after == before) return;
  if (before.isEmpty() || after.isEmpty()) {
    update();
    return;
  }
  // Only the strip between the two ends changes, with the rounded end's width on either side.
  const double radius = std::min(6.0, height() / 2.0);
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

// ---------------------------------------------------------------------------------------------
KitLabel::KitLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  setAttribute(Qt::WA_TranslucentBackground);
}

// ---------------------------------------------------------------------------------------------
KitGroupBox::KitGroupBox(QWidget* parent) : QWidget(parent) {}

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
