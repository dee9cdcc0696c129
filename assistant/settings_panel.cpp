#include "assistant/settings_panel.h"

namespace assistant {

void restore_settings() {}

std::vector<platform::EventBinding> settings_panel_bindings() { return {}; }

}  // namespace assistant
