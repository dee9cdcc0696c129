// The component model and the kit's commands on it.
#include "platform/component_model.h"

#include <string>
#include <vector>

#include "sim_test_support.h"

namespace sim_test {
namespace {

using platform::ComponentModel;
using platform::TextList;
using platform::value_as_bool;
using platform::value_as_int;
using platform::value_as_list;
using platform::value_as_text_bytes;

// Each reader gives its type's empty value (0, false, empty text, empty list) for an unset value
// or one of another kind, except that a bool reads as 1 or 0 through value_as_int and a nonzero
// int reads as true through value_as_bool.
TEST(ValueConversion, TypedReadersConvertOrGiveTheEmptyValue) {
  EXPECT_EQ(value_as_int(Value()), 0);
  EXPECT_EQ(value_as_int(Value(int32_t{-7})), -7);
  EXPECT_EQ(value_as_int(Value(true)), 1);
  EXPECT_EQ(value_as_int(Value(Text("12"))), 0);  // a text is not read as a number
  EXPECT_FALSE(value_as_bool(Value()));
  EXPECT_TRUE(value_as_bool(Value(int32_t{3})));
  EXPECT_FALSE(value_as_bool(Value(int32_t{0})));
  // Building the text with an explicit length of 3 keeps the zero byte, so this checks that all
  // three bytes come back rather than stopping at the zero.
  EXPECT_EQ(value_as_text_bytes(Value(Text("a\0b", 3))), Text("a\0b", 3));
  EXPECT_EQ(value_as_text_bytes(Value(int32_t{5})), "");
  EXPECT_EQ(value_as_list(Value(TextList{"x", "y"})), (TextList{"x", "y"}));
  EXPECT_TRUE(value_as_list(Value(Text("x"))).empty());
}

// Every test starts with window 1 created from the shared design, and the ASSERT in SetUp stops
// the test if creation is refused.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(model.create_window(test_design())); }
  ComponentModel model;
};

// Component 0 of a window is the window itself, so at(0) reads the window's own properties;
// placement 0 is the normal state.
TEST_F(ModelTest, AWindowStartsInItsDesignState) {
  EXPECT_EQ(model.kind(at(0)), Kind::window);
  EXPECT_EQ(model.design_name(at(0)), "main");
  EXPECT_EQ(value_as_text_bytes(model.get(at(0), Prop::title)), "title");
  EXPECT_EQ(value_as_int(model.get(at(0), Prop::top)), 50);
  EXPECT_EQ(value_as_int(model.get(at(0), Prop::placement)), 0);
  EXPECT_FALSE(value_as_bool(model.get(at(0), Prop::always_on_top)));
  // Components: place and size, the common defaults, and the design's own properties on top.
  EXPECT_EQ(value_as_int(model.get(at(EDIT), Prop::left)), EDIT * 10);
  EXPECT_EQ(value_as_int(model.get(at(EDIT), Prop::height)), 20);
  EXPECT_TRUE(value_as_bool(model.get(at(EDIT), Prop::visible)));
  EXPECT_FALSE(value_as_bool(model.get(at(EDIT), Prop::disabled)));
  EXPECT_TRUE(value_as_bool(model.get(at(EDIT), Prop::element_shown)));
  // A selection start of -1 with length 0 means nothing is selected, the same pair the selection
  // command leaves when it selects nothing.
  EXPECT_EQ(value_as_int(model.get(at(EDIT), Prop::selection_start)), -1);
  EXPECT_EQ(value_as_text_bytes(model.get(at(EDIT), Prop::tag)), "");
  EXPECT_FALSE(value_as_bool(model.get(at(INNER), Prop::element_shown)));  // the design says so
  EXPECT_TRUE(value_as_bool(model.get(at(CHOICE), Prop::checked)));
  EXPECT_EQ(value_as_text_bytes(model.get(at(BUTTON), Prop::caption)), "go");
  // A property nobody set reads empty.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(model.get(at(BUTTON), Prop::picture)));
}

// Unknown windows, names and components give nullopt or an empty list rather than failing, and a
// component placed directly in the window has parent 0.
TEST_F(ModelTest, LookupsByDesign) {
  EXPECT_EQ(model.component_ids(WINDOW),
            (std::vector<int32_t>{BUTTON, CHOICE, IMAGE, EDIT, COMBO, GROUP, INNER}));
  EXPECT_EQ(model.find_component(WINDOW, "inner"), INNER);
  EXPECT_EQ(model.find_component(WINDOW, "missing"), std::nullopt);
  EXPECT_EQ(model.find_component(9, "inner"), std::nullopt);
  EXPECT_EQ(model.parent(at(INNER)), GROUP);
  EXPECT_EQ(model.parent(at(BUTTON)), 0);
  EXPECT_EQ(model.kind(at(99)), std::nullopt);
  EXPECT_TRUE(model.component_ids(9).empty());
}

TEST_F(ModelTest, ADuplicateWindowNumberOrComponentIdIsRefused) {
  EXPECT_FALSE(model.create_window(test_design()));
  // A design numbered 0 is refused, as is a second design whose number is already taken.
  WindowDesign bad = test_design(0);
  EXPECT_FALSE(model.create_window(bad));
  WindowDesign twice = test_design(2);
  // Copying the first component gives a second id 1 under another name; creation still succeeds,
  // the first id 1 keeps run_button, and the copy is dropped, leaving 7 of the 8.
  twice.components.push_back(twice.components.front());
  twice.components.back().design_name = "copy";
  ASSERT_TRUE(model.create_window(twice));
  EXPECT_EQ(model.component_ids(2).size(), 7u);  // the second id 1 is left out
  EXPECT_EQ(model.design_name({2, BUTTON}), "run_button");
}

// The observer gets the value as stored after the model adjusts it: item 3 of a two-item list is
// stored and reported as 0, and the list value reads as int 0. A write to an unknown component
// returns false and reaches no observer.
TEST_F(ModelTest, WritesTakeEffectAndReachTheObserverWithTheValueKept) {
  std::vector<std::pair<Prop, int32_t>> seen;
  model.set_observer([&](ComponentAddress address, Prop prop, const Value& value) {
    EXPECT_EQ(address, at(COMBO));
    seen.push_back({prop, value_as_int(value)});
  });
  EXPECT_TRUE(model.set(at(COMBO), Prop::items, TextList{"a", "b"}));
  EXPECT_TRUE(model.set(at(COMBO), Prop::current_item, int32_t{2}));
  EXPECT_TRUE(model.set(at(COMBO), Prop::current_item, int32_t{3}));  // out of range: none
  EXPECT_EQ(value_as_int(model.get(at(COMBO), Prop::current_item)), 0);
  EXPECT_FALSE(model.set(at(99), Prop::caption, Text("x")));  // no such component
  EXPECT_EQ(seen, (std::vector<std::pair<Prop, int32_t>>{
                      {Prop::items, 0}, {Prop::current_item, 2}, {Prop::current_item, 0}}));
}

// current_item counts from 1, with 0 for none: item 3 survives growing the list to four items but
// is dropped to 0 when the list shrinks to one.
TEST_F(ModelTest, ShorteningTheListDropsACurrentItemPastItsEnd) {
  model.set(at(COMBO), Prop::items, TextList{"a", "b", "c"});
  model.set(at(COMBO), Prop::current_item, int32_t{3});
  model.set(at(COMBO), Prop::items, TextList{"a", "b", "c", "d"});
  EXPECT_EQ(value_as_int(model.get(at(COMBO), Prop::current_item)), 3);
  model.set(at(COMBO), Prop::items, TextList{"a"});
  EXPECT_EQ(value_as_int(model.get(at(COMBO), Prop::current_item)), 0);
}

// Destroying removes the components with the window, so later writes return false without calling
// the observer and reads give the empty value and an empty design name.
TEST_F(ModelTest, AfterDestroyWritesAreDroppedAndReadsGiveDefaults) {
  int writes = 0;
  model.set_observer([&](ComponentAddress, Prop, const Value&) { ++writes; });
  model.destroy_window(WINDOW);
  EXPECT_FALSE(model.window_exists(WINDOW));
  EXPECT_FALSE(model.component_exists(at(BUTTON)));
  EXPECT_FALSE(model.set(at(BUTTON), Prop::caption, Text("late")));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(model.get(at(BUTTON), Prop::caption)));
  EXPECT_EQ(model.design_name(at(BUTTON)), "");
  EXPECT_EQ(writes, 0);
  model.destroy_window(WINDOW);                     // twice: harmless
  EXPECT_TRUE(model.create_window(test_design()));  // the number is free again
}

