// How the store's component saving names windows and components of the window runtime: the
// component model's own addresses and the runtime's search handles and native handles.
#pragma once

#include <cstdint>

#include "platform/component_model.h"
#include "platform/component_search.h"

namespace settings {

using WindowAddress = int32_t;  // a window number of the window runtime
using ComponentAddress = platform::ComponentAddress;
using ComponentSearchHandle =
    platform::ComponentSearchHandle;  // a search over a window's components
using NativeWindowHandle =
    platform::NativeHandle;  // the system's handle of a native window (32 bits)

}  // namespace settings
