/*
 * Shows a component's text box through an inner QLineEdit or, for a multi-line box, a QTextEdit,
 * made only once the window is on screen; until then the content and selection wait in pending
 * fields and are applied when it is made. Model values arrive through apply_own, which turns the
 * model's byte-based selection into shown positions with shown_selection. User edits emit
 * `edited`, which writes the content back to the model and raises `content_changed`; changes made
 * in code hold `quiet_` above zero so they are not reported as edits. The widget paints only the
 * frame, and the editor sits transparent inside it.
 */
#include "platform/qt/kit/edit_box.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <utility>

#include "platform/qt/qt_text.h"
#include "platform/qt/wait_for_screen.h"

namespace platform::qt {

KitEdit::KitEdit(bool multi_line, const ComponentLink& link, QWidget* parent)
    : QWidget(parent), KitComponent(*this, link), multi_line_(multi_line) {
  setAttribute(Qt::WA_Hover);
  connect(this, &KitEdit::edited, this, [this] {
    user_write(Prop::content, model_text(content()));
    user_event(Event::content_changed);
  });
  // The inner editor takes the pointer's buttons: its surface raises the right button and clicks.
  set_pointer_filter(pointer_watcher(this, false, true, true));
  take_part(false, false);
}

void KitEdit::apply_own(Prop prop, const Value& value) {
  switch (prop) {
    case Prop::content:
      set_content(shown_text(value_as_text_bytes(value)));
      break;
    case Prop::text_colour:
      set_text_colour(colour_of(value_as_int(value)));
      break;
    case Prop::selection_start:
    case Prop::selection_length: {
      // Only one of the two values is new; the other is read from the model, and both are
      // converted together against the model's content.
      const bool start = prop == Prop::selection_start;
      const auto [from, length] =
          shown_selection(value_as_text_bytes(model_value(Prop::content)),
                          start ? value_as_int(value) : model_int(Prop::selection_start),
                          start ? model_int(Prop::selection_length) : value_as_int(value));
      set_selection(from, length);
      break;
    }
    default:
      break;
  }
}

std::pair<int, int> KitEdit::shown_selection(const Text& content, int32_t byte_start,
                                             int32_t length) {
  // A negative start, a length of zero or less, or a start at or past the end means no selection,
  // returned as -1 and 0.
  if (byte_start < 0 || length <= 0 || static_cast<size_t>(byte_start) >= content.size()) {
    return {-1, 0};
  }
  const size_t size = content.size();
  // Shown position of a byte offset: one per character, a CR LF pair showing as one line feed.
  auto shown_position = [&](size_t offset) {
    int shown = 0;
    size_t pos = 0;
    while (pos < offset && pos < size) {
      const auto c = static_cast<unsigned char>(content[pos]);
      // A CR LF pair is stepped over whole, so an offset between its CR and LF counts the pair: a
      // selection starting or ending there begins after, or ends with, the shown line feed.
      if (c == '\r' && pos + 1 < size && content[pos + 1] == '\n') {
        pos += 2;
      } else {
        pos += kit_char_length(content, pos);
      }
      ++shown;
    }
    return shown;
  };
  // The end: `length` characters on, counted as the kit counts them (CR and LF one each).
  size_t end = static_cast<size_t>(byte_start);
  // The walk stops at the end of the content, so a length running past it is cut short there.
  for (int32_t i = 0; i < length && end < size; ++i) {
    end += kit_char_length(content, end);
  }
  const int start = shown_position(static_cast<size_t>(byte_start));
  // The shown length is a difference of shown positions, so a selected CR LF pair, two characters
  // to the kit, counts as one here.
  return {start, shown_position(end) - start};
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
    // textChanged also fires for changes made in code, which quiet_ filters out.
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
  // Merging the block format changes the document, which would otherwise be reported as an edit.
  ++quiet_;
  apply_line_pitch();  // for what is typed into it too, not only for what is set
  --quiet_;
  // The content goes in before the selection, because the selection is clamped to the content's
  // size.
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
  // The flag keeps further showEvents from starting a second wait; the editor is made once the
  // wait ends.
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
      // Only the new tail is inserted: with "ab" shown and "abc" set, just "c" goes in and takes
      // its block's line pitch. An empty old text, or any other change, is replaced whole and then
      // needs the pitch set again.
      if (text.startsWith(old) && !old.isEmpty()) {
        // Appending (the typewriter's case): extend without resetting the view.
        QTextCursor c(plain_->document());
        c.movePosition(QTextCursor::End);
        c.insertText(text.mid(old.size()));
      } else {
        plain_->setPlainText(text);
        apply_line_pitch();
      }
      // The caret goes to the end so the newest text is scrolled into view.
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
  // Before the editor is made, the selection is clamped to the pending content: with 5 characters,
  // start 3 and length 10 become 3 and 2.
  if (!editor_made()) {
    const bool none = start < 0 || length <= 0;
    pending_start_ = none ? -1 : std::min(start, size);
    pending_length_ = none ? 0 : std::min(length, size - pending_start_);
    return;
  }
  if (plain_ != nullptr) {
    QTextCursor c(plain_->document());
    // No selection in a multi-line box puts the caret at the end, keeping the last lines in view.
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
    // With 5 characters, start 7 and length 2 become start 5 and length 0.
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
  // The font stays on this widget, from which make_editor passes it to the editor once it is made.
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
  // Active and inactive get the same colours, so they hold when the window loses focus; the base
  // is transparent so the frame painted beneath shows through.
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
  // A single-line editor in a 100 by 20 box is inset 5 left, 2 right and 1 at top and bottom,
  // leaving 93 by 18; a multi-line one is inset 2 at top and bottom and 4 on the left.
  const int pad = plain_ != nullptr ? 4 : 5;
  editor()->setGeometry(
      rect().adjusted(pad, plain_ != nullptr ? 2 : 1, -pad / 2, plain_ != nullptr ? -2 : -1));
}

bool KitEdit::eventFilter(QObject* watched, QEvent* event) {
  // The editor pointers are null until it is made; a focus change on the editor sets the flag that
  // picks the frame's colour, and the event goes on unchanged.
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
  // Inset by half a pixel so the 1-pixel edge falls on whole pixels.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const bool hover = underMouse();
  // Focus takes the plain accent over the blended one for hover; a disabled box takes the disabled
  // edge over both.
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

}  // namespace platform::qt
