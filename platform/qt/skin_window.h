// The frameless main window, drawn from the current skin picture: a title band with the window's
// icon and its own title text, minimise and close controls, dragging by the title band. The
// picture is stretched in nine parts so its borders and title band keep their size.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/qt/kit/hover_button.h"
#include "platform/qt/kit/palette.h"
#include "platform/qt/lazy_picture.h"

namespace platform::qt {

// Where the skin picture's fixed parts are, in the picture's own pixels: the title band at the
// top and the borders around the body. Drawn at the same size on screen.
inline constexpr int SKIN_TITLE_HEIGHT = 28;
inline constexpr int SKIN_BORDER = 4;

// A minimise or close control of the title band.
class TitleButton : public HoverButton {
  Q_OBJECT
 public:
  enum class Glyph { minimise, close };
  TitleButton(Glyph glyph, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Glyph glyph_;
};

class SkinWindow : public QWidget {
  Q_OBJECT
 public:
  SkinWindow();
  // An empty picture draws the built-in look in the default accent colour. The skin and the icon
  // are taken (decoded, and the skin's colours given out by colours_changed) when the window is
  // next painted or its colours are asked for: the components, painted after the window, show
  // them from the first paint on, and nothing is decoded while the window is being made.
  void set_skin(const LazyPicture& skin);
  void set_caption(const QString& caption);
  void set_icon(const LazyPicture& icon);
  // The skin frame's own place: its icon is drawn there as the window's emblem, beside the
  // prompt, at the frame's left and size, just under the title band. An empty place draws none.
  void set_emblem_place(const QRect& place);
  QRect emblem_rect() const;
  const Palette& colours();
  QString caption() const { return caption_; }
  QRect title_band() const { return QRect(0, 0, width(), SKIN_TITLE_HEIGHT); }
  TitleButton* minimise_button() const { return minimise_; }
  TitleButton* close_button() const { return close_; }
  // Lets the next close event through (the runtime is destroying the window).
  void allow_close() { closing_allowed_ = true; }

 signals:
  void close_requested();                // the close control or the window manager
  void moved_by_user();                  // the title band was dragged
  void state_changed();                  // minimised, maximised or restored
  void colours_changed(const Palette&);  // the skin picture changed

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void paint_default(class QPainter& p);
  // Everything the window draws itself (skin, emblem, title), drawn once per size and look: the
  // children are transparent, so each of their repaints shows this below them, copied, not
  // stretched again. A body of one colour is kept as that colour, so only the title band, the
  // borders and the emblem are held as pictures (a whole window's picture would be 1.5 MB).
  void paint_background(class QPainter& p);
  void invalidate_background();
  void cache_background();
  struct Piece {
    QRect place;
    QPixmap picture;
  };
  std::vector<Piece> background_;  // empty: to be drawn anew
  QColor body_fill_;               // invalid when the body is held as a picture too
  void take_pictures();            // decodes what waits, and follows it
  LazyPicture skin_;
  LazyPicture icon_;
  bool skin_taken_ = false;  // its colours are the window's and its components'
  bool icon_taken_ = true;   // it is the window's icon
  QRect emblem_place_;
  QString caption_;
  Palette colours_;
  TitleButton* minimise_;
  TitleButton* close_;
  bool dragging_ = false;
  QPoint drag_offset_;
  bool closing_allowed_ = false;
};

// The colour that dominates the skin picture's title band (transparent pixels left out).
QColor title_band_colour(const QImage& skin);

}  // namespace platform::qt