// --- The kit's commands, run through the simulated runtime

class KitTest : public SimFixture {
 protected:
  // load() asserts that the test design loads as window 1 with no handlers bound.
  void SetUp() override { load(); }
  // Writes straight into the model, not through the commands under test, so each case starts from
  // exactly the content it names.
  void set_content(const Text& content) { rt->model().set(at(EDIT), Prop::content, content); }
};

TEST_F(KitTest, InsertTextAtAnOffsetOrAtTheEnd) {
  struct Case {
    Text before;
    int32_t position;
    Text inserted;
    Text after;
  };
  // Positions are byte offsets: in the fourth case offset 2 falls just after the first two-byte
  // character, so x lands between it and b; -1, any negative and any offset past the end all
  // append.
  const Case cases[] = {
      {"", -1, "\xd6\xd0", "\xd6\xd0"},      // empty box, at the end
      {"ab", -1, "\xce\xc4", "ab\xce\xc4"},  // -1 appends
      {"ab", 0, "\xd6\xd0",
       "\xd6\xd0"
       "ab"},  // at the start
      {"\xd6\xd0"
       "b",
       2, "x",
       "\xd6\xd0"
       "xb"},                       // offsets count bytes
      {"ab", 2, "\r\n", "ab\r\n"},  // at the end by offset
      {"ab", 99, "c", "abc"},       // past the end appends
      {"ab", -5, "c", "abc"},       // any negative appends
  };
  for (const Case& c : cases) {
    set_content(c.before);
    rt->exui_charuwenben_EditboxEx(at(EDIT), c.position, c.inserted);
    EXPECT_EQ(get_text(EDIT, Prop::content), c.after) << c.before << " @" << c.position;
  }
}

