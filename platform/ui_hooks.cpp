#include "platform/ui_hooks.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex hooks_mutex;
PumpHook pump_hook;
MessageBoxHook message_box_hook;
// Bumped whenever the pump hook is set. The store pumps once per line of a listing, so each thread
// keeps its own copy of the hook and takes the lock only when the hook has been set anew.
std::atomic<uint64_t> pump_hook_version{1};
std::atomic<bool> pump_hook_set{false};

}  // namespace

void pump_pending_events() {
  thread_local uint64_t seen_version = 0;
  thread_local PumpHook hook;
  const uint64_t version = pump_hook_version.load(std::memory_order_acquire);
  if (version != seen_version) {
    std::lock_guard<std::mutex> lock(hooks_mutex);
    hook = pump_hook;
    seen_version = pump_hook_version.load(std::memory_order_relaxed);
  }
  if (!hook) return;
  // A copy runs: the hook may set another hook (or none) while it runs.
  PumpHook running = hook;
  running();
}

bool pump_hook_installed() { return pump_hook_set.load(std::memory_order_acquire); }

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
  pump_hook_set.store(static_cast<bool>(pump_hook), std::memory_order_release);
  pump_hook_version.fetch_add(1, std::memory_order_release);
}

void set_message_box_hook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(hooks_mutex);
  message_box_hook = std::move(hook);
}

}  // namespace platform
