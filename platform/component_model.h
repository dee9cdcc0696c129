// The component model: every window and component the runtime shows, with its kind, design name and
// properties. Both runtimes (the real one and the simulated one) keep their state here and draw or
// record from it, so the assistant's code never speaks to a widget toolkit.
//
// Thread safety: every call may come from any thread. Reads return copies; a write takes effect at
// once and is announced to the observer before the write returns, so the writes one thread makes
// reach the observer in the order that thread made them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/text.h"

namespace platform {

// The kinds of the skinned kit, plus the plain window that holds them.
enum class Kind : int32_t {
  window,          // a window itself (component 0 of its window)
  window_ex,       // WindowEx: the skin frame; carries the skin picture and the window's icon
  button_ex,       // ButtonEx
  superbutton_ex,  // SuperbuttonEx: a big button with caption and picture
  imagebutton_ex,  // ImagebuttonEx: a picture button with a checked state it does not flip itself
  choicebox_ex,    // ChoiceboxEx: a check box; flips its checked state before `clicked` arrives
  editbox_ex,      // EditboxEx
  combobox_ex,     // ComboboxEx: a drop-down list; current_item 1 = first, 0 = none
  progressbar_ex,  // ProgressbarEx
  label_ex,        // LabelEx
  minutesbox_ex,   // MinutesboxEx: the group box (holds other components)
  // The runtime's standard kinds, which only the settings store's component saving looks at. Their
  // lists (list_box, combo_box, chk_list_box) count items from 0 and have -1 for no current item.
  button,        // Button: a push button; its tag is what the store keeps
  edit_box,      // EditBox: content
  check_box,     // CheckBox: caption, checked
  radio_box,     // RadioBox: caption, checked
  combo_box,     // ComboBox: item_list, current_item, content (the text in its edit field)
  list_box,      // ListBox: item_list, current_item, multi_select, selected_items
  chk_list_box,  // ChkListBox: item_list, current_item, item_checked
  color_picker,  // ColorPicker: colour
  common_dlg,    // CommonDlg: text_value
  tree_box,      // TreeBox: item_data
};

enum class Prop : int32_t {
  // Common to every component (int, int, int, int, Text, bool, bool). Places are relative to the
  // parent: the window, or a group box for the components inside it.
  left,
  top,
  width,
  height,
  tag,
  visible,
  disabled,
  // The kit's own (type in brackets).
  caption,           // Text; lines separated by CR LF
  picture,           // Bytes (PNG)
  picture_checked,   // Bytes (PNG): ImagebuttonEx's picture while checked
  element_shown,     // bool, true unless the design says otherwise
  element_disabled,  // bool
  checked,           // bool: ChoiceboxEx, ImagebuttonEx, CheckBox, RadioBox
  content,           // Text: EditboxEx, EditBox, ComboBox
  text_colour,       // int 0xBBGGRR: EditboxEx
  selection_start,   // int: EditboxEx, byte offset from 0 where the selection starts, -1 none
  selection_length,  // int: EditboxEx, characters selected from there
  items,             // TextList: ComboboxEx
  current_item,      // int: ComboboxEx, 1 = first item, 0 = none; the standard lists (ComboBox,
                     // ListBox, ChkListBox): 0 = first item, -1 = none
  position,          // int: ProgressbarEx
  maximum,           // int: ProgressbarEx
  skin_picture,      // Bytes (PNG): WindowEx
  icon,              // Bytes (PNG or empty): WindowEx
  font,       // Text: font family as the design names it ("黑体", "宋体", "微软雅黑")
  font_size,  // int: points
  // A window's own (component 0).
  title,          // Text
  placement,      // int: reads 0 normal, 2 minimised, 3 maximised; writing 1 restores and centres
  always_on_top,  // bool
  // The standard kinds' own (see platform/component_search.h for the list formats).
  item_list,       // Bytes: ListBox, ComboBox, ChkListBox items with their item values; writing it
                   // replaces the items, leaves no current item and nothing checked or selected
  item_checked,    // Bytes: ChkListBox, one byte per item from the first, non-zero = checked
  multi_select,    // bool: ListBox allows several selected items (false: the current item is
                   // the selection)
  selected_items,  // Bytes: ListBox with multi_select, one byte per item, non-zero = selected
  colour,          // int 0xBBGGRR: ColorPicker
  text_value,      // Text: CommonDlg, the file name the dialog gave last
  item_data,       // Bytes: TreeBox, its items in the tree's own format, kept whole
};

using TextList = std::vector<Text>;
// A property's value. An unset property reads as std::monostate, which the typed readers turn into
// 0, false, an empty text or an empty list.
using Value = std::variant<std::monostate, int32_t, bool, Text, TextList>;

int32_t value_as_int(const Value& value);
bool value_as_bool(const Value& value);
Text value_as_text_bytes(const Value& value);
TextList value_as_list(const Value& value);

struct ComponentAddress {
  int32_t window = 0;     // window number, from 1
  int32_t component = 0;  // component number within the window; 0 is the window itself
  friend bool operator==(const ComponentAddress&, const ComponentAddress&) = default;
  friend auto operator<=>(const ComponentAddress&, const ComponentAddress&) = default;
};

struct ComponentDesign {
  int32_t id = 0;  // component number, fixed by the design, from 1
  Text design_name;
  Kind kind = Kind::button_ex;
  int32_t parent = 0;  // 0: the window; otherwise the id of the group box that holds it
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  // The design state beyond place and size: caption, font, checked, content, element_shown, ...
  std::vector<std::pair<Prop, Value>> properties;
};

struct WindowDesign {
  int32_t number = 1;  // the window's number, fixed by the design
  Text design_name;
  Text title;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<ComponentDesign> components;
};

class ComponentModel {
 public:
  // Called for every write that took effect, with the value written, before `set` returns.
  using Observer = std::function<void(ComponentAddress, Prop, const Value&)>;

  // Creates the window and its components in their design state: place and size, the design's
  // properties, and visible = true, element_shown = true, disabled = element_disabled = false, an
  // empty tag, selection_start = -1 where the design says nothing. False when the number is taken.
  bool create_window(const WindowDesign& design);
  // After this every write to the window or its components is dropped and reads give defaults.
  void destroy_window(int32_t window);
  bool window_exists(int32_t window) const;
  bool component_exists(ComponentAddress address) const;

  Value get(ComponentAddress address, Prop prop) const;
  // False (and nothing happens) when the component does not exist. The kit's rules apply here: a
  // combo box given a current item outside 1..its item count has no current item (0).
  bool set(ComponentAddress address, Prop prop, Value value);

  std::optional<Kind> kind(ComponentAddress address) const;
  Text design_name(ComponentAddress address) const;
  int32_t parent(ComponentAddress address) const;
  std::vector<int32_t> component_ids(int32_t window) const;  // in design order, without 0
  std::optional<int32_t> find_component(int32_t window, const Text& design_name) const;

  void set_observer(Observer observer);

 private:
  struct Component {
    Kind kind = Kind::window;
    Text design_name;
    int32_t parent = 0;
    std::map<Prop, Value> properties;
  };
  struct Window {
    std::vector<int32_t> order;
    std::map<int32_t, Component> components;
  };
  const Component* find(ComponentAddress address) const;

  mutable std::recursive_mutex mutex_;
  std::map<int32_t, Window> windows_;
  Observer observer_;
};

}  // namespace platform
