/*
 * Keeps every window in a map from window number to its components, each component keyed by id
 * with a separate list of ids in design order, and each component holding a map of property
 * values. Every public call takes the recursive mutex before reading or writing; the private find
 * does not, so it must only run under that lock. Writes go through set, which applies the combo
 * box's current-item rules, stores the value, tells the observer while still holding the lock, and
 * may then call itself again to clear a current item that a shorter list left behind.
 */
#include "platform/component_model.h"

namespace platform {

// A bool reads as 1 or 0; text, a list or an unset value all read as 0.
int32_t value_as_int(const Value& value) {
  if (const auto* i = std::get_if<int32_t>(&value)) return *i;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}

bool value_as_bool(const Value& value) {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  return false;
}

Text value_as_text_bytes(const Value& value) {
  if (const auto* t = std::get_if<Text>(&value)) return *t;
  return Text();
}

TextList value_as_list(const Value& value) {
  if (const auto* l = std::get_if<TextList>(&value)) return *l;
  return TextList();
}

bool ComponentModel::create_window(const WindowDesign& design) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // A number of 0 or less is refused, and a number already in use gives false without touching the
  // existing window.
  if (design.number <= 0 || windows_.count(design.number) != 0) return false;
  Window window;
  // Component 0 stands for the window itself, so its defaults include title, placement 0 and
  // always_on_top.
  Component& self = window.components[0];
  self.kind = Kind::window;
  self.design_name = design.design_name;
  self.properties = {{Prop::left, design.left},     {Prop::top, design.top},
                     {Prop::width, design.width},   {Prop::height, design.height},
                     {Prop::title, design.title},   {Prop::visible, true},
                     {Prop::disabled, false},       {Prop::tag, Text()},
                     {Prop::placement, int32_t{0}}, {Prop::always_on_top, false}};
  for (const ComponentDesign& part : design.components) {
    // A component with an id of 0 or less, or an id already used, is skipped, so it cannot
    // overwrite the window's own entry and the first of two equal ids wins.
    if (part.id <= 0 || window.components.count(part.id) != 0) continue;
    Component& c = window.components[part.id];
    c.kind = part.kind;
    c.design_name = part.design_name;
    c.parent = part.parent;
    c.properties = {{Prop::left, part.left},
                    {Prop::top, part.top},
                    {Prop::width, part.width},
                    {Prop::height, part.height},
                    {Prop::tag, Text()},
                    {Prop::visible, true},
                    {Prop::disabled, false},
                    {Prop::element_shown, true},
                    {Prop::element_disabled, false},
                    {Prop::selection_start, int32_t{-1}},
                    {Prop::selection_length, int32_t{0}},
                    {Prop::current_item, int32_t{0}}};
    // Applied after the defaults, so a design value such as selection_start replaces the default.
    for (const auto& [prop, value] : part.properties) c.properties[prop] = value;
    // Only ids that were actually created enter the order, which component_ids and find_component
    // walk.
    window.order.push_back(part.id);
  }
  // The window is built fully first and only then published in the map.
  windows_.emplace(design.number, std::move(window));
  return true;
}

void ComponentModel::destroy_window(int32_t window) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  windows_.erase(window);
}

bool ComponentModel::window_exists(int32_t window) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return windows_.count(window) != 0;
}

bool ComponentModel::component_exists(ComponentAddress address) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return find(address) != nullptr;
}

// Takes no lock; every caller holds mutex_. The pointer points into the map and stays usable only
// while the lock is held and the window is not erased.
const ComponentModel::Component* ComponentModel::find(ComponentAddress address) const {
  auto w = windows_.find(address.window);
  if (w == windows_.end()) return nullptr;
  auto c = w->second.components.find(address.component);
  return c == w->second.components.end() ? nullptr : &c->second;
}

Value ComponentModel::get(ComponentAddress address, Prop prop) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Component* c = find(address);
  // A missing component and an unset property both give std::monostate.
  if (c == nullptr) return Value();
  auto p = c->properties.find(prop);
  return p == c->properties.end() ? Value() : p->second;
}

bool ComponentModel::set(ComponentAddress address, Prop prop, Value value) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // find only has a const form, so the pointer is cast back to write through it.
  auto* c = const_cast<Component*>(find(address));
  if (c == nullptr) return false;
  // Example: with 3 items, writing 2 stores 2, writing 5 or -1 stores 0; with no items property
  // the count is 0 and every value becomes 0.
  if (c->kind == Kind::combobox_ex && prop == Prop::current_item) {
    // Asked to make a missing item current, the list has no current item.
    const auto items = c->properties.find(Prop::items);
    const int32_t count = items == c->properties.end()
                              ? 0
                              : static_cast<int32_t>(value_as_list(items->second).size());
    const int32_t item = value_as_int(value);
    value = (item >= 1 && item <= count) ? item : int32_t{0};
  }
  const bool combo_list = c->kind == Kind::combobox_ex && prop == Prop::items;
  c->properties[prop] = value;
  // The observer runs under the lock with the value after adjustment; because the mutex is
  // recursive, an observer on this thread may call back into the model.
  if (observer_) observer_(address, prop, value);
  if (combo_list) {
    // A list made shorter than the current item's number has no current item any more.
    const int32_t current = value_as_int(get(address, Prop::current_item));
    if (current > static_cast<int32_t>(value_as_list(value).size())) {
      set(address, Prop::current_item, int32_t{0});
    }
  }
  return true;
}

std::optional<Kind> ComponentModel::kind(ComponentAddress address) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Component* c = find(address);
  if (c == nullptr) return std::nullopt;
  return c->kind;
}

Text ComponentModel::design_name(ComponentAddress address) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Component* c = find(address);
  return c == nullptr ? Text() : c->design_name;
}

int32_t ComponentModel::parent(ComponentAddress address) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const Component* c = find(address);
  return c == nullptr ? 0 : c->parent;
}

std::vector<int32_t> ComponentModel::component_ids(int32_t window) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto w = windows_.find(window);
  // Returns a copy of the design order, which never holds 0, so the window itself is not listed.
  return w == windows_.end() ? std::vector<int32_t>() : w->second.order;
}

std::optional<int32_t> ComponentModel::find_component(int32_t window, const Text& name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto w = windows_.find(window);
  if (w == windows_.end()) return std::nullopt;
  // Walks in design order, so when names repeat the first component wins; the window's own design
  // name is never matched.
  for (int32_t id : w->second.order) {
    if (w->second.components.at(id).design_name == name) return id;
  }
  return std::nullopt;
}

// Replaces any earlier observer; an empty function turns notification off, since set checks it
// before calling.
void ComponentModel::set_observer(Observer observer) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  observer_ = std::move(observer);
}

}  // namespace platform
