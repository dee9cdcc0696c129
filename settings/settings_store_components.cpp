// Saving, restoring and fingerprinting all of a window's components in one walk. A component's
// kind is told from the first bytes of its design name; a table gives, for each kind, its
// fingerprint bytes and its saver and loader (those are in component_savers.cpp).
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

// A check box's or radio box's fingerprint bytes: whether it is checked, as 4 bytes.
Bytes checked_bytes(SettingsStore&, ComponentAddress component) {
  return int_bytes(platform::get_bool(component, Prop::checked) ? 1 : 0);
}

// One component to save or restore, with what the walk was asked beyond it.
struct ComponentCall {
  SettingsStore& store;
  ComponentAddress component;
  const Text& name;  // its design name
  bool bytes_mode;   // its tag asks for its text to be kept as a byte value
  bool combo_lists;
  bool combo_texts;
};

// One standard kind: the first bytes of its design names, the bytes its fingerprint is taken
// over, and how it is saved and restored.
struct KindRow {
  Text name_start;
  Kind kind;
  Bytes (*fingerprint_bytes)(SettingsStore& store, ComponentAddress component);
  void (*save)(const ComponentCall& call);
  void (*restore)(const ComponentCall& call);
};

// The kinds in the order they are tried: "选择列表框" must not be taken for "选择框" (their first
// six bytes differ anyway) and a name that begins with "列表框" is a list box.
const std::array<KindRow, 10>& kind_rows() {
  static const std::array<KindRow, 10> rows = {{
      {platform::gbk("按钮"), Kind::button,
       [](SettingsStore&, ComponentAddress c) { return text_of(c, Prop::tag); },
       [](const ComponentCall& call) {
         call.store.save_component_tag(call.component, call.bytes_mode);
       },
       [](const ComponentCall& call) {
         call.store.load_component_tag(call.component, call.bytes_mode);
       }},
      {platform::gbk("编辑框"), Kind::edit_box,
       [](SettingsStore&, ComponentAddress c) { return text_of(c, Prop::content); },
       [](const ComponentCall& call) {
         call.store.save_component_text(call.component, call.bytes_mode);
       },
       [](const ComponentCall& call) {
         call.store.load_component_text(call.component, call.bytes_mode);
       }},
      {platform::gbk("选择框"), Kind::check_box, checked_bytes,
       [](const ComponentCall& call) { call.store.save_check_box(call.component); },
       [](const ComponentCall& call) { call.store.load_check_box(call.component); }},
      {platform::gbk("单选框"), Kind::radio_box, checked_bytes,
       [](const ComponentCall& call) { call.store.save_radio_button(call.component); },
       [](const ComponentCall& call) { call.store.load_radio_button(call.component); }},
      {platform::gbk("组合框"), Kind::combo_box,
       [](SettingsStore&, ComponentAddress c) {
         return int_bytes(platform::get_int(c, Prop::current_item)) + text_of(c, Prop::content) +
                text_of(c, Prop::item_list);
       },
       [](const ComponentCall& call) {
         call.store.save_combo_selection(call.component);
         if (call.combo_lists) call.store.save_combo_list(call.component);
         if (call.combo_texts) call.store.save_combo_text(call.component);
       },
       [](const ComponentCall& call) {
         // The list goes back before the current item: putting a list back leaves no item
         // current, so an item restored first would be lost again.
         if (call.combo_lists) call.store.load_combo_list(call.component);
         call.store.load_combo_selection(call.component);
         if (call.combo_texts) call.store.load_combo_text(call.component);
       }},
      {platform::gbk("列表框"), Kind::list_box,
       [](SettingsStore&, ComponentAddress c) { return text_of(c, Prop::item_list); },
       [](const ComponentCall& call) { call.store.save_list_box(call.component); },
       [](const ComponentCall& call) { call.store.load_list_box(call.component); }},
      {platform::gbk("选择列表框"), Kind::chk_list_box,
       [](SettingsStore& store, ComponentAddress c) { return store.dump_check_list(c); },
       [](const ComponentCall& call) { call.store.save_check_list_box(call.component); },
       [](const ComponentCall& call) { call.store.load_check_list_box(call.component); }},
      {platform::gbk("颜色选择器"), Kind::color_picker,
       [](SettingsStore&, ComponentAddress c) {
         return int_bytes(platform::get_int(c, Prop::colour));
       },
       [](const ComponentCall& call) { call.store.save_colour_picker(call.component); },
       [](const ComponentCall& call) { call.store.load_colour_picker(call.component); }},
      // A common dialog has no saver of its own: its text is kept under its design name.
      {platform::gbk("通用对话框"), Kind::common_dlg,
       [](SettingsStore&, ComponentAddress c) { return text_of(c, Prop::text_value); },
       [](const ComponentCall& call) {
         call.store.write_text(call.name, text_of(call.component, Prop::text_value));
       },
       [](const ComponentCall& call) {
         platform::set_component_property(
             call.component, Prop::text_value,
             call.store.read_text(call.name, text_of(call.component, Prop::text_value)));
       }},
      {platform::gbk("树型框"), Kind::tree_box,
       [](SettingsStore&, ComponentAddress c) { return text_of(c, Prop::item_data); },
       [](const ComponentCall& call) { call.store.save_tree_list(call.component); },
       [](const ComponentCall& call) { call.store.load_tree_list(call.component); }},
  }};
  return rows;
}

// The first row whose name start begins the design name; nullptr when none does.
const KindRow* kind_row_of(const Text& name) {
  for (const KindRow& row : kind_rows()) {
    if (platform::leading_text(name, platform::text_byte_count(row.name_start)) == row.name_start)
      return &row;
  }
  return nullptr;
}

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
    const KindRow* row = kind_row_of(name);
    if (row == nullptr) continue;
    // A kit component whose name merely begins like a standard kind's ("按钮EX…", "编辑框EX…") is
    // not of that kind: reading it as one would store or set properties it does not have.
    if (found.kind != row->kind) continue;

    if (fingerprint) {
      platform::append_as_text(*fingerprint_text,
                               crc32_hex(row->fingerprint_bytes(*this, component)));
      continue;
    }
    const Text tag = text_of(component, Prop::tag);
    if (tag == tag_no_saving()) continue;
    if (has_listed_parent(platform::component_native_handle(component), excluded_parents)) continue;
    const ComponentCall call{.store = *this,
                             .component = component,
                             .name = name,
                             .bytes_mode = tag == tag_bytes_mode(),
                             .combo_lists = combo_lists,
                             .combo_texts = combo_texts};
    (restore ? row->restore : row->save)(call);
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
