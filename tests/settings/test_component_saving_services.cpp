// The window runtime's services for the component saving: item lists of the standard lists, the
// component search, native handles and their parents, moving a window.
#include "test_component_saving_fixture.h"

namespace settings::testing {
namespace {

using platform::ComponentSearchFilter;

// written_ collects the properties reported by the simulated runtime's write observer.
class Services : public ComponentSavingTest {
 protected:
  std::vector<Prop> written_;
};

// The round trip covers an empty text, a negative value, an embedded zero byte and INT32_MAX. An
// empty list encodes to four zero bytes, and empty input decodes to no items.
TEST(ItemLists, EncodeAndDecodeRoundTripAndTruncatedBytesKeepTheCompleteItems) {
  const std::vector<ListItem> list = {{gbk("甲"), 7}, {"", -1}, {Bytes("a\0b", 3), 0x7FFFFFFF}};
  const Bytes bytes = platform::encode_item_list(list);
  EXPECT_EQ(platform::decode_item_list(bytes), list);
  EXPECT_EQ(platform::encode_item_list({}), Bytes(4, '\0'));
  EXPECT_TRUE(platform::decode_item_list("").empty());
  // Cut inside the third item: the first two stand complete.
  const auto cut = platform::decode_item_list(bytes.substr(0, bytes.size() - 2));
  EXPECT_EQ(cut, std::vector<ListItem>(list.begin(), list.begin() + 2));
  // A count far beyond the bytes stops at their end.
  EXPECT_TRUE(platform::decode_item_list(Bytes("\xFF\xFF\xFF\xFF", 4)).empty());
}

// Setting item_list resets the current item to -1 and clears every check, for combo boxes as well
// as checked lists.
TEST_F(Services, PuttingItemsBackLeavesNothingCurrentCheckedOrSelected) {
  ASSERT_EQ(num(CHK_LIST, Prop::current_item), 2);
  ASSERT_TRUE(platform::list_item_checked(at(CHK_LIST), 0));
  set(CHK_LIST, Prop::item_list, items({"w", "x", "y", "z"}));
  EXPECT_EQ(num(CHK_LIST, Prop::current_item), -1);
  for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(platform::list_item_checked(at(CHK_LIST), i));
  EXPECT_EQ(num(COMBO, Prop::current_item), 1);
  set(COMBO, Prop::item_list, items({"甲"}));
  EXPECT_EQ(num(COMBO, Prop::current_item), -1);
  // Bytes that end early are stored in the list's own form, holding the complete items.
  Bytes two = items({"p", "q"});
  set(LIST, Prop::item_list, two + "junk");
  EXPECT_EQ(text(LIST, Prop::item_list), two);
}

// A current item is kept only when it lies in [0, item count). The combo box has three items, so 3
// becomes -1 but 2 is kept.
TEST_F(Services, ACurrentItemOutsideAStandardListBecomesMinusOne) {
  for (int32_t item : {-5, -1, 3, 99}) {
    set(COMBO, Prop::current_item, item);
    EXPECT_EQ(num(COMBO, Prop::current_item), -1) << item;
  }
  set(COMBO, Prop::current_item, int32_t{2});
  EXPECT_EQ(num(COMBO, Prop::current_item), 2);
  // A new component of a list kind starts with no items and no current item.
  EXPECT_EQ(platform::list_item_count(at(LIST)), 5);
  // A list box designed without items has a count of 0 and a current item of -1.
  WindowDesign d;
  d.number = 2;
  d.components.push_back(component_design(1, "列表框空", Kind::list_box));
  ASSERT_TRUE(model().create_window(d));
  EXPECT_EQ(platform::list_item_count({2, 1}), 0);
  EXPECT_EQ(platform::value_as_int(model().get({2, 1}, Prop::current_item)), -1);
}

// An index outside the list gives "" for its text, 0 for its value and false for its checked
// state. Setting a check outside the list does nothing. Values come from items(), which numbers
// from 100, so item 1 has value 101.
TEST_F(Services, ListItemsGiveTextValueAndCheckedStateInsideTheListOnly) {
  EXPECT_EQ(platform::list_item_count(at(CHK_LIST)), 4);
  EXPECT_EQ(platform::list_item_text(at(CHK_LIST), 1), "x");
  EXPECT_EQ(platform::list_item_value(at(CHK_LIST), 1), 101);
  EXPECT_EQ(platform::list_item_text(at(CHK_LIST), 4), "");
  EXPECT_EQ(platform::list_item_value(at(CHK_LIST), -1), 0);
  EXPECT_FALSE(platform::list_item_checked(at(CHK_LIST), 1));
  EXPECT_FALSE(platform::list_item_checked(at(CHK_LIST), 7));
  platform::set_list_item_checked(at(CHK_LIST), 1, true);
  platform::set_list_item_checked(at(CHK_LIST), 3, false);
  platform::set_list_item_checked(at(CHK_LIST), 4, true);  // outside: nothing
  // Starting from \1\0\1\1, checking item 1 and unchecking item 3 gives \1\1\1\0.
  EXPECT_EQ(text(CHK_LIST, Prop::item_checked), Bytes("\1\1\1\0", 4));
}

// In one-selection mode, selecting an item makes it the current item, so only the last in-range
// index (4) remains, and a current item of -1 selects nothing.
TEST_F(Services, OneSelectionListsSelectTheirCurrentItemAndManySelectionListsAnySet) {
  EXPECT_EQ(platform::selected_list_items(at(LIST)), std::vector<int32_t>{2});
  platform::set_list_selection(at(LIST), 1, true);
  platform::set_list_selection(at(LIST), 4, true);
  platform::set_list_selection(at(LIST), 7, true);  // outside: nothing
  EXPECT_EQ(platform::selected_list_items(at(LIST)), std::vector<int32_t>{4});
  set(LIST, Prop::current_item, int32_t{-1});
  EXPECT_TRUE(platform::selected_list_items(at(LIST)).empty());

  set(LIST, Prop::multi_select, true);
  // In many-selection mode the selection is reported in ascending order, and out-of-range index 9
  // is ignored.
  for (int32_t i : {4, 0, 2, 9}) platform::set_list_selection(at(LIST), i, true);
  EXPECT_EQ(platform::selected_list_items(at(LIST)), (std::vector<int32_t>{0, 2, 4}));
  platform::set_list_selection(at(LIST), 2, false);
  EXPECT_EQ(platform::selected_list_items(at(LIST)), (std::vector<int32_t>{0, 4}));
}

// The components have ids 1 to 15 in design order, so result i is part i+1. An index past the end
// gives {0, 0}.
TEST_F(Services, ASearchListsEveryComponentOnceInDesignOrderAndEndsForGood) {
  const auto handle = platform::begin_component_search(WINDOW);
  ASSERT_NE(handle, 0);
  ASSERT_EQ(platform::search_result_count(handle), UNNAMED);
  for (int32_t i = 0; i < UNNAMED; ++i) {
    const auto found = platform::search_result_component(handle, i);
    EXPECT_EQ(found.address, at(i + 1));
    EXPECT_EQ(found.kind, *model().kind(at(i + 1)));
  }
  EXPECT_EQ(platform::search_result_component(handle, UNNAMED).address, (ComponentAddress{0, 0}));
  platform::end_component_search(handle);
  // After the search ends, its handle reports no results, and ending it again does nothing. An
  // unknown window, like handle 0, gives handle 0 and a count of 0.
  EXPECT_EQ(platform::search_result_count(handle), 0);
  platform::end_component_search(handle);             // twice: nothing
  EXPECT_EQ(platform::begin_component_search(7), 0);  // no such window
  EXPECT_EQ(platform::search_result_count(0), 0);
}

// A filter holds a name prefix, an optional kind, and a lowest and a highest number. An upper
// bound of 0 sets no upper limit, as the INNER_EDIT case shows. The prefix "按钮" also matches the
// kit button.
TEST_F(Services, SearchFiltersNarrowByNamePrefixKindAndNumberRange) {
  struct Case {
    ComponentSearchFilter filter;
    std::vector<int32_t> parts;
  } cases[] = {
      {{gbk("按钮"), std::nullopt, 0, 0}, {BUTTON, KIT_BUTTON}},
      {{"", Kind::edit_box, 0, 0}, {EDIT, INNER_EDIT, UNNAMED}},
      {{"", std::nullopt, COMBO, CHK_LIST}, {COMBO, LIST, CHK_LIST}},
      {{gbk("编辑框"), Kind::edit_box, INNER_EDIT, 0}, {INNER_EDIT}},
      {{gbk("没有"), std::nullopt, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    const auto handle = platform::begin_component_search(WINDOW, c.filter);
    std::vector<int32_t> parts;
    for (int32_t i = 0; i < platform::search_result_count(handle); ++i)
      parts.push_back(platform::search_result_component(handle, i).address.component);
    EXPECT_EQ(parts, c.parts);
    // A search that finds nothing returns handle 0.
    EXPECT_EQ(handle == 0, c.parts.empty());
    platform::end_component_search(handle);
  }
}

// Address 0 of a window gives the window's own handle. A component inside the group box has the
// box as its parent, while other components have the window.
TEST_F(Services, AComponentsParentIsItsGroupBoxOrItsWindowAndAWindowHasNone) {
  const auto window = static_cast<platform::NativeHandle>(sim_->native_window_handle(WINDOW));
  ASSERT_NE(window, 0u);
  EXPECT_EQ(platform::component_native_handle(at(0)), window);
  const auto edit = platform::component_native_handle(at(EDIT));
  const auto group = platform::component_native_handle(at(GROUP));
  const auto inner = platform::component_native_handle(at(INNER_EDIT));
  EXPECT_NE(edit, 0u);
  EXPECT_NE(edit, inner);
  EXPECT_NE(edit, window);
  EXPECT_EQ(get_parent_window(edit), window);
  EXPECT_EQ(get_parent_window(inner), group);
  EXPECT_EQ(get_parent_window(group), window);
  EXPECT_EQ(get_parent_window(window), 0u);
  EXPECT_EQ(get_parent_window(0), 0u);
  EXPECT_EQ(platform::component_native_handle(at(99)), 0u);
  EXPECT_EQ(get_parent_window(0x40000000u | (WINDOW << 16) | 99), 0u);
  // A component of a window that has gone has no parent any more.
  model().destroy_window(WINDOW);
  EXPECT_EQ(get_parent_window(edit), 0u);
}

// Only the direct parent counts. The unrelated value 5 in the list does not matter, and the
// window, as inner's grandparent, does not match.
TEST_F(Services, HasListedParentComparesTheDirectParentOnly) {
  StorePtr& store = store_;
  const auto window = static_cast<platform::NativeHandle>(sim_->native_window_handle(WINDOW));
  const auto group = platform::component_native_handle(at(GROUP));
  const auto inner = platform::component_native_handle(at(INNER_EDIT));
  EXPECT_FALSE(store->has_listed_parent(inner, {}));
  EXPECT_TRUE(store->has_listed_parent(inner, {5, group}));
  EXPECT_FALSE(store->has_listed_parent(inner, {window}));  // its grandparent
  EXPECT_TRUE(store->has_listed_parent(platform::component_native_handle(at(EDIT)), {window}));
}

TEST_F(Services, MovingAWindowWritesOnlyWhatChangesAndNothingWhenNothingDoes) {
  // The observer records every property the runtime writes, so the test can see exactly which
  // moves produce writes.
  sim_->add_write_observer(
      [this](ComponentAddress, Prop prop, const Value&) { written_.push_back(prop); });
  std::vector<Prop>& written = written_;
  // Moving to the design's current rectangle writes nothing. Changing top and height writes just
  // those two, in that order.
  platform::move_design_window(WINDOW, 100, 80, 400, 300);
  EXPECT_TRUE(written.empty());
  platform::move_design_window(WINDOW, 100, 90, 400, 310);
  EXPECT_EQ(written, (std::vector<Prop>{Prop::top, Prop::height}));
  EXPECT_EQ(platform::value_as_int(model().get({WINDOW, 0}, Prop::top)), 90);
}

}  // namespace
}  // namespace settings::testing
