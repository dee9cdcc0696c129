// How the store's component saving names windows and components of the window runtime. Kept apart
// so that the component model can take these names over without touching the store's interface.
#pragma once

#include <cstdint>

namespace settings {

using WindowAddress = int32_t;  // a window number of the window runtime

struct ComponentAddress {
  int32_t window = 0;
  int32_t component = 0;
};

using ComponentSearchHandle = int32_t;  // a search over a window's components
using NativeWindowHandle = uint32_t;    // the system's handle of a native window (32 bits)

}  // namespace settings
