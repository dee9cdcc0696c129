// WindowEx, the skin frame: it has no widget of its own but dresses its window with the skin
// picture, the icon, the caption and the place of the emblem.
#pragma once

#include "platform/component_model.h"
#include "platform/qt/kit/kit_component.h"

namespace platform::qt {

class SkinWindow;

// Shows a write to the skin frame at `address` on its window.
void apply_skin_frame_write(SkinWindow& window, KitHost& host, ComponentAddress address, Prop prop,
                            const Value& value);

}  // namespace platform::qt
