// The share strip: folds to its home button a second after the pointer leaves it and unfolds when
// the pointer comes onto the home button. The animations run on workers.
#pragma once

#include <vector>

#include "platform/runtime.h"

namespace assistant {

void collapse_share_strip();
void collapse_share_strip_thread();
void expand_share_strip();
void expand_share_strip_thread();

// The ten pointer handlers, for the window's load.
std::vector<platform::EventBinding> share_strip_bindings();

}  // namespace assistant
