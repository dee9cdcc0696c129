// The per-kind savers and loaders, and the window's placement, position and size.
#include <functional>
#include <limits>

#include "test_component_saving_fixture.h"

namespace settings::testing {
namespace {

using Savers = ComponentSavingTest;

// One single-value pair: what it keeps, under which key, in which form.
struct Pair {
  const char* what;
  std::function<void(SettingsStore&, ComponentAddress)> save;
  std::function<void(SettingsStore&, ComponentAddress)> load;
  int32_t part;
  Prop prop;
  Value other;      // a value to put into the component between saving and loading
  const char* key;  // where the value goes
  bool byte_value;  // in a byte-value file rather than in the settings text
};

std::vector<Pair> pairs() {
  using S = SettingsStore;
  using A = ComponentAddress;
  return {
      {"check box", [](S& s, A c) { s.save_check_box(c); }, [](S& s, A c) { s.load_check_box(c); },
       CHECK, Prop::checked, false, "选择框1", false},
      {"radio button", [](S& s, A c) { s.save_radio_button(c); },
       [](S& s, A c) { s.load_radio_button(c); }, RADIO, Prop::checked, true, "单选框1", false},
      {"edit box", [](S& s, A c) { s.save_component_text(c); },
       [](S& s, A c) { s.load_component_text(c); }, EDIT, Prop::content, Text("x"), "编辑框1",
       false},
      {"edit box as bytes", [](S& s, A c) { s.save_component_text(c, true); },
       [](S& s, A c) { s.load_component_text(c, true); }, EDIT, Prop::content, Text("x"), "编辑框1",
       true},
      {"push button tag", [](S& s, A c) { s.save_component_tag(c); },
       [](S& s, A c) { s.load_component_tag(c); }, BUTTON, Prop::tag, Text("x"), "按钮1.标记",
       false},
      {"push button tag as bytes", [](S& s, A c) { s.save_component_tag(c, true); },
       [](S& s, A c) { s.load_component_tag(c, true); }, BUTTON, Prop::tag, Text("x"), "按钮1.标记",
       true},
      {"combo box current item", [](S& s, A c) { s.save_combo_selection(c); },
       [](S& s, A c) { s.load_combo_selection(c); }, COMBO, Prop::current_item, int32_t{2},
       "组合框1", false},
      {"combo box text", [](S& s, A c) { s.save_combo_text(c); },
       [](S& s, A c) { s.load_combo_text(c); }, COMBO, Prop::content, Text("x"), "组合框1.内容",
       false},
      {"combo box list", [](S& s, A c) { s.save_combo_list(c); },
       [](S& s, A c) { s.load_combo_list(c); }, COMBO, Prop::item_list, items({"x"}),
       "组合框1.列表", true},
      {"colour picker", [](S& s, A c) { s.save_colour_picker(c); },
       [](S& s, A c) { s.load_colour_picker(c); }, COLOUR, Prop::colour, int32_t{0xFF},
       "颜色选择器1", false},
      {"tree box", [](S& s, A c) { s.save_tree_list(c); }, [](S& s, A c) { s.load_tree_list(c); },
       TREE, Prop::item_data, Text("x"), "树型框1.列表", true},
  };
}

// Each pair works in a section named after its label, so the two pairs that share the key "编辑框1"
// (and the two that share "按钮1.标记") never see each other's stored value. The value goes either to
// a byte-value file or to a line in the settings text, never to both. Writing `other` between save
// and load means the final check can only pass if the loader put the saved value back.
TEST_F(Savers, EachPairKeepsItsValueUnderItsKeyAndPutsItBack) {
  for (const Pair& p : pairs()) {
    SCOPED_TRACE(p.what);
    // Assigning section_ here points has_key and has_byte_file at the same section the store now
    // writes to.
    store_->select_section(section_ = gbk(p.what));
    const Value original = get(p.part, p.prop);
    p.save(*store_, at(p.part));
    EXPECT_EQ(has_byte_file(p.key), p.byte_value);
    EXPECT_EQ(has_key(p.key), !p.byte_value);
    set(p.part, p.prop, p.other);
    p.load(*store_, at(p.part));
    EXPECT_EQ(get(p.part, p.prop), original);
  }
}

// No pair ever writes to "空节", so each loader finds no key. The value set from `other` must
// survive the load, and the settings text must still be empty at the end, which shows that loaders
// write nothing.
TEST_F(Savers, WithNothingStoredEveryLoaderKeepsTheComponentsValue) {
  for (const Pair& p : pairs()) {
    SCOPED_TRACE(p.what);
    store_->select_section(gbk("空节"));
    set(p.part, p.prop, p.other);
    const Value before = get(p.part, p.prop);
    p.load(*store_, at(p.part));
    EXPECT_EQ(get(p.part, p.prop), before);
  }
  EXPECT_EQ(text_of(*store_), "");
}

// An empty stored text empties the edit box and the tag, unchecks the check box and zeroes the
// colour. For the combo box, 0 is a valid index among its three items, so the current item reads
// back as 0 rather than being turned into -1.
TEST_F(Savers, AStoredEmptyValueEmptiesClearsOrZeroesTheComponent) {
  for (const char* key : {"编辑框1", "按钮1.标记", "选择框1", "组合框1", "颜色选择器1"})
    store_->write_text(gbk(key), Text());
  store_->load_component_text(at(EDIT));
  store_->load_component_tag(at(BUTTON));
  // The check box loader returns the checked state the component shows after loading.
  EXPECT_FALSE(store_->load_check_box(at(CHECK)));
  store_->load_combo_selection(at(COMBO));
  store_->load_colour_picker(at(COLOUR));
  EXPECT_EQ(text(EDIT, Prop::content), "");
  EXPECT_EQ(text(BUTTON, Prop::tag), "");
  EXPECT_FALSE(platform::value_as_bool(get(CHECK, Prop::checked)));
  EXPECT_EQ(num(COMBO, Prop::current_item), 0);
  EXPECT_EQ(num(COLOUR, Prop::colour), 0);
}

// Each stored text is read as a number, truncated toward zero and clamped to the int32 range. For
// example, "1e12" becomes INT32_MAX, "-1.5" becomes -1, and a text that is no number becomes 0.
TEST_F(Savers, StoredNumbersGoBackTruncatedTowardZeroWithinThe32BitRange) {
  struct Case {
    const char* stored;
    int32_t colour;
  } cases[] = {
      {"2.9", 2},
      {"-1.5", -1},
      {"16777215", 0xFFFFFF},
      {"1e12", std::numeric_limits<int32_t>::max()},
      {"-1e300", std::numeric_limits<int32_t>::min()},
      {"blue", 0},
  };
  for (const Case& c : cases) {
    store_->write_text(gbk("颜色选择器1"), c.stored);
    store_->load_colour_picker(at(COLOUR));
    EXPECT_EQ(num(COLOUR, Prop::colour), c.colour) << c.stored;
  }
  // The combo box loader parses the same way: "2.9" gives 2, which lies inside its three items and
  // so is kept.
  store_->write_text(gbk("组合框1"), "2.9");
  store_->load_combo_selection(at(COMBO));
  EXPECT_EQ(num(COMBO, Prop::current_item), 2);
}

// Saving as bytes writes a byte-value file and no settings line. A plain text load then finds no
// key and keeps the typed text.
TEST_F(Savers, AnEditBoxSavedAsBytesLeavesNoLineAndIsNotFoundAsText) {
  EXPECT_TRUE(store_->save_component_text(at(EDIT), true));
  EXPECT_EQ(text_of(*store_), "");
  set(EDIT, Prop::content, Text("typed since"));
  store_->load_component_text(at(EDIT));
  EXPECT_EQ(text(EDIT, Prop::content), "typed since");
  // A byte value holding a zero byte gives the text before it.
  store_->write_bytes_value(gbk("编辑框1"), Bytes("ab\0cd", 5));
  // The byte-value load stops at the first zero byte, so "ab\0cd" gives "ab".
  store_->load_component_text(at(EDIT), true);
  EXPECT_EQ(text(EDIT, Prop::content), "ab");
}

// While busy is nonzero, each settings-text write is queued and its saver returns false. The two
// queued writes come from the check box and the edit box. The tree list goes to a byte-value file,
// so it neither queues nor fails.
TEST_F(Savers, SaversReportFalseWhenTheirWriteWaitsInTheQueue) {
  store_->busy = 1;  // another edit is running
  EXPECT_FALSE(store_->save_check_box(at(CHECK)));
  EXPECT_FALSE(store_->save_component_text(at(EDIT)));
  EXPECT_TRUE(store_->save_tree_list(at(TREE)));  // byte values are written at once
  EXPECT_EQ(store_->pending_operations.size(), 2u);
  store_->busy = 0;
  // With busy cleared, running the queue carries out both deferred writes, and their values then
  // stand in the section.
  EXPECT_EQ(store_->run_pending_operations(), RESULT_OK);
  EXPECT_EQ(value_of("选择框1"), gbk("真"));
  EXPECT_EQ(value_of("编辑框1"), gbk("五十二"));
}

TEST_F(Savers, LoadersOfTruthValuesReturnTheValueNowShown) {
  store_->write_bool(gbk("选择框1"), false);
  store_->write_bool(gbk("单选框1"), true);
  EXPECT_FALSE(store_->load_check_box(at(CHECK)));
  EXPECT_TRUE(store_->load_radio_button(at(RADIO)));
  EXPECT_FALSE(platform::value_as_bool(get(CHECK, Prop::checked)));
  EXPECT_TRUE(platform::value_as_bool(get(RADIO, Prop::checked)));
}

// The property0 pair stores the checked state under the component's caption ("提示") instead of its
// design name, so no "选择框1" key appears. The check box qualifies because its first two properties
// are a text and a truth value.
TEST_F(Savers, TheFirstPropertyPairKeysTheCheckedStateByTheCaption) {
  EXPECT_TRUE(store_->save_component_bool_by_property0(at(CHECK)));
  EXPECT_EQ(value_of("提示"), gbk("真"));
  EXPECT_FALSE(has_key("选择框1"));
  store_->write_bool(gbk("提示"), false);
  EXPECT_FALSE(store_->load_component_bool_by_property0(at(CHECK)));
  EXPECT_FALSE(platform::value_as_bool(get(CHECK, Prop::checked)));
  // A kind without a text and a truth value as its first two properties is left alone.
  const Text before = text_of(*store_);
  // An edit box does not qualify, so both calls return false and neither the settings text nor the
  // component changes.
  EXPECT_FALSE(store_->save_component_bool_by_property0(at(EDIT)));
  EXPECT_FALSE(store_->load_component_bool_by_property0(at(EDIT)));
  EXPECT_EQ(text_of(*store_), before);
  EXPECT_EQ(text(EDIT, Prop::content), gbk("五十二"));
}

// --- Checked-list box ----------------------------------------------------------------------------

TEST_F(Savers, ACheckedListBoxKeepsItsItemsCurrentItemAndCheckedIndexes) {
  // The items go to a byte-value file under the bare name. The current item goes to ".选中", and the
  // checked indexes, joined by commas, go to ".打勾". The fixture's checks \1\0\1\1 give "0,2,3".
  store_->save_check_list_box(at(CHK_LIST));
  EXPECT_EQ(byte_file("选择列表框1"), items({"w", "x", "y", "z"}));
  EXPECT_EQ(value_of("选择列表框1.选中"), "2");
  EXPECT_EQ(value_of("选择列表框1.打勾"), "0,2,3");

  set(CHK_LIST, Prop::item_list, items({"other"}));
  platform::set_list_item_checked(at(CHK_LIST), 0, true);
  store_->load_check_list_box(at(CHK_LIST));
  EXPECT_EQ(text(CHK_LIST, Prop::item_list), items({"w", "x", "y", "z"}));
  EXPECT_EQ(num(CHK_LIST, Prop::current_item), 2);
  // The checks come back after the items, since putting items back clears them.
  EXPECT_EQ(text(CHK_LIST, Prop::item_checked), Bytes("\1\0\1\1", 4));
}

// With nothing stored, the box's own items and checks come back. Putting the items back leaves the
// current item at -1, and the load writes nothing to the settings text.
TEST_F(Savers, ACheckedListBoxRestoredFromNothingGetsItsItemsAndChecksAgain) {
  store_->load_check_list_box(at(CHK_LIST));
  EXPECT_EQ(text(CHK_LIST, Prop::item_list), items({"w", "x", "y", "z"}));
  EXPECT_EQ(text(CHK_LIST, Prop::item_checked), Bytes("\1\0\1\1", 4));
  // The box reports no current item once its items were put back.
  EXPECT_EQ(num(CHK_LIST, Prop::current_item), -1);
  EXPECT_EQ(text_of(*store_), "");
}

TEST_F(Savers, WithoutStatesACheckedListBoxKeepsOnlyItsItems) {
  // Passing false writes only the items' byte-value file.
  store_->save_check_list_box(at(CHK_LIST), false);
  EXPECT_TRUE(has_byte_file("选择列表框1"));
  EXPECT_EQ(text_of(*store_), "");
  store_->write_text(gbk("选择列表框1.打勾"), "1");
  store_->write_number(gbk("选择列表框1.选中"), 1);
  // Loading with false ignores the ".打勾" and ".选中" keys stored above. Only the items are put back,
  // which leaves no current item and no checks.
  store_->load_check_list_box(at(CHK_LIST), false);
  EXPECT_EQ(text(CHK_LIST, Prop::item_list), items({"w", "x", "y", "z"}));
  EXPECT_EQ(num(CHK_LIST, Prop::current_item), -1);
  for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(platform::list_item_checked(at(CHK_LIST), i));
}

// --- List box ------------------------------------------------------------------------------------

TEST_F(Savers, AListBoxKeepsItsItemsAndSelection) {
  // In one-selection mode, ".选中" holds the current item (2).
  store_->save_list_box(at(LIST));
  EXPECT_EQ(byte_file("列表框1"), items({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(value_of("列表框1.选中"), "2");
  set(LIST, Prop::multi_select, true);
  for (int32_t i : {4, 0, 2}) platform::set_list_selection(at(LIST), i, true);
  store_->save_list_box(at(LIST));
  // In many-selection mode the selected indexes are stored in ascending order, whatever order they
  // were set in.
  EXPECT_EQ(value_of("列表框1.选中"), "0,2,4");
  set(LIST, Prop::item_list, items({"q"}));
  store_->save_list_box(at(LIST));
  // Replacing the items cleared the selection, so an empty list is stored.
  EXPECT_EQ(value_of("列表框1.选中"), "");
  store_->save_list_box(at(LIST), false);  // the selection stays as it was stored
  EXPECT_EQ(byte_file("列表框1"), items({"q"}));
}

TEST_F(Savers, IndexListsApplyEachPieceAndIgnoreItemsOutsideTheList) {
  struct Case {
    bool multi;
    const char* stored;
    std::vector<int32_t> selected;
  } cases[] = {
      {false, "1,4", {4}},         // one selection: the last index applied wins
      {true, "1,7,3", {1, 3}},     // item 7 of five is left out
      {true, "2,", {2}},           // nothing after a last comma
      {true, "x,3", {0, 3}},       // a piece that is no number counts as 0
      {true, " 1,,4", {0, 1, 4}},  // blanks before a number; an empty piece is 0
      {true, "", {}},              // a stored empty list selects nothing
  };
  // In one-selection mode each applied piece becomes the current item. Out-of-range pieces are
  // skipped, and an empty stored list, unlike a missing key, selects nothing.
  for (const Case& c : cases) {
    set(LIST, Prop::multi_select, c.multi);
    store_->write_text(gbk("列表框1.选中"), c.stored);
    store_->load_list_box(at(LIST));
    EXPECT_EQ(platform::selected_list_items(at(LIST)), c.selected) << c.stored;
  }
}

// With no key stored, the loader brings back the selection the box had before, even though putting
// items back clears selections.
TEST_F(Savers, AListBoxRestoredFromNothingSelectsWhatWasSelected) {
  set(LIST, Prop::multi_select, true);
  for (int32_t i : {1, 3}) platform::set_list_selection(at(LIST), i, true);
  store_->load_list_box(at(LIST));
  EXPECT_EQ(platform::selected_list_items(at(LIST)), (std::vector<int32_t>{1, 3}));
  store_->load_list_box(at(LIST), false);  // without the selection: the items alone
  EXPECT_TRUE(platform::selected_list_items(at(LIST)).empty());
}

// --- Window --------------------------------------------------------------------------------------

TEST_F(Savers, AWindowKeepsPlacementPositionAndSizeInItsOwnSection) {
  const Text section = gbk("主界面.尺寸");
  // With no name given, the section "主界面.尺寸" is used and stays selected afterwards. Placement 0
  // stores all four numbers.
  store_->save_window_size(WINDOW);
  EXPECT_EQ(store_->current_section, section);
  section_ = section;
  EXPECT_EQ(value_of("位置"), "0");
  EXPECT_EQ(value_of("左边"), "100");
  EXPECT_EQ(value_of("顶边"), "80");
  EXPECT_EQ(value_of("宽度"), "400");
  EXPECT_EQ(value_of("高度"), "300");
  platform::move_design_window(WINDOW, 1, 2, 3, 4);
  store_->select_section(gbk("别处"));
  // An empty name re-selects the same default section, even though "别处" was selected, and puts
  // back the stored rectangle over the one just moved to.
  store_->load_window_size(WINDOW, Text());
  EXPECT_EQ(store_->current_section, section);
  EXPECT_EQ(platform::value_as_int(model().get({WINDOW, 0}, Prop::left)), 100);
  EXPECT_EQ(platform::value_as_int(model().get({WINDOW, 0}, Prop::height)), 300);
  // A named window has a section of its own.
  store_->save_window_size(WINDOW, gbk("设置窗"));
  EXPECT_EQ(store_->current_section, gbk("设置窗.尺寸"));
}

TEST_F(Savers, AMaximisedWindowKeepsOnlyItsPlacementAndComesBackMaximised) {
  // Placement 3 is saved with no rectangle keys.
  model().set({WINDOW, 0}, Prop::placement, int32_t{3});
  store_->save_window_size(WINDOW);
  section_ = gbk("主界面.尺寸");
  EXPECT_EQ(value_of("位置"), "3");
  EXPECT_FALSE(has_key("左边"));
  EXPECT_FALSE(has_key("高度"));

  model().set({WINDOW, 0}, Prop::placement, int32_t{0});
  // On load, the stored placement 3 is applied and the rectangle keys are skipped, so left keeps
  // the design's 100.
  store_->write_number(gbk("左边"), 5);  // stands in the file, but a maximised window ignores it
  store_->load_window_size(WINDOW);
  EXPECT_EQ(platform::value_as_int(model().get({WINDOW, 0}, Prop::placement)), 3);
  EXPECT_EQ(platform::value_as_int(model().get({WINDOW, 0}, Prop::left)), 100);
}

}  // namespace
}  // namespace settings::testing
