/*
 * Builds the runtime's save-and-restore services on top of its ComponentModel, fetched through
 * runtime() on each call. Item lists are coded as little-endian 32-bit numbers and decoded afresh
 * on each query, and per-item checked or selected flags are kept as one byte per item, rewritten
 * whole on every change. Search results live in a process-wide table with its own mutex, keyed by
 * handles that begin_component_search hands out and end_component_search releases. Component
 * handles pack a window and component number under a tag bit, and get_parent unpacks them to walk
 * to the group box or the window.
 */
#include "platform/component_search.h"

#include <algorithm>
#include <mutex>

#include "platform/runtime.h"

namespace platform {
namespace {

// Writes least significant byte first: 0x01020304 becomes 04 03 02 01.
void put_u32(Bytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

bool get_u32(std::string_view bytes, size_t& pos, uint32_t& v) {
  // Written as a subtraction so it cannot overflow; callers keep pos at or below the size. On
  // failure neither v nor pos changes.
  if (bytes.size() - pos < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(bytes[pos + i])} << (8 * i);
  pos += 4;
  return true;
}

int32_t count_of(const std::map<Prop, Value>& properties) {
  auto it = properties.find(Prop::item_list);
  if (it == properties.end()) return 0;
  return static_cast<int32_t>(decode_item_list(value_as_text_bytes(it->second)).size());
}

ComponentModel& model() { return runtime().model(); }

bool in_list(ComponentAddress control, int32_t index) {
  return index >= 0 && index < list_item_count(control);
}

// The byte of a per-item flag set (checked, selected); 0 past its end.
bool flag_at(const Text& flags, int32_t index) {
  return static_cast<size_t>(index) < flags.size() && flags[static_cast<size_t>(index)] != 0;
}

// Padding with zero bytes or cutting off the extra flags leaves exactly count bytes. Example:
// empty flags, count 3, index 1 on gives 00 01 00. Callers check index is below count first.
Text with_flag(Text flags, int32_t count, int32_t index, bool on) {
  flags.resize(static_cast<size_t>(count), '\0');
  flags[static_cast<size_t>(index)] = on ? 1 : 0;
  return flags;
}

// The tag is bit 30; the mask also covers bit 31, so a value with bit 31 set is not read as a
// component handle. The window number fills bits 16 to 29 and the component number bits 0 to 15.
constexpr NativeHandle COMPONENT_HANDLE_TAG = 0x40000000;
constexpr NativeHandle COMPONENT_HANDLE_TAG_MASK = 0xC0000000;
constexpr int32_t MAX_HANDLE_WINDOW = 0x3FFF;
constexpr int32_t MAX_HANDLE_COMPONENT = 0xFFFF;

NativeHandle window_handle(int32_t window) {
  return static_cast<NativeHandle>(runtime().native_window_handle(window));
}

// last is the handle given most recently; lists holds the result of each handle not yet ended.
struct Searches {
  std::mutex mutex;
  ComponentSearchHandle last = 0;
  std::map<ComponentSearchHandle, std::vector<FoundComponent>> lists;
};

Searches& searches() {
  static Searches instance;
  return instance;
}

}  // namespace

// --- Item lists ----------------------------------------------------------------------------------

Bytes encode_item_list(const std::vector<ListItem>& items) {
  Bytes out;
  put_u32(out, static_cast<uint32_t>(items.size()));
  for (const ListItem& item : items) {
    put_u32(out, static_cast<uint32_t>(item.text.size()));
    out += item.text;
    // The cast keeps the signed value's bits, so -1 is stored as FF FF FF FF and decodes back to
    // -1.
    put_u32(out, static_cast<uint32_t>(item.value));
  }
  return out;
}

std::vector<ListItem> decode_item_list(std::string_view bytes) {
  std::vector<ListItem> items;
  size_t pos = 0;
  uint32_t count = 0;
  // Fewer than 4 bytes give an empty list.
  if (!get_u32(bytes, pos, count)) return items;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    uint32_t value = 0;
    // The length is checked against what remains before the text is cut out; an item that ends
    // early stops the loop and the earlier items are kept. Items are added one at a time, so a
    // large count with few bytes allocates only for items present.
    if (!get_u32(bytes, pos, length) || bytes.size() - pos < length) break;
    Text text(bytes.substr(pos, length));
    pos += length;
    if (!get_u32(bytes, pos, value)) break;
    items.push_back({std::move(text), static_cast<int32_t>(value)});
  }
  return items;
}

bool is_standard_list_kind(Kind kind) {
  return kind == Kind::list_box || kind == Kind::combo_box || kind == Kind::chk_list_box;
}

void add_standard_kind_defaults(Kind kind, std::map<Prop, Value>& properties) {
  if (!is_standard_list_kind(kind)) return;
  // A new list holds an encoded empty list (a count of 0) and no current item.
  properties[Prop::item_list] = encode_item_list({});
  properties[Prop::current_item] = int32_t{-1};
}

Value standard_list_write_value(const std::map<Prop, Value>& properties, Prop prop, Value value) {
  if (prop == Prop::item_list)
    return encode_item_list(decode_item_list(value_as_text_bytes(value)));
  if (prop == Prop::current_item) {
    const int32_t item = value_as_int(value);
    // Checked against the list already stored. Example with 3 items: 2 stays 2, while 3 or -5
    // becomes -1.
    return (item >= 0 && item < count_of(properties)) ? item : int32_t{-1};
  }
  return value;
}

std::optional<std::pair<Prop, Prop>> text_and_truth_properties(Kind kind) {
  if (kind == Kind::check_box || kind == Kind::radio_box || kind == Kind::choicebox_ex)
    return std::make_pair(Prop::caption, Prop::checked);
  return std::nullopt;
}

// --- Searching a window's components -------------------------------------------------------------

ComponentSearchHandle begin_component_search(int32_t window, const ComponentSearchFilter& filter) {
  std::vector<FoundComponent> found;
  ComponentModel& m = model();
  for (int32_t id : m.component_ids(window)) {
    // A bound of 0 or less means no bound; both bounds are inclusive.
    if (filter.first_component > 0 && id < filter.first_component) continue;
    if (filter.last_component > 0 && id > filter.last_component) continue;
    const ComponentAddress address{window, id};
    // Each model call takes the model's own lock separately; the search mutex is only taken below,
    // for the table.
    const std::optional<Kind> kind = m.kind(address);
    if (!kind || (filter.kind && *filter.kind != *kind)) continue;
    if (!m.design_name(address).starts_with(filter.name_prefix)) continue;
    found.push_back({address, *kind});
  }
  // No entry is made for an empty result, so handle 0 never names a list.
  if (found.empty()) return 0;
  Searches& s = searches();
  std::lock_guard<std::mutex> lock(s.mutex);
  do {
    // Handles count upwards and wrap from INT32_MAX to 1, never giving 0 or a negative number, and
    // skip any handle still in use.
    s.last = s.last == INT32_MAX ? 1 : s.last + 1;
  } while (s.lists.count(s.last) != 0);
  s.lists.emplace(s.last, std::move(found));
  return s.last;
}

int32_t search_result_count(ComponentSearchHandle handle) {
  Searches& s = searches();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.lists.find(handle);
  return it == s.lists.end() ? 0 : static_cast<int32_t>(it->second.size());
}

FoundComponent search_result_component(ComponentSearchHandle handle, int32_t index) {
  Searches& s = searches();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.lists.find(handle);
  if (it == s.lists.end() || index < 0 || static_cast<size_t>(index) >= it->second.size())
    return FoundComponent();
  // Returns a copy, so ending the search afterwards does not affect it.
  return it->second[static_cast<size_t>(index)];
}

void end_component_search(ComponentSearchHandle handle) {
  Searches& s = searches();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.lists.erase(handle);
}

Text component_design_name(ComponentAddress component) { return model().design_name(component); }

// --- Items of the standard lists -----------------------------------------------------------------

int32_t list_item_count(ComponentAddress control) {
  // Decodes the whole item list on every call, as do the other item queries here.
  return static_cast<int32_t>(
      decode_item_list(value_as_text_bytes(model().get(control, Prop::item_list))).size());
}

Text list_item_text(ComponentAddress control, int32_t index) {
  auto items = decode_item_list(value_as_text_bytes(model().get(control, Prop::item_list)));
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return Text();
  return items[static_cast<size_t>(index)].text;
}

int32_t list_item_value(ComponentAddress control, int32_t index) {
  auto items = decode_item_list(value_as_text_bytes(model().get(control, Prop::item_list)));
  if (index < 0 || static_cast<size_t>(index) >= items.size()) return 0;
  return items[static_cast<size_t>(index)].value;
}

bool list_item_checked(ComponentAddress control, int32_t index) {
  // The index is checked against the item count, so flag bytes beyond the list are never read.
  if (!in_list(control, index)) return false;
  return flag_at(value_as_text_bytes(model().get(control, Prop::item_checked)), index);
}

void set_list_item_checked(ComponentAddress control, int32_t index, bool checked) {
  if (!in_list(control, index)) return;
  // The whole flag set is written back in one set, so the observer sees the full byte set.
  model().set(control, Prop::item_checked,
              with_flag(value_as_text_bytes(model().get(control, Prop::item_checked)),
                        list_item_count(control), index, checked));
}

std::vector<int32_t> selected_list_items(ComponentAddress control) {
  std::vector<int32_t> indexes;
  const int32_t count = list_item_count(control);
  if (!value_as_bool(model().get(control, Prop::multi_select))) {
    // Example: a current item of -1 gives an empty result.
    const int32_t current = value_as_int(model().get(control, Prop::current_item));
    if (current >= 0 && current < count) indexes.push_back(current);
    return indexes;
  }
  const Text flags = value_as_text_bytes(model().get(control, Prop::selected_items));
  // Only the first count flags are read, so extra bytes are ignored.
  for (int32_t i = 0; i < count; ++i) {
    if (flag_at(flags, i)) indexes.push_back(i);
  }
  return indexes;
}

void set_list_selection(ComponentAddress control, int32_t index, bool selected) {
  if (!in_list(control, index)) return;
  if (!value_as_bool(model().get(control, Prop::multi_select))) {
    if (selected) {
      model().set(control, Prop::current_item, index);
    } else if (value_as_int(model().get(control, Prop::current_item)) == index) {
      model().set(control, Prop::current_item, int32_t{-1});
    }
    return;
  }
  model().set(control, Prop::selected_items,
              with_flag(value_as_text_bytes(model().get(control, Prop::selected_items)),
                        list_item_count(control), index, selected));
}

// --- Native handles and windows ------------------------------------------------------------------

NativeHandle component_native_handle(ComponentAddress component) {
  // Component 0 is the window itself and gets the runtime's handle, with no range or existence
  // check.
  if (component.component == 0) return window_handle(component.window);
  if (component.window < 1 || component.window > MAX_HANDLE_WINDOW || component.component < 1 ||
      component.component > MAX_HANDLE_COMPONENT || !model().component_exists(component))
    return 0;
  // Example: window 2, component 5 gives 0x40000000 | 0x20000 | 5 = 0x40020005.
  return COMPONENT_HANDLE_TAG | static_cast<NativeHandle>(component.window) << 16 |
         static_cast<NativeHandle>(component.component);
}

NativeHandle get_parent(NativeHandle handle) {
  // Window handles and 0 lack the tag, so they have no parent here.
  if ((handle & COMPONENT_HANDLE_TAG_MASK) != COMPONENT_HANDLE_TAG) return 0;
  // Reverses the packing: 0x40020005 gives window 2, component 5.
  const ComponentAddress component{static_cast<int32_t>((handle >> 16) & MAX_HANDLE_WINDOW),
                                   static_cast<int32_t>(handle & MAX_HANDLE_COMPONENT)};
  if (component.component == 0 || !model().component_exists(component)) return 0;
  const int32_t parent = model().parent(component);
  // A group box parent goes through component_native_handle, which gives 0 if that parent is out
  // of range or missing.
  return parent == 0 ? window_handle(component.window)
                     : component_native_handle({component.window, parent});
}

void move_design_window(int32_t window, int32_t left, int32_t top, int32_t width, int32_t height) {
  ComponentModel& m = model();
  const ComponentAddress self{window, 0};
  if (!m.window_exists(window)) return;
  const std::pair<Prop, int32_t> wanted[] = {
      {Prop::left, left}, {Prop::top, top}, {Prop::width, width}, {Prop::height, height}};
  for (const auto& [prop, value] : wanted) {
    // Only properties that differ are written, so an unchanged rectangle causes no writes and the
    // observer hears only real changes, in the order left, top, width, height.
    if (value_as_int(m.get(self, prop)) != value) m.set(self, prop, value);
  }
}

}  // namespace platform
