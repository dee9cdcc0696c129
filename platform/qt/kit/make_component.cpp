/*
 * Chooses the widget class for a component design's kind and makes it inside parent.
 */
#include "platform/qt/kit/make_component.h"

#include "platform/qt/kit/button.h"
#include "platform/qt/kit/check_box.h"
#include "platform/qt/kit/combo_box.h"
#include "platform/qt/kit/edit_box.h"
#include "platform/qt/kit/group_box.h"
#include "platform/qt/kit/label.h"
#include "platform/qt/kit/progress_bar.h"

namespace platform::qt {

KitComponent* make_kit_component(const ComponentDesign& part, const ComponentLink& link,
                                 QWidget* parent) {
  switch (part.kind) {
    // All three button kinds share one class, told apart by the kind passed to it.
    case Kind::button_ex:
    case Kind::superbutton_ex:
    case Kind::imagebutton_ex:
      return new KitButton(part.kind, link, parent);
    case Kind::choicebox_ex:
      return new KitCheckBox(link, parent);
    case Kind::editbox_ex:
      // A box 40 pixels tall or more is multi-line: a height of 39 gives a single line, 40 a
      // wrapping box.
      return new KitEdit(part.height >= 40, link, parent);
    case Kind::combobox_ex:
      return new KitCombo(link, parent);
    case Kind::progressbar_ex:
      return new KitProgress(link, parent);
    case Kind::label_ex:
      return new KitLabel(link, parent);
    case Kind::minutesbox_ex:
      return new KitGroupBox(link, parent);
    // Kinds without a widget give nullptr, so callers must check the result.
    default:
      return nullptr;
  }
}

}  // namespace platform::qt
