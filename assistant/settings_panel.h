// The settings panel: the key table of "基本设置", the restore at the window's creation, the
// handlers that write each change through the store at once, and the ringtone choice.
#pragma once

#include <vector>

#include "platform/runtime.h"

namespace assistant {

// Selects "基本设置" and puts every stored setting into its control (the control's own state is
// the default). Runs inside the creation handler, after the combo refill and the panel layout.
void restore_settings();

// The panel's event handlers, for the window's load.
std::vector<platform::EventBinding> settings_panel_bindings();

}  // namespace assistant
