#pragma once

#include "platform/qt/kit/hover_button.h"
#include "platform/qt/kit/kit_component.h"

namespace platform::qt {

// ChoiceboxEx: a check box. Qt flips its checked state before `clicked`, as the kit does.
class KitCheckBox : public HoverButton, public KitComponent {
  Q_OBJECT
 public:
  KitCheckBox(const ComponentLink& link, QWidget* parent);
  void set_palette(const Palette& palette) override;

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint&) const override { return true; }

 private:
  Palette palette_;
};

}  // namespace platform::qt
