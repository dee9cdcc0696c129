#include "assistant/share_addresses.h"

namespace assistant {

std::vector<platform::EventBinding> share_address_bindings() { return {}; }

}  // namespace assistant
