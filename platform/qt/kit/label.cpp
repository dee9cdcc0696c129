/*
 * Label widget for the kit: caption writes become its text, the palette sets only its text colour,
 * and it joins the kit's pointer events.
 */
#include "platform/qt/kit/label.h"

#include "platform/qt/qt_text.h"

namespace platform::qt {

KitLabel::KitLabel(const ComponentLink& link, QWidget* parent)
    : QLabel(parent), KitComponent(*this, link) {
  setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  // Translucent, so whatever lies behind the label shows through around its text.
  setAttribute(Qt::WA_TranslucentBackground);
  take_part(true, true);
}

void KitLabel::set_palette(const Palette& palette) {
  QPalette pal = this->palette();
  pal.setColor(QPalette::WindowText, palette.text);
  setPalette(pal);
}

void KitLabel::apply_own(Prop prop, const Value& value) {
  if (prop == Prop::caption) setText(shown_text(value_as_text_bytes(value)));
}

}  // namespace platform::qt
