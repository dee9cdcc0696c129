// The share strip's buttons open the product's home page or a social service's share page.
#pragma once

#include <vector>

#include "platform/runtime.h"

namespace assistant {

// The five click handlers, for the window's load.
std::vector<platform::EventBinding> share_address_bindings();

}  // namespace assistant
