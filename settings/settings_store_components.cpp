// Saving, restoring and fingerprinting all of a window's components in one walk. A component's
// kind is told from the first bytes of its design name; the per-kind savers and loaders are in
// component_savers.cpp.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "platform/byte_buffer.h"
#include "platform/component_search.h"
#include "platform/runtime.h"
#include "platform/ui_hooks.h"
#include "settings/settings_store.h"

namespace settings {

using platform::Kind;
using platform::Prop;

namespace {

// The standard kinds by the name their design names begin with, in the order they are tried:
// "选择列表框" must not be taken for "选择框" (their first six bytes differ anyway) and a name that
// begins with "列表框" is a list box.
const std::array<std::pair<Text, Kind>, 10>& kind_names() {
  static const std::array<std::pair<Text, Kind>, 10> table = {{
      {platform::gbk("按钮"), Kind::button},
      {platform::gbk("编辑框"), Kind::edit_box},
      {platform::gbk("选择框"), Kind::check_box},
      {platform::gbk("单选框"), Kind::radio_box},
      {platform::gbk("组合框"), Kind::combo_box},
      {platform::gbk("列表框"), Kind::list_box},
      {platform::gbk("选择列表框"), Kind::chk_list_box},
      {platform::gbk("颜色选择器"), Kind::color_picker},
      {platform::gbk("通用对话框"), Kind::common_dlg},
      {platform::gbk("树型框"), Kind::tree_box},
  }};
  return table;
}

std::optional<Kind> kind_from_design_name(const Text& name) {
  for (const auto& [kind_name, kind] : kind_names()) {
    if (platform::leading_text(name, platform::text_byte_count(kind_name)) == kind_name)
      return kind;
  }
  return std::nullopt;
}

const Text& tag_no_saving() {
  static const Text tag = platform::gbk("禁止保存");
  return tag;
}

const Text& tag_bytes_mode() {
  static const Text tag = platform::gbk("字节集方式");
  return tag;
}

// A 32-bit value as 4 bytes, least significant first.
Bytes int_bytes(int32_t value) {
  Bytes out(4, '\0');
  const auto v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

Text text_of(ComponentAddress component, Prop prop) { return platform::get_text(component, prop); }

}  // namespace

Text crc32_hex(std::string_view bytes) {
  if (bytes.empty()) return Text();
  // zlib takes its length as uInt; feed longer inputs in pieces.
  uLong crc = crc32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const size_t piece = std::min<size_t>(bytes.size(), std::numeric_limits<uInt>::max());
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return platform::int_as_hex(static_cast<int64_t>(crc & 0xFFFFFFFFu));
}

NativeWindowHandle get_parent_window(NativeWindowHandle handle) {
  return platform::get_parent(handle);
}

Text SettingsStore::save_or_restore_components(
    WindowAddress window, bool restore, const Text& section,
    std::optional<ComponentSearchHandle> search_handle, const std::vector<Text>& excluded_names,
    const std::vector<NativeWindowHandle>& excluded_parents, bool combo_lists, bool combo_texts,
    bool /*reserved_option*/, bool fingerprint) {
  auto fingerprint_text = platform::new_text_builder();
  if (!section.empty() && !fingerprint) select_section(section);
  const ComponentSearchHandle handle =
      search_handle ? *search_handle : platform::begin_component_search(window);
  const int32_t count = platform::search_result_count(handle);

  for (int32_t index = 0; index < count; ++index) {
    platform::pump_pending_events();
    const platform::FoundComponent found = platform::search_result_component(handle, index);
    const ComponentAddress component = found.address;
    // A component that has gone meanwhile (a handler run above closed its window) has no name
    // any more, so it is passed over rather than saved as empty.
    const Text name = platform::component_design_name(component);
    if (name.empty()) continue;
    if (std::find(excluded_names.begin(), excluded_names.end(), name) != excluded_names.end())
      continue;
    const std::optional<Kind> kind = kind_from_design_name(name);
    if (!kind) continue;
    // A kit component whose name merely begins like a standard kind's ("按钮EX…", "编辑框EX…") is
    // not of that kind: reading it as one would store or set properties it does not have.
    if (found.kind != *kind) continue;

    if (fingerprint) {
      Bytes bytes;
      switch (*kind) {
        case Kind::button:
          bytes = text_of(component, Prop::tag);
          break;
        case Kind::edit_box:
          bytes = text_of(component, Prop::content);
          break;
        case Kind::check_box:
        case Kind::radio_box:
          bytes = int_bytes(platform::get_bool(component, Prop::checked) ? 1 : 0);
          break;
        case Kind::combo_box:
          bytes = int_bytes(platform::get_int(component, Prop::current_item)) +
                  text_of(component, Prop::content) + text_of(component, Prop::item_list);
          break;
        case Kind::list_box:
          bytes = text_of(component, Prop::item_list);
          break;
        case Kind::chk_list_box:
          bytes = dump_check_list(component);
          break;
        case Kind::color_picker:
          bytes = int_bytes(platform::get_int(component, Prop::colour));
          break;
        case Kind::common_dlg:
          bytes = text_of(component, Prop::text_value);
          break;
        case Kind::tree_box:
          bytes = text_of(component, Prop::item_data);
          break;
        default:
          break;
      }
      platform::append_as_text(*fingerprint_text, crc32_hex(bytes));
      continue;
    }

    const Text tag = text_of(component, Prop::tag);
    if (tag == tag_no_saving()) continue;
    if (has_listed_parent(platform::component_native_handle(component), excluded_parents)) continue;
    const bool bytes_mode = tag == tag_bytes_mode();
    switch (*kind) {
      case Kind::button:
        if (restore)
          load_component_tag(component, bytes_mode);
        else
          save_component_tag(component, bytes_mode);
        break;
      case Kind::edit_box:
        if (restore)
          load_component_text(component, bytes_mode);
        else
          save_component_text(component, bytes_mode);
        break;
      case Kind::check_box:
        if (restore)
          load_check_box(component);
        else
          save_check_box(component);
        break;
      case Kind::radio_box:
        if (restore)
          load_radio_button(component);
        else
          save_radio_button(component);
        break;
      case Kind::combo_box:
        if (restore) {
          // The list goes back before the current item: putting a list back leaves no item
          // current, so an item restored first would be lost again.
          if (combo_lists) load_combo_list(component);
          load_combo_selection(component);
          if (combo_texts) load_combo_text(component);
        } else {
          save_combo_selection(component);
          if (combo_lists) save_combo_list(component);
          if (combo_texts) save_combo_text(component);
        }
        break;
      case Kind::list_box:
        if (restore)
          load_list_box(component);
        else
          save_list_box(component);
        break;
      case Kind::chk_list_box:
        if (restore)
          load_check_list_box(component);
        else
          save_check_list_box(component);
        break;
      case Kind::color_picker:
        if (restore)
          load_colour_picker(component);
        else
          save_colour_picker(component);
        break;
      case Kind::common_dlg:
        if (restore) {
          platform::set_component_property(component, Prop::text_value,
                                           read_text(name, text_of(component, Prop::text_value)));
        } else {
          write_text(name, text_of(component, Prop::text_value));
        }
        break;
      case Kind::tree_box:
        if (restore)
          load_tree_list(component);
        else
          save_tree_list(component);
        break;
      default:
        break;
    }
  }

  platform::end_component_search(handle);
  Text result;
  if (fingerprint) result = crc32_hex(platform::get_builder_text(*fingerprint_text));
  platform::free_text_builder(fingerprint_text);
  return result;
}

Text SettingsStore::dump_check_list(ComponentAddress control) {
  auto text = platform::new_text_builder();
  const int32_t count = platform::list_item_count(control);
  for (int32_t index = 0; index < count; ++index) {
    platform::append_as_text(*text, platform::list_item_text(control, index));
    platform::append_as_text(*text,
                             platform::value_as_text(platform::list_item_value(control, index)));
    platform::append_as_text(*text,
                             platform::value_as_text(platform::list_item_checked(control, index)));
  }
  Text result = platform::get_builder_text(*text);
  platform::free_text_builder(text);
  platform::show_message_box(result, 0, crc32_hex(result));
  return result;
}

bool SettingsStore::has_listed_parent(NativeWindowHandle handle,
                                      const std::vector<NativeWindowHandle>& parents) {
  if (parents.empty()) return false;
  const NativeWindowHandle parent = get_parent_window(handle);
  return std::find(parents.begin(), parents.end(), parent) != parents.end();
}

}  // namespace settings
