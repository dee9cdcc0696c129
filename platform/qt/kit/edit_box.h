#pragma once

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <utility>

#include "platform/qt/kit/kit_component.h"
#include "platform/text.h"

class QLineEdit;
class QTextEdit;

namespace platform::qt {

// EditboxEx: single-line below 40 pixels of height, multi-line (wrapping) from there. The
// multi-line box shows what the program types into it and never takes the keyboard focus, so it
// shows no blinking caret (it still shows the selection the program makes).
class KitEdit : public QWidget, public KitComponent {
  Q_OBJECT
 public:
  // The user's typing is written to the model, then raised as `content_changed`.
  KitEdit(bool multi_line, const ComponentLink& link, QWidget* parent);
  // A shown position (UTF-16 code units of the shown text) for a byte offset of GBK content with
  // CR LF line ends, and the length of `length` characters from there.
  static std::pair<int, int> shown_selection(const Text& content, int32_t byte_start,
                                             int32_t length);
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
  void set_palette(const Palette& palette) override;
  // The inner Qt editor. It is made once the box is on screen, or here when asked for first:
  // laying out even an empty text loads the font, which would hold back the window being made.
  QWidget* editor();
  // The inner widget that takes the pointer's buttons (a multi-line editor's viewport).
  QWidget* pointer_surface();
  // The user's typing, as the edit box would put it.
  void type_text(const QString& text);

 signals:
  void edited();  // the user changed the content

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void show_font(const QFont& font) override { set_font(font); }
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
  // Watches the pointer surface's events, from now on or from when the editor is made.
  void set_pointer_filter(QObject* filter);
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

}  // namespace platform::qt
