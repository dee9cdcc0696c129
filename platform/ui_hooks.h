// The two window-runtime services that the settings store calls. The store must not depend on the
// runtime, so the runtime installs itself here when it starts; until then there are no events to
// run and no box to show. Tests install their own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/text.h"

namespace platform {

using PumpHook = std::function<void()>;
using MessageBoxHook =
    std::function<int32_t(const Text& text, int32_t flags, const std::optional<Text>& title)>;

// Runs the waiting window events, handlers included (re-entrant).
void pump_pending_events();
// Whether a pump hook is installed: without one, pump_pending_events does nothing, so no handler
// can run (and change anything) while the caller works.
bool pump_hook_installed();
// The standard modal message box; flags as MessageBoxA's (16/32/48/64 icons, 4096 system modal).
// A title left out shows "信息："; a title given is shown as it is, an empty one too.
int32_t show_message_box(const Text& text, int32_t flags = 0,
                         const std::optional<Text>& title = std::nullopt);

// Installing an empty function restores the default.
void set_pump_hook(PumpHook hook);
void set_message_box_hook(MessageBoxHook hook);

}  // namespace platform
