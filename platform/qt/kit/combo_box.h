#pragma once

#include <QComboBox>

#include "platform/qt/kit/kit_component.h"

namespace platform::qt {

// ComboboxEx: a drop-down list. The user's choice is written to the model, then raised as
// `item_chosen`.
class KitCombo : public QComboBox, public KitComponent {
  Q_OBJECT
 public:
  // A list that only draws, with no component behind it.
  explicit KitCombo(QWidget* parent);
  KitCombo(const ComponentLink& link, QWidget* parent);
  void set_palette(const Palette& palette) override;
  void showPopup() override;

 protected:
  void apply_own(Prop prop, const Value& value) override;
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  // The look both public constructors share.
  KitCombo(QWidget* parent, const ComponentLink& link);
  Palette palette_;
  bool list_styled_ = false;  // the open list shows the current palette
};

}  // namespace platform::qt
