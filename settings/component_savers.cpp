// The per-kind savers and loaders: each keeps one component's value in the current section under
// a key made from the component's design name, and puts it back with the component's current value
// as the default. The window pair keeps a window's placement, position and size in a section of
// its own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/component_search.h"
#include "platform/runtime.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"

namespace settings {

using platform::Prop;

namespace {

// Builds a key from the component's design name plus a suffix passed through platform::gbk, so one
// component can keep several values: a component named Edit1 keeps its tag under Edit1.标记 and its
// content under the bare Edit1.
Text suffixed(ComponentAddress component, const char* utf8_suffix) {
  return platform::component_design_name(component) + platform::gbk(utf8_suffix);
}

// The bare design name is the key for the value that stands for the component itself: checked
// state, content, current item, colour or item list.
Text name_of(ComponentAddress component) { return platform::component_design_name(component); }

// The integer at the start of a text, leading blanks skipped; 0 when there is none.
int32_t text_as_int(const Text& text) {
  // Used to read index-list pieces: "  12x" gives 12, "+7" gives 7, a lone "-" or "abc" gives 0.
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Capping at 2^32 on each digit keeps value * 10 + 9 well inside int64 however many digits
    // follow, and the cap still lies outside the 32-bit range of either sign, so the clamps below
    // catch it: "-99999999999" caps at 4294967296, negates, and returns INT32_MIN.
    value = std::min<int64_t>(value * 10 + (text[pos] - '0'), int64_t{1} << 32);
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// Index lists: item indexes from 0 in decimal, joined by ",". Pending window events run after
// each step, as in every loop over items.
void add_to_index_list(Text& list, int32_t index) {
  // No comma before the first index: checking items 0 and 3 gives "0,3".
  if (!list.empty()) list += ",";
  list += platform::value_as_text(index);
}

Text checked_index_list(ComponentAddress control) {
  Text list;
  // The count is read once, before any events are pumped.
  const int32_t count = platform::list_item_count(control);
  for (int32_t index = 0; index < count; ++index) {
    if (platform::list_item_checked(control, index)) add_to_index_list(list, index);
    platform::pump_pending_events();
  }
  return list;
}

Text selected_index_list(ComponentAddress control) {
  Text list;
  // Indexes go in the order selected_list_items gives them.
  for (int32_t index : platform::selected_list_items(control)) {
    add_to_index_list(list, index);
    platform::pump_pending_events();
  }
  return list;
}

// The pieces between commas; nothing after a last comma makes no further piece.
template <typename Apply>
void apply_index_list(const Text& list, Apply apply) {
  std::vector<Text> pieces = platform::split_text(list, ",");
  // "1,2," yields the pieces "1" and "2" only; an empty piece in the middle, as in "1,,2", still
  // reads as index 0.
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  for (const Text& piece : pieces) {
    // A piece that is no number applies index 0, so "x,4" acts on items 0 and 4.
    apply(text_as_int(piece));
    platform::pump_pending_events();
  }
}

Text window_section(const Text& window_name) {
  // Windows saved with no name share the section 主界面.尺寸; a window named 设置 uses 设置.尺寸.
  return (window_name.empty() ? platform::gbk("主界面") : window_name) + platform::gbk(".尺寸");
}

}  // namespace

// --- A text property as the key, a truth property as the value -----------------------------------

bool SettingsStore::save_component_bool_by_property0(ComponentAddress component) {
  // A component with no known kind, or whose kind has no text and truth property pair, writes
  // nothing and gives false; otherwise the text property's value is the key and the truth
  // property's value is stored.
  const auto kind = platform::runtime().model().kind(component);
  const auto props = kind ? platform::text_and_truth_properties(*kind) : std::nullopt;
  if (!props) return false;
  return write_bool(platform::get_text(component, props->first),
                    platform::get_bool(component, props->second));
}

bool SettingsStore::load_component_bool_by_property0(ComponentAddress component) {
  const auto kind = platform::runtime().model().kind(component);
  const auto props = kind ? platform::text_and_truth_properties(*kind) : std::nullopt;
  if (!props) return false;
  const Text key = platform::get_text(component, props->first);
  // The current value is the default, so a missing key leaves the component as it was; the value
  // read back from the component, not the stored one, is returned.
  platform::set_component_property(component, props->second,
                                   read_bool(key, platform::get_bool(component, props->second)));
  return platform::get_bool(component, props->second);
}

// --- Check box and radio button ------------------------------------------------------------------

bool SettingsStore::save_check_box(ComponentAddress component) {
  // Check boxes and radio buttons use the same key form, the bare design name, and the same
  // checked property.
  return write_bool(name_of(component), platform::get_bool(component, Prop::checked));
}

bool SettingsStore::load_check_box(ComponentAddress component) {
  // The current checked state is the default, so an absent key changes nothing.
  platform::set_component_property(
      component, Prop::checked,
      read_bool(name_of(component), platform::get_bool(component, Prop::checked)));
  return platform::get_bool(component, Prop::checked);
}

bool SettingsStore::save_radio_button(ComponentAddress component) {
  return write_bool(name_of(component), platform::get_bool(component, Prop::checked));
}

bool SettingsStore::load_radio_button(ComponentAddress component) {
  platform::set_component_property(
      component, Prop::checked,
      read_bool(name_of(component), platform::get_bool(component, Prop::checked)));
  return platform::get_bool(component, Prop::checked);
}

// --- Texts: edit box content, push button tag, combo box text ------------------------------------

namespace {

bool save_text_property(SettingsStore& store, const Text& key, ComponentAddress component,
                        Prop prop, bool bytes_mode) {
  const Text text = platform::get_text(component, prop);
  // In bytes mode the text is written as a byte value rather than a text; on loading,
  // bytes_as_text cuts the stored bytes at their first zero byte.
  return bytes_mode ? store.write_bytes_value(key, platform::value_as_bytes(text))
                    : store.write_text(key, text);
}

void load_text_property(SettingsStore& store, const Text& key, ComponentAddress component,
                        Prop prop, bool bytes_mode) {
  const Text current = platform::get_text(component, prop);
  // The current property value serves as the default, converted to bytes in bytes mode so both
  // sides have the same form.
  platform::set_component_property(component, prop,
                                   bytes_mode ? platform::bytes_as_text(store.read_bytes_value(
                                                    key, platform::value_as_bytes(current)))
                                              : store.read_text(key, current));
}

}  // namespace

bool SettingsStore::save_component_text(ComponentAddress component, bool bytes_mode) {
  return save_text_property(*this, name_of(component), component, Prop::content, bytes_mode);
}

void SettingsStore::load_component_text(ComponentAddress component, bool bytes_mode) {
  load_text_property(*this, name_of(component), component, Prop::content, bytes_mode);
}

bool SettingsStore::save_component_tag(ComponentAddress component, bool bytes_mode) {
  // The .标记 suffix keeps the tag apart from the content, which is stored under the bare name, so
  // one component can save both.
  return save_text_property(*this, suffixed(component, ".标记"), component, Prop::tag, bytes_mode);
}

void SettingsStore::load_component_tag(ComponentAddress component, bool bytes_mode) {
  load_text_property(*this, suffixed(component, ".标记"), component, Prop::tag, bytes_mode);
}

bool SettingsStore::save_combo_text(ComponentAddress component) {
  // A combo box's text (.内容), current item (bare name) and item list (.列表) use three different
  // keys, so saving all three loses none.
  return save_text_property(*this, suffixed(component, ".内容"), component, Prop::content, false);
}

void SettingsStore::load_combo_text(ComponentAddress component) {
  load_text_property(*this, suffixed(component, ".内容"), component, Prop::content, false);
}

// --- Numbers: combo box current item, colour -----------------------------------------------------

namespace {

bool save_int_property(SettingsStore& store, const Text& key, ComponentAddress component,
                       Prop prop) {
  // The property is stored as a number; loading reads it back as a double.
  return store.write_number(key, platform::get_int(component, prop));
}

// A number written by hand into the file may lie far outside the 32-bit range, or be no number.
void load_int_property(SettingsStore& store, const Text& key, ComponentAddress component,
                       Prop prop) {
  // Saturation keeps any stored number usable: 1e12 sets INT32_MAX, -1e12 sets INT32_MIN, NaN sets
  // 0.
  platform::set_component_property(
      component, prop,
      platform::saturate_to_int32(store.read_number(key, platform::get_int(component, prop))));
}

}  // namespace

bool SettingsStore::save_combo_selection(ComponentAddress component) {
  return save_int_property(*this, name_of(component), component, Prop::current_item);
}

void SettingsStore::load_combo_selection(ComponentAddress component) {
  load_int_property(*this, name_of(component), component, Prop::current_item);
}

bool SettingsStore::save_colour_picker(ComponentAddress component) {
  return save_int_property(*this, name_of(component), component, Prop::colour);
}

void SettingsStore::load_colour_picker(ComponentAddress component) {
  load_int_property(*this, name_of(component), component, Prop::colour);
}

// --- Byte values: tree box items, combo box items ------------------------------------------------

namespace {

bool save_bytes_property(SettingsStore& store, const Text& key, ComponentAddress component,
                         Prop prop) {
  // The item property is taken as a text and stored as a byte value, so the whole item data goes
  // through unchanged.
  return store.write_bytes_value(key, platform::get_text(component, prop));
}

void load_bytes_property(SettingsStore& store, const Text& key, ComponentAddress component,
                         Prop prop) {
  platform::set_component_property(
      component, prop, store.read_bytes_value(key, platform::get_text(component, prop)));
}

}  // namespace

bool SettingsStore::save_tree_list(ComponentAddress component) {
  return save_bytes_property(*this, suffixed(component, ".列表"), component, Prop::item_data);
}

void SettingsStore::load_tree_list(ComponentAddress component) {
  load_bytes_property(*this, suffixed(component, ".列表"), component, Prop::item_data);
}

bool SettingsStore::save_combo_list(ComponentAddress component) {
  return save_bytes_property(*this, suffixed(component, ".列表"), component, Prop::item_list);
}

void SettingsStore::load_combo_list(ComponentAddress component) {
  load_bytes_property(*this, suffixed(component, ".列表"), component, Prop::item_list);
}

// --- Checked-list box ----------------------------------------------------------------------------

void SettingsStore::save_check_list_box(ComponentAddress component, bool with_states) {
  // The items go under the bare name; with states, the current item is added under .选中 and the
  // checked indexes under .打勾.
  save_bytes_property(*this, name_of(component), component, Prop::item_list);
  if (!with_states) return;
  save_int_property(*this, suffixed(component, ".选中"), component, Prop::current_item);
  write_text(suffixed(component, ".打勾"), checked_index_list(component));
}

void SettingsStore::load_check_list_box(ComponentAddress component, bool with_states) {
  // The items checked now, taken before the items are put back (which unchecks them all).
  const Text checked_now = with_states ? checked_index_list(component) : Text();
  load_bytes_property(*this, name_of(component), component, Prop::item_list);
  if (!with_states) return;
  // Items are put back first so that the current item and the checked indexes refer to the
  // restored items.
  load_int_property(*this, suffixed(component, ".选中"), component, Prop::current_item);
  // With no .打勾 key, the items checked before loading are checked again by their old indexes;
  // indexes only ever get checked, none unchecked here.
  apply_index_list(read_text(suffixed(component, ".打勾"), checked_now),
                   [&](int32_t index) { platform::set_list_item_checked(component, index, true); });
}

// --- List box ------------------------------------------------------------------------------------

void SettingsStore::save_list_box(ComponentAddress component, bool with_selection) {
  save_bytes_property(*this, name_of(component), component, Prop::item_list);
  if (!with_selection) return;
  write_text(suffixed(component, ".选中"), selected_index_list(component));
}

void SettingsStore::load_list_box(ComponentAddress component, bool with_selection) {
  // Taken before the items are put back, as the default for a missing .选中 key.
  const Text selected_now = with_selection ? selected_index_list(component) : Text();
  load_bytes_property(*this, name_of(component), component, Prop::item_list);
  if (!with_selection) return;
  apply_index_list(read_text(suffixed(component, ".选中"), selected_now),
                   [&](int32_t index) { platform::set_list_selection(component, index, true); });
}

// --- Window placement, position and size ---------------------------------------------------------

void SettingsStore::save_window_size(WindowAddress window, const Text& window_name) {
  // Component number 0 of a window addresses the window's own properties.
  const ComponentAddress self{window, 0};
  // The window's section stays the current section after this returns, so later writes by the
  // caller land in it.
  select_section(window_section(window_name));
  // The placement is written even when the rectangle is not, so a minimised or maximised window
  // keeps its last saved normal rectangle.
  write_number(platform::gbk("位置"), platform::get_int(self, Prop::placement));
  // A minimised or maximised window's rectangle is not the one it comes back to.
  if (platform::get_int(self, Prop::placement) >= 2) return;
  write_number(platform::gbk("左边"), platform::get_int(self, Prop::left));
  write_number(platform::gbk("顶边"), platform::get_int(self, Prop::top));
  write_number(platform::gbk("宽度"), platform::get_int(self, Prop::width));
  write_number(platform::gbk("高度"), platform::get_int(self, Prop::height));
}

void SettingsStore::load_window_size(WindowAddress window, const Text& window_name) {
  const ComponentAddress self{window, 0};
  select_section(window_section(window_name));
  // The placement is restored and then read back; a restored value of 2 or more leaves the
  // window's rectangle as it is.
  platform::set_component_property(
      self, Prop::placement,
      platform::saturate_to_int32(
          read_number(platform::gbk("位置"), platform::get_int(self, Prop::placement))));
  if (platform::get_int(self, Prop::placement) >= 2) return;
  // Each default is the current value, so missing keys keep that edge or size where it is now.
  const double left = read_number(platform::gbk("左边"), platform::get_int(self, Prop::left));
  const double top = read_number(platform::gbk("顶边"), platform::get_int(self, Prop::top));
  const double width = read_number(platform::gbk("宽度"), platform::get_int(self, Prop::width));
  const double height = read_number(platform::gbk("高度"), platform::get_int(self, Prop::height));
  // The four values are saturated separately and applied in one call, so a hand-edited value such
  // as 1e10 becomes INT32_MAX instead of wrapping.
  platform::move_design_window(window, platform::saturate_to_int32(left),
                               platform::saturate_to_int32(top), platform::saturate_to_int32(width),
                               platform::saturate_to_int32(height));
}

}  // namespace settings
