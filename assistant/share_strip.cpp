#include "assistant/share_strip.h"

namespace assistant {

void collapse_share_strip() {}
void collapse_share_strip_thread() { collapse_share_strip(); }
void expand_share_strip() {}
void expand_share_strip_thread() { expand_share_strip(); }

std::vector<platform::EventBinding> share_strip_bindings() { return {}; }

}  // namespace assistant
