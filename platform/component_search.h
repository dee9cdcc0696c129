// What the window runtime offers for saving and restoring a window's components: a search over a
// window's components with their design names, the items of the standard list kinds with their
// item values, checked states and selection, native handles with their parents, and moving and
// sizing a window. Everything works on the component model of the runtime in use (platform/
// runtime.h), so it behaves the same under the real runtime and the simulated one; a runtime must
// have been installed (install_runtime) before any of these is called, except the item-list
// routines, which look at bytes only.
//
// Item lists. The standard lists (ListBox, ComboBox, ChkListBox) give and take their items as one
// byte set, Prop::item_list:
//   item count (4 bytes, least significant first), then for each item: the length of its text
//   (4 bytes), the text's bytes, and its item value (4 bytes, a signed 32-bit number).
// A byte set that ends early gives the items that stand complete in it; writing one to a list
// stores it in this form again.
//
// Native handles. A window's handle is the runtime's native_window_handle, cut to 32 bits. A
// component of a window has a handle of its own, made from its address:
//   0x40000000 | window number << 16 | component number
// (window numbers 1 to 16383, component numbers 1 to 65535; other addresses have no handle). An X11
// window id never has bit 30 set (ids have 29 bits), so the two kinds of handle cannot meet. The
// parent of a component's handle is the handle of the group box that holds it, or its window's
// handle; a window's handle has no parent (0), nor has a handle that names nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/component_model.h"
#include "platform/text.h"

namespace platform {

// --- Item lists ----------------------------------------------------------------------------------
struct ListItem {
  Text text;
  int32_t value = 0;
  friend bool operator==(const ListItem&, const ListItem&) = default;
};

Bytes encode_item_list(const std::vector<ListItem>& items);
std::vector<ListItem> decode_item_list(std::string_view bytes);

bool is_standard_list_kind(Kind kind);
// The model's own rules for the standard kinds, used by ComponentModel: the design state of a new
// component (a list has no items and no current item), and a value about to be written to a list
// (an item list is stored in the form above; a current item outside the list becomes -1).
void add_standard_kind_defaults(Kind kind, std::map<Prop, Value>& properties);
Value standard_list_write_value(const std::map<Prop, Value>& properties, Prop prop, Value value);

// The properties of a kind whose first property is a text and whose second a truth value (a check
// box's or radio box's caption and checked state); none for other kinds.
std::optional<std::pair<Prop, Prop>> text_and_truth_properties(Kind kind);

// --- Searching a window's components -------------------------------------------------------------
using ComponentSearchHandle = int32_t;  // 0: no handle

// Narrows a search; the default takes every component of the window.
struct ComponentSearchFilter {
  Text name_prefix;             // design names that begin with these bytes
  std::optional<Kind> kind;     // components of this kind
  int32_t first_component = 0;  // component numbers from this one (0: from the first)
  int32_t last_component = 0;   // up to this one (0: to the last)
};

struct FoundComponent {
  ComponentAddress address;
  Kind kind = Kind::window;
};

// A handle for the list of the window's components that pass the filter, each once, in design
// order (the window itself is not among them); 0 when there are none or the window does not exist.
ComponentSearchHandle begin_component_search(int32_t window,
                                             const ComponentSearchFilter& filter = {});
int32_t search_result_count(ComponentSearchHandle handle);  // 0 for no handle
// The component at an index from 0; address {0, 0} outside the list.
FoundComponent search_result_component(ComponentSearchHandle handle, int32_t index);
// Releases the list; nothing happens for no handle or one already ended.
void end_component_search(ComponentSearchHandle handle);
// The component's design name; "" when it has none or does not exist.
Text component_design_name(ComponentAddress component);

// --- Items of the standard lists (indexes from 0) ------------------------------------------------
int32_t list_item_count(ComponentAddress control);
Text list_item_text(ComponentAddress control, int32_t index);      // "" outside the list
int32_t list_item_value(ComponentAddress control, int32_t index);  // 0 outside the list
bool list_item_checked(ComponentAddress control, int32_t index);   // false outside the list
// Checks or unchecks an item of a checked-list box; nothing happens outside the list.
void set_list_item_checked(ComponentAddress control, int32_t index, bool checked);
// The selected items of a list box, ascending. A list box with one selection gives its current
// item, or nothing when none is current.
std::vector<int32_t> selected_list_items(ComponentAddress control);
// Selects (or deselects) an item, keeping the others as they are; a list box with one selection
// makes a selected item its current item instead. Nothing happens outside the list.
void set_list_selection(ComponentAddress control, int32_t index, bool selected);

// --- Native handles and windows ------------------------------------------------------------------
using NativeHandle = uint32_t;

NativeHandle component_native_handle(ComponentAddress component);  // 0 when it has none
// The direct parent window of a native window, 0 when it has none (what Windows' GetParent gives).
NativeHandle get_parent(NativeHandle handle);
// Moves and sizes a window; nothing happens when its rectangle would not change.
void move_design_window(int32_t window, int32_t left, int32_t top, int32_t width, int32_t height);

}  // namespace platform
