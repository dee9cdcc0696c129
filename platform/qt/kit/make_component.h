// Makes the widget that shows a component of the kit, by its kind.
#pragma once

#include "platform/component_model.h"
#include "platform/qt/kit/kit_component.h"

class QWidget;

namespace platform::qt {

// The widget for `part` inside `parent`; none for the kinds the skinned window draws no widget of
// (the window, the skin frame and the runtime's standard kinds, which live in the model only).
KitComponent* make_kit_component(const ComponentDesign& part, const ComponentLink& link,
                                 QWidget* parent);

}  // namespace platform::qt
