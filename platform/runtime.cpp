/*
 * Holds the runtime parts that both implementations share. The kit's combo-box and edit-box
 * commands are carried out as reads and writes of the component model's properties. Event handlers
 * sit in a table indexed by window, component and event: bound and unbound a window at a time,
 * looked up under a mutex and run after it is released. Exit routines are kept for one run in
 * reverse order. One atomic pointer holds the installed runtime, and the free functions and UI
 * hooks reach the runtime through it.
 */
#include "platform/runtime.h"

#include <algorithm>

#include "platform/ui_hooks.h"

namespace platform {
namespace {

// runtime() dereferences this without a check, so callers test runtime_installed() first.
std::atomic<Runtime*> current_runtime{nullptr};

}  // namespace

size_t kit_char_length(const Text& text, size_t pos) {
  // A high byte in the last position counts as one, so stepping never passes the end. In
  // "a\xC4\xE3", position 1 gives 2 and position 2 gives 1.
  if (static_cast<unsigned char>(text[pos]) >= 0x80 && pos + 1 < text.size()) return 2;
  return 1;
}

Runtime::Runtime() = default;
Runtime::~Runtime() = default;

void Runtime::exui_qingkong_ComboboxEx(ComponentAddress combo) {
  model_.set(combo, Prop::items, TextList());
  model_.set(combo, Prop::current_item, int32_t{0});
}

int32_t Runtime::exui_jiaruxiangmu_ComboboxEx(ComponentAddress combo, const Text& item) {
  TextList items = value_as_list(model_.get(combo, Prop::items));
  items.push_back(item);
  // 0 when the model refuses the new list. Otherwise the new count is the item's number from 1: a
  // fourth item added to three returns 4.
  if (!model_.set(combo, Prop::items, items)) return 0;
  return static_cast<int32_t>(items.size());
}

void Runtime::exui_charuwenben_EditboxEx(ComponentAddress edit, int32_t position,
                                         const Text& text) {
  Text content = value_as_text_bytes(model_.get(edit, Prop::content));
  // A position equal to the size also appends.
  const size_t at = (position < 0 || static_cast<size_t>(position) > content.size())
                        ? content.size()
                        : static_cast<size_t>(position);
  content.insert(at, text);
  model_.set(edit, Prop::content, content);
}

void Runtime::exui_zhixuanzhongxinxi_EditboxEx(ComponentAddress edit, int32_t start,
                                               int32_t length) {
  const Text content = value_as_text_bytes(model_.get(edit, Prop::content));
  // A start inside the content selects from there; anything else clears the selection.
  if (start < 0 || static_cast<size_t>(start) >= content.size() || length <= 0) {
    model_.set(edit, Prop::selection_start, int32_t{-1});
    model_.set(edit, Prop::selection_length, int32_t{0});
    return;
  }
  int32_t chars = 0;
  // The length is counted in characters and clipped at the end. Content "ab\xC4\xE3c" with start 1
  // and length 5 steps through 'b', the two-byte character and 'c', so 3 is stored.
  for (size_t pos = static_cast<size_t>(start); pos < content.size() && chars < length;
       pos += kit_char_length(content, pos)) {
    ++chars;
  }
  model_.set(edit, Prop::selection_start, start);
  model_.set(edit, Prop::selection_length, chars);
}

void Runtime::register_exit_routine(std::function<void()> routine) {
  exit_routines_.push_back(std::move(routine));
}

void Runtime::run_exit_routines() {
  // Swapping first runs each routine at most once. A routine registered while they run lands in
  // the emptied list and waits for a later call.
  std::vector<std::function<void()>> routines;
  routines.swap(exit_routines_);
  for (auto it = routines.rbegin(); it != routines.rend(); ++it) (*it)();
}

void Runtime::deliver_event(ComponentAddress address, Event event, int32_t argument) {
  // The handler is copied under the lock and called after it is released. A handler that binds or
  // unbinds handlers, for example by loading or closing a window, would otherwise deadlock on this
  // mutex.
  EventHandler handler;
  {
    std::lock_guard<std::mutex> lock(handlers_mutex_);
    auto it = handlers_.find({address, event});
    if (it == handlers_.end()) return;
    handler = it->second;
  }
  handler(argument);
}

void Runtime::bind_handlers(int32_t window, std::vector<EventBinding> handlers) {
  std::lock_guard<std::mutex> lock(handlers_mutex_);
  for (EventBinding& b : handlers) {
    // Binding the same component and event again replaces the earlier handler.
    handlers_[{ComponentAddress{window, b.component}, b.event}] = std::move(b.handler);
  }
}

void Runtime::unbind_handlers(int32_t window) {
  std::lock_guard<std::mutex> lock(handlers_mutex_);
  // Drops every handler of the window, the window's own (component 0) included.
  std::erase_if(handlers_,
                [window](const auto& entry) { return entry.first.first.window == window; });
}

void install_runtime(Runtime* runtime) {
  current_runtime.store(runtime);
  // The hooks capture the raw pointer. A runtime must therefore stay alive until another one or
  // nullptr is installed, and installing nullptr clears both hooks.
  if (runtime == nullptr) {
    set_pump_hook(nullptr);
    set_message_box_hook(nullptr);
    return;
  }
  set_pump_hook([runtime] { runtime->pump_pending_events(); });
  set_message_box_hook(
      [runtime](const Text& text, int32_t flags, const std::optional<Text>& title) {
        return runtime->show_message_box(text, flags, title);
      });
}

Runtime& runtime() { return *current_runtime.load(); }

bool runtime_installed() { return current_runtime.load() != nullptr; }

Value get_component_property(ComponentAddress address, Prop prop) {
  return runtime().model().get(address, prop);
}

void set_component_property(ComponentAddress address, Prop prop, Value value) {
  runtime().model().set(address, prop, std::move(value));
}

int32_t get_int(ComponentAddress address, Prop prop) {
  return value_as_int(get_component_property(address, prop));
}

bool get_bool(ComponentAddress address, Prop prop) {
  return value_as_bool(get_component_property(address, prop));
}

Text get_text(ComponentAddress address, Prop prop) {
  return value_as_text_bytes(get_component_property(address, prop));
}

}  // namespace platform
