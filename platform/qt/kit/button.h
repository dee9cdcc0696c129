#pragma once

#include <QPixmap>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

#include "platform/qt/kit/hover_button.h"
#include "platform/qt/kit/kit_component.h"
#include "platform/qt/lazy_picture.h"

class QPainter;

namespace platform::qt {

// ButtonEx, SuperbuttonEx and ImagebuttonEx: a drawn button with a caption (lines separated by
// line feeds) and an optional picture. An ImagebuttonEx shows `picture_checked` while its checked
// look is on; Qt never flips it (the kit's picture button does not flip itself).
class KitButton : public HoverButton, public KitComponent {
  Q_OBJECT
 public:
  enum class Style { plain, super, image };
  // A button that only draws, with no component behind it (a message box's).
  KitButton(Style style, QWidget* parent);
  // The button showing a component of one of the three button kinds; a click is its `clicked`
  // event. The picture button does not flip its own state: the handler decides.
  KitButton(Kind kind, const ComponentLink& link, QWidget* parent);
  Style style() const { return style_; }
  // The caption is kept here, not in QAbstractButton, whose setText repaints the whole button: a
  // caption rewritten every second repaints only where its text and picture stand.
  void setText(const QString& caption);
  QString text() const { return caption_; }
  // Where the picture and the caption are drawn (both empty when there is neither).
  QRect content_rect() const;
  void set_picture(const LazyPicture& picture);
  void set_picture_checked(const LazyPicture& picture);
  void set_checked_look(bool on);
  bool checked_look() const { return checked_look_; }
  const QPixmap& picture() const { return picture_.pixmap(); }
  void set_palette(const Palette& palette) override;

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;

 private:
  // The look both public constructors share.
  KitButton(Style style, const ComponentLink& link, QWidget* parent);
  struct Layout {
    QRectF picture;  // empty without a picture
    QRectF caption;  // the box the caption is drawn in, full height
    QRectF ink;      // what the caption's glyphs cover
  };
  Layout layout() const;
  QSizeF caption_size() const;
  bool hero() const { return style_ == Style::super && height() >= 48; }
  // Draws the face (fill, edge and sheen) for the current size, state and colours from a picture
  // made once per change of those instead of on every repaint. Away from its rounded ends every
  // column of a face is alike, so the picture holds the two ends and one middle column only.
  void draw_face(class QPainter& p, const QRegion& repainted);
  void paint_face(class QPainter& p, const QSizeF& size);
  void paint_image_button(class QPainter& p, const QRectF& r);
  Style style_;
  QString caption_;
  // Where line `index` of the caption stands between its characters `from` and `to` (to its end
  // when `to` is -1), relative to the caption's ink.
  QRectF caption_line_box(size_t index, qsizetype from = 0, qsizetype to = -1) const;
  // Each line of the caption is laid out on its own, once per its text and the font, for
  // measuring and for both of its drawings (shadow and ink); a caption rewritten every second
  // changes its last line only, and that line alone is shaped again. Nothing is laid out until
  // the caption is first measured or drawn.
  struct CaptionLine {
    QString text;
    QTextLayout layout;
    qreal top = 0;  // relative to the caption's ink
  };
  mutable std::vector<std::unique_ptr<CaptionLine>> caption_lines_;
  mutable qreal caption_leading_ = -1;  // the font's, once measured
  mutable QSizeF caption_size_;
  mutable bool caption_laid_out_ = false;
  struct FaceKey {
    QSize size;
    qreal pixel_ratio = 0;
    bool enabled = false, hovered = false, down = false;
    QRgb accent = 0;
    bool operator==(const FaceKey&) const = default;
  };
  QPixmap face_;
  FaceKey face_key_;
  LazyPicture picture_;
  LazyPicture picture_checked_;
  bool checked_look_ = false;
  Palette palette_;
};

}  // namespace platform::qt
