#include "platform/ui_hooks.h"

#include <mutex>

namespace platform {
namespace {

std::mutex hooks_mutex;
PumpHook pump_hook;
MessageBoxHook message_box_hook;

}  // namespace

void pump_pending_events() {
  PumpHook hook;
  {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    hook = pump_hook;
  }
  if (hook) hook();
}

int32_t show_message_box(const Text& text, int32_t flags, const std::optional<Text>& title) {
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    hook = message_box_hook;
  }
  return hook ? hook(text, flags, title) : 1;
}

void set_pump_hook(PumpHook hook) {
  std::lock_guard<std::mutex> lock(hooks_mutex);
  pump_hook = std::move(hook);
}

void set_message_box_hook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(hooks_mutex);
  message_box_hook = std::move(hook);
}

}  // namespace platform
