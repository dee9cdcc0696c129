// A store on a held settings file plus the simulated runtime with one window holding a component
// of every standard kind, a kit button whose name begins like a push button's, a group box with an
// edit box inside, and a component of no standard kind.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <memory>

#include "platform/component_search.h"
#include "platform/runtime.h"
#include "platform/sim/sim_runtime.h"
#include "store_fixture.h"

namespace settings::testing {

using platform::ComponentDesign;
using platform::gbk;
using platform::Kind;
using platform::ListItem;
using platform::Prop;
using platform::Value;
using platform::WindowDesign;

inline constexpr int32_t WINDOW = 1;
enum Part : int32_t {
  BUTTON = 1,
  EDIT,
  CHECK,
  RADIO,
  COMBO,
  LIST,
  CHK_LIST,
  COLOUR,
  DIALOG,
  TREE,
  KIT_BUTTON,  // "按钮EX运行", a kit button
  GROUP,       // "分组框1", a kit group box
  INNER_EDIT,  // "编辑框内", inside the group box
  LABEL,       // "标签1": no standard kind
  UNNAMED,     // an edit box without a design name
};

inline ComponentAddress at(int32_t part) { return {WINDOW, part}; }

// A component of a window's design, named in UTF-8.
inline ComponentDesign component_design(int32_t id, const char* utf8_name, Kind kind,
                                        std::vector<std::pair<Prop, Value>> props = {},
                                        int32_t parent = 0) {
  ComponentDesign c;
  c.id = id;
  c.design_name = gbk(utf8_name);
  c.kind = kind;
  c.parent = parent;
  c.properties = std::move(props);
  return c;
}

// The standard CRC-32 of the bytes as the store writes it, computed here on its own.
inline Text crc_text(const Bytes& bytes) {
  if (bytes.empty()) return Text();
  char buf[16];
  snprintf(
      buf, sizeof buf, "%lX",
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  return buf;
}

inline Bytes le32(int32_t v) {
  Bytes out(4, '\0');
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

inline Bytes items(std::initializer_list<const char*> texts) {
  std::vector<ListItem> list;
  int32_t value = 100;
  for (const char* t : texts) list.push_back({gbk(t), value++});
  return platform::encode_item_list(list);
}

class ComponentSavingTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    sim_ = std::make_unique<platform::sim::SimRuntime>(dir_);
    platform::install_runtime(sim_.get());
    ASSERT_TRUE(model().create_window(design()));
    file_ = open_with("");
    section_ = gbk("窗口");
    store_->select_section(section_);
  }
  void TearDown() override {
    StoreTest::TearDown();
    platform::install_runtime(nullptr);
    sim_.reset();
  }

  static WindowDesign design() {
    WindowDesign d;
    d.number = WINDOW;
    d.design_name = gbk("窗口1");
    d.left = 100;
    d.top = 80;
    d.width = 400;
    d.height = 300;
    auto add = [&d](int32_t id, const char* name, Kind kind,
                    std::vector<std::pair<Prop, Value>> props = {}, int32_t parent = 0) {
      d.components.push_back(component_design(id, name, kind, std::move(props), parent));
    };
    add(BUTTON, "按钮1", Kind::button, {{Prop::tag, gbk("标记一")}});
    add(EDIT, "编辑框1", Kind::edit_box, {{Prop::content, gbk("五十二")}});
    add(CHECK, "选择框1", Kind::check_box, {{Prop::checked, true}, {Prop::caption, gbk("提示")}});
    add(RADIO, "单选框1", Kind::radio_box, {{Prop::checked, false}});
    add(COMBO, "组合框1", Kind::combo_box,
        {{Prop::item_list, items({"甲", "乙", "丙"})},
         {Prop::current_item, int32_t{1}},
         {Prop::content, gbk("乙")}});
    add(LIST, "列表框1", Kind::list_box,
        {{Prop::item_list, items({"a", "b", "c", "d", "e"})}, {Prop::current_item, int32_t{2}}});
    add(CHK_LIST, "选择列表框1", Kind::chk_list_box,
        {{Prop::item_list, items({"w", "x", "y", "z"})},
         {Prop::current_item, int32_t{2}},
         {Prop::item_checked, Bytes("\1\0\1\1", 4)}});
    add(COLOUR, "颜色选择器1", Kind::color_picker, {{Prop::colour, int32_t{0xE7F3F0}}});
    add(DIALOG, "通用对话框1", Kind::common_dlg, {{Prop::text_value, gbk("铃音.mp3")}});
    add(TREE, "树型框1", Kind::tree_box, {{Prop::item_data, Bytes("tree\0data", 9)}});
    add(KIT_BUTTON, "按钮EX运行", Kind::button_ex, {{Prop::tag, gbk("kit")}});
    add(GROUP, "分组框1", Kind::minutesbox_ex);
    add(INNER_EDIT, "编辑框内", Kind::edit_box, {{Prop::content, gbk("inner")}}, GROUP);
    add(LABEL, "标签1", Kind::label_ex, {{Prop::caption, gbk("label")}});
    add(UNNAMED, "", Kind::edit_box, {{Prop::content, gbk("unnamed")}});
    return d;
  }

  platform::ComponentModel& model() { return sim_->model(); }
  Value get(int32_t part, Prop prop) { return model().get(at(part), prop); }
  void set(int32_t part, Prop prop, Value value) { model().set(at(part), prop, std::move(value)); }
  Text text(int32_t part, Prop prop) { return platform::value_as_text_bytes(get(part, prop)); }
  int32_t num(int32_t part, Prop prop) { return platform::value_as_int(get(part, prop)); }

  // Whether the key stands in the section of the settings text, and its value text.
  bool has_key(const Text& section, const Text& key) {
    const Text absent =
        "\x01"
        "absent";
    return store_->read_value(section, key, absent) != absent;
  }
  bool has_key(const char* utf8_key) { return has_key(section_, gbk(utf8_key)); }
  Text value_of(const char* utf8_key) { return store_->read_value(section_, gbk(utf8_key)); }
  // The byte-value file of a key in the section, "" when there is none.
  Text byte_file_path(const Text& section, const char* utf8_key) {
    return dir_ + "/inibin/" + section + "-" + gbk(utf8_key) + ".ibn";
  }
  bool has_byte_file(const char* utf8_key) {
    return std::filesystem::exists(platform::native_path(byte_file_path(section_, utf8_key)));
  }
  Bytes byte_file(const char* utf8_key) { return disk(byte_file_path(section_, utf8_key)); }

  std::unique_ptr<platform::sim::SimRuntime> sim_;
  Text file_;
  Text section_;
};

}  // namespace settings::testing