TEST_F(KitTest, SelectCountsADoubleByteCharacterAsOne) {
  struct Case {
    Text content;
    int32_t start;
    int32_t length;
    int32_t selected_start;
    int32_t selected_length;
  };
  // The start is a byte offset but the length counts characters: in the third case byte 2 begins
  // the second two-byte character, only 2 characters remain, and length 5 is cut to 2. A start at
  // or past the end, a negative start, zero length or empty content leave -1 and 0.
  const Case cases[] = {
      {"ab\xd6\xd0", 2, 1, 2, 1},  // the double-byte character just typed
      {"\xd6\xd0\xce\xc4"
       "c",
       0, 2, 0, 2},  // two characters, four bytes
      {"\xd6\xd0\xce\xc4"
       "c",
       2, 5, 2, 2},           // as many as there are
      {"abc", 1, 1, 1, 1},    //
      {"abc", 3, 1, -1, 0},   // from the end: nothing
      {"abc", -1, 1, -1, 0},  //
      {"abc", 0, 0, -1, 0},   // no length: nothing
      {"", 0, 1, -1, 0},      //
  };
  for (const Case& c : cases) {
    set_content(c.content);
    rt->exui_zhixuanzhongxinxi_EditboxEx(at(EDIT), c.start, c.length);
    EXPECT_EQ(get_int(EDIT, Prop::selection_start), c.selected_start) << c.content;
    EXPECT_EQ(get_int(EDIT, Prop::selection_length), c.selected_length) << c.content;
  }
}

// Appending returns the new item count, and 0 once the window is gone.
TEST_F(KitTest, ComboClearAndAppend) {
  EXPECT_EQ(rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "one"), 1);
  EXPECT_EQ(rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "\xd6\xd0"), 2);
  EXPECT_EQ(get_int(COMBO, Prop::current_item), 0);  // appending chooses nothing
  // A current item set before an append stays current after it.
  rt->model().set(at(COMBO), Prop::current_item, int32_t{2});
  EXPECT_EQ(rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "three"), 3);
  EXPECT_EQ(get_int(COMBO, Prop::current_item), 2);
  EXPECT_EQ(value_as_list(get(COMBO, Prop::items)), (TextList{"one", "\xd6\xd0", "three"}));
  // Clearing empties the list and resets current_item to 0; setting 1 on the empty list is then
  // out of range and reads back 0.
  rt->exui_qingkong_ComboboxEx(at(COMBO));
  EXPECT_TRUE(value_as_list(get(COMBO, Prop::items)).empty());
  EXPECT_EQ(get_int(COMBO, Prop::current_item), 0);
  rt->model().set(at(COMBO), Prop::current_item, int32_t{1});  // the list is empty
  EXPECT_EQ(get_int(COMBO, Prop::current_item), 0);
  EXPECT_EQ(rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "again"), 1);
  // Commands on a destroyed window do nothing.
  rt->close_design_window(WINDOW);
  EXPECT_EQ(rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "late"), 0);
  // With the window closed the edit box no longer exists, so the read gives empty text.
  rt->exui_charuwenben_EditboxEx(at(EDIT), -1, "late");
  EXPECT_EQ(get_text(EDIT, Prop::content), "");
}

}  // namespace
}  // namespace sim_test
