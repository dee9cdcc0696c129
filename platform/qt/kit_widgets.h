// The skinned kit's components as Qt widgets. Each widget only draws what it is told: the runtime
// (qt_runtime.cpp) puts the component model's values into it and turns the user's actions into
// the kit's events. The look follows one accent colour taken from the current skin picture.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/qt/lazy_picture.h"

class QLineEdit;
class QTextEdit;

namespace platform::qt {

// The accent colours every kit widget draws with; derived from the skin picture.
struct Palette {
  QColor accent{35, 153, 224};  // the title band's main colour
  QColor accent_dark{20, 110, 170};
  QColor face{247, 251, 253};  // button faces
  QColor face_edge{180, 208, 226};
  QColor text{40, 52, 64};
  static Palette from_accent(const QColor& accent);
};

// The font a design names, mapped to an installed CJK family ("黑体" -> Noto Sans CJK SC, "宋体" ->
// Noto Serif CJK SC, "微软雅黑" -> Noto Sans CJK SC); sizes are points at 96 dots per inch.
QFont kit_font(const QString& design_family, int points);

// A drawn button that knows whether the pointer is over it and repaints when that changes.
class HoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit HoverButton(QWidget* parent) : QAbstractButton(parent) {}

 protected:
  bool hovered() const { return hovered_; }
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  bool hovered_ = false;
};

// ButtonEx, SuperbuttonEx and ImagebuttonEx: a drawn button with a caption (lines separated by
// line feeds) and an optional picture. An ImagebuttonEx shows `picture_checked` while its checked
// look is on; Qt never flips it (the kit's picture button does not flip itself).
class KitButton : public HoverButton {
  Q_OBJECT
 public:
  enum class Style { plain, super, image };
  KitButton(Style style, QWidget* parent);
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
  void set_palette(const Palette& palette);

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent*) override;

 private:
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

// ChoiceboxEx: a check box. Qt flips its checked state before `clicked`, as the kit does.
class KitCheckBox : public HoverButton {
  Q_OBJECT
 public:
  explicit KitCheckBox(QWidget* parent);
  void set_palette(const Palette& palette);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint&) const override { return true; }

 private:
  Palette palette_;
};

// EditboxEx: single-line below 40 pixels of height, multi-line (wrapping) from there. The
// multi-line box shows what the program types into it and never takes the keyboard focus, so it
// shows no blinking caret (it still shows the selection the program makes).
class KitEdit : public QWidget {
  Q_OBJECT
 public:
  KitEdit(bool multi_line, QWidget* parent);
  bool multi_line() const { return multi_line_; }
  // Replaces the text without raising `edited`; keeps the cursor where it can.
  void set_content(const QString& text);
  QString content() const;
  // Selects `length` characters of the shown text from `start`; start < 0 clears the selection.
  void set_selection(int start, int length);
  int selection_start() const;  // -1 without a selection
  int selection_length() const;
  void set_text_colour(const QColor& colour);
  QColor text_colour() const { return colour_; }
  void set_font(const QFont& font);
  void set_palette(const Palette& palette);
  // The inner Qt editor. It is made once the box is on screen, or here when asked for first:
  // laying out even an empty text loads the font, which would hold back the window being made.
  QWidget* editor();
  // The inner widget that takes the pointer's buttons (a multi-line editor's viewport).
  QWidget* pointer_surface();
  // Watches the pointer surface's events, from now on or from when the editor is made.
  void set_pointer_filter(QObject* filter);
  // The user's typing, as the edit box would put it.
  void type_text(const QString& text);

 signals:
  void edited();  // the user changed the content

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

 private:
  bool editor_made() const { return line_ != nullptr || plain_ != nullptr; }
  void make_editor();
  void place_editor();
  void restyle();
  void apply_line_pitch();
  bool multi_line_;
  QLineEdit* line_ = nullptr;
  QTextEdit* plain_ = nullptr;
  // What the box holds until its editor is made.
  QString pending_content_;
  int pending_start_ = -1;
  int pending_length_ = 0;
  QObject* pointer_filter_ = nullptr;
  bool waiting_for_screen_ = false;
  QColor colour_{0, 0, 0};
  Palette palette_;
  bool focused_ = false;
  int quiet_ = 0;  // > 0 while the content is set from the model
};

// ComboboxEx: a drop-down list; `activated` is the user's choice.
class KitCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit KitCombo(QWidget* parent);
  void set_palette(const Palette& palette);
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  Palette palette_;
  bool list_styled_ = false;  // the open list shows the current palette
};

// ProgressbarEx: a rounded track with a fill of position / maximum; a maximum of 0 or below shows
// an empty bar.
class KitProgress : public QWidget {
  Q_OBJECT
 public:
  explicit KitProgress(QWidget* parent);
  void set_maximum(int maximum);
  void set_position(int position);
  int maximum() const { return maximum_; }
  int position() const { return position_; }
  double fraction() const;  // what is filled, 0..1
  void set_palette(const Palette& palette);

 protected:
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

// LabelEx.
class KitLabel : public QLabel {
  Q_OBJECT
 public:
  explicit KitLabel(QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

// MinutesboxEx: the group box; holds the components placed inside it.
class KitGroupBox : public QWidget {
  Q_OBJECT
 public:
  explicit KitGroupBox(QWidget* parent);
  void set_caption(const QString& caption);
  QString caption() const { return caption_; }
  void set_palette(const Palette& palette);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

 private:
  QString caption_;
  Palette palette_;
};

}  // namespace platform::qt
