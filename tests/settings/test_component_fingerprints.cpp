// The bytes each standard kind puts into a window's fingerprint, written out here by hand, and one
// fingerprint over a window that holds every kind.
#include "test_component_saving_fixture.h"

namespace settings::testing {
namespace {

using Fingerprints = ComponentSavingTest;

Text fingerprint_of(SettingsStore& store, int32_t window) {
  return store.save_or_restore_components(window, false, Text(), std::nullopt, {}, {}, false, false,
                                          false, true);
}

TEST_F(Fingerprints, EachKindCountsTheBytesOfItsOwnState) {
  const Bytes abc_items = items({"a", "b", "c"});
  struct Case {
    const char* what;
    const char* name;
    Kind kind;
    std::vector<std::pair<Prop, Value>> props;
    Bytes bytes;  // what the component adds to the checksum
  } cases[] = {
      {"button: its tag", "按钮1", Kind::button, {{Prop::tag, gbk("标记")}}, gbk("标记")},
      {"edit box: its content", "编辑框1", Kind::edit_box, {{Prop::content, Text("xy")}}, "xy"},
      {"check box: checked as four bytes",
       "选择框1",
       Kind::check_box,
       {{Prop::checked, true}},
       Bytes("\x01\x00\x00\x00", 4)},
      {"radio box: unchecked as four bytes",
       "单选框1",
       Kind::radio_box,
       {{Prop::checked, false}},
       Bytes(4, '\0')},
      {"combo box: current item, text, items",
       "组合框1",
       Kind::combo_box,
       {{Prop::item_list, abc_items}, {Prop::current_item, int32_t{2}}, {Prop::content, Text("c")}},
       Bytes("\x02\x00\x00\x00", 4) + "c" + abc_items},
      {"list box: its items, not its selection",
       "列表框1",
       Kind::list_box,
       {{Prop::item_list, abc_items}, {Prop::current_item, int32_t{1}}},
       abc_items},
      {"many-selection list box: its items, not its selection",
       "列表框2",
       Kind::list_box,
       {{Prop::item_list, abc_items},
        {Prop::multi_select, true},
        {Prop::selected_items, Bytes("\x01\x00\x01", 3)}},
       abc_items},
      // Each item's text, value and checked state, with no separators.
      {"checked-list box: its dump",
       "选择列表框1",
       Kind::chk_list_box,
       {{Prop::item_list, items({"w", "x"})},
        {Prop::current_item, int32_t{0}},
        {Prop::item_checked, Bytes("\x00\x01", 2)}},
       gbk("w100假x101真")},
      {"colour picker: least significant byte first",
       "颜色选择器1",
       Kind::color_picker,
       {{Prop::colour, int32_t{0x12345678}}},
       "\x78\x56\x34\x12"},
      {"common dialog: its text",
       "通用对话框1",
       Kind::common_dlg,
       {{Prop::text_value, gbk("铃音.mp3")}},
       gbk("铃音.mp3")},
      {"tree box: its item data",
       "树型框1",
       Kind::tree_box,
       {{Prop::item_data, Bytes("tr\0ee", 5)}, {Prop::item_list, Text("not this")}},
       Bytes("tr\0ee", 5)},
  };
  int32_t window = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowDesign d;
    d.number = ++window;
    d.components.push_back(component_design(1, c.name, c.kind, c.props));
    ASSERT_TRUE(model().create_window(d));
    EXPECT_EQ(fingerprint_of(*store_, window), crc_text(crc_text(c.bytes)));
  }
}

TEST_F(Fingerprints, AWindowOfEveryKindGivesTheChecksumOfItsComponentsChecksumsInOrder) {
  // The fixture's window, component by component in design order; the kit button, the group box,
  // the label and the unnamed edit box add nothing.
  const Text joined = crc_text(gbk("标记一")) +                            // button
                      crc_text(gbk("五十二")) +                            // edit box
                      crc_text(Bytes("\x01\x00\x00\x00", 4)) +             // check box
                      crc_text(Bytes(4, '\0')) +                           // radio box
                      crc_text(Bytes("\x01\x00\x00\x00", 4) + gbk("乙") +  // combo box
                               items({"甲", "乙", "丙"})) +                //
                      crc_text(items({"a", "b", "c", "d", "e"})) +         // list box
                      crc_text(gbk("w100真x101假y102真z103真")) +          // checked list
                      crc_text(Bytes("\xF0\xF3\xE7\x00", 4)) +             // colour
                      crc_text(gbk("铃音.mp3")) +                          // dialog
                      crc_text(Bytes("tree\0data", 9)) +                   // tree box
                      crc_text("inner");  // the edit box inside the group box
  EXPECT_EQ(fingerprint_of(*store_, WINDOW), crc_text(joined));
}

}  // namespace
}  // namespace settings::testing
