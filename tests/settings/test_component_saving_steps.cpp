// The order in which component saving does its steps, and what it does between them: a combo box's
// three keys, the window's placement before its rectangle, events between the items of an index
// list, and a common dialog's stored empty text.
#include <filesystem>
#include <set>

#include "platform/ui_hooks.h"
#include "test_component_saving_fixture.h"

namespace settings::testing {
namespace {

class SavingSteps : public ComponentSavingTest {
 protected:
  // A second window holding a multi-select list box of five items; {0, 0} when it was not made.
  ComponentAddress add_multi_select_list() {
    WindowDesign d;
    d.number = 2;
    d.components.push_back(component_design(
        1, "列表框M", Kind::list_box,
        {{Prop::item_list, items({"a", "b", "c", "d", "e"})}, {Prop::multi_select, true}}));
    if (!model().create_window(d)) return {};
    return {2, 1};
  }
};

TEST_F(SavingSteps, AComboBoxIsSavedAsCurrentItemThenItemsThenText) {
  WindowDesign d;
  d.number = 2;
  d.components.push_back(component_design(1, "组合框1", Kind::combo_box,
                                          {{Prop::item_list, items({"p", "q", "r"})},
                                           {Prop::current_item, int32_t{2}},
                                           {Prop::content, Text("r")}}));
  ASSERT_TRUE(model().create_window(d));
  // Which of the three values have been stored, seen whenever events run during the save. (The
  // text is searched directly: a read of the store would run events itself.)
  auto in_text = [&](const char* utf8_key) {
    return text_of(*store_).find(gbk(utf8_key) + "=") != Text::npos;
  };
  auto stored = [&] {
    return std::string(in_text("组合框1") ? "1" : "-") +
           (has_byte_file("组合框1.列表") ? "1" : "-") + (in_text("组合框1.内容") ? "1" : "-");
  };
  std::vector<std::string> seen;
  platform::set_pump_hook([&] {
    if (seen.empty() || seen.back() != stored()) seen.push_back(stored());
  });
  store_->save_or_restore_components(2, false, Text(), std::nullopt, {}, {}, true, true);
  platform::set_pump_hook(nullptr);
  // Events run before the walk reaches the box and inside each typed write, so whatever they saw
  // stored is a first part of the three in their order: the current item, the items, the text.
  ASSERT_FALSE(seen.empty());
  for (const std::string& state : seen) {
    EXPECT_TRUE(state == "---" || state == "1--" || state == "11-" || state == "111") << state;
  }
  EXPECT_EQ(stored(), "111");
  EXPECT_EQ(value_of("组合框1"), "2");
  EXPECT_EQ(value_of("组合框1.内容"), "r");
}

// --- The window's placement, position and size ---------------------------------------------------

ComponentAddress window_itself() { return {WINDOW, 0}; }

TEST_F(SavingSteps, EachOfTheFourNumbersGoesToItsOwnKeyAndComesBackToItsOwnSide) {
  platform::move_design_window(WINDOW, 11, 22, 333, 444);
  store_->save_window_size(WINDOW);
  section_ = gbk("主界面.尺寸");
  EXPECT_EQ(value_of("左边"), "11");
  EXPECT_EQ(value_of("顶边"), "22");
  EXPECT_EQ(value_of("宽度"), "333");
  EXPECT_EQ(value_of("高度"), "444");

  store_->write_number(gbk("左边"), 5);
  store_->write_number(gbk("顶边"), 6);
  store_->write_number(gbk("宽度"), 700);
  store_->write_number(gbk("高度"), 800);
  store_->load_window_size(WINDOW);
  EXPECT_EQ(num(0, Prop::left), 5);
  EXPECT_EQ(num(0, Prop::top), 6);
  EXPECT_EQ(num(0, Prop::width), 700);
  EXPECT_EQ(num(0, Prop::height), 800);
}

TEST_F(SavingSteps, AMinimisedWindowKeepsOnlyItsPlacementAndComesBackMinimised) {
  section_ = gbk("主界面.尺寸");
  model().set(window_itself(), Prop::placement, int32_t{2});
  store_->save_window_size(WINDOW);
  EXPECT_EQ(value_of("位置"), "2");
  for (const char* key : {"左边", "顶边", "宽度", "高度"}) EXPECT_FALSE(has_key(key)) << key;

  // Stored from before, but a minimised window's rectangle is not the one it comes back to.
  for (const char* key : {"左边", "顶边", "宽度", "高度"}) store_->write_number(gbk(key), 9);
  model().set(window_itself(), Prop::placement, int32_t{0});
  store_->load_window_size(WINDOW);
  EXPECT_EQ(num(0, Prop::placement), 2);
  EXPECT_EQ(num(0, Prop::left), 100);
  EXPECT_EQ(num(0, Prop::top), 80);
  EXPECT_EQ(num(0, Prop::width), 400);
  EXPECT_EQ(num(0, Prop::height), 300);
}

// --- Index lists ---------------------------------------------------------------------------------

TEST_F(SavingSteps, EventsRunAfterEveryItemWhileTheCheckedListIsBuilt) {
  // Only the last item is checked. A handler that checks the second item when events first run
  // after the current item's value (2) was stored does so while the list is being built, after
  // the first item and before the loop reaches the second, so the stored list holds it.
  set(CHK_LIST, Prop::item_checked, Bytes("\0\0\0\1", 4));
  bool done = false;
  platform::set_pump_hook([&] {
    if (done || text_of(*store_).find(gbk("选择列表框1.选中=2")) == Text::npos) return;
    platform::set_list_item_checked(at(CHK_LIST), 1, true);
    done = true;
  });
  store_->save_check_list_box(at(CHK_LIST));
  platform::set_pump_hook(nullptr);
  EXPECT_EQ(value_of("选择列表框1.打勾"), "1,3");
}

TEST_F(SavingSteps, EventsRunAfterEverySelectedIndexWhileTheSelectionListIsBuilt) {
  const ComponentAddress list = add_multi_select_list();
  ASSERT_NE(list.window, 0);
  store_->save_list_box(list);  // the keys stand already, so each save below looks up alike
  auto events_while_saving = [&](const Bytes& selected) {
    model().set(list, Prop::selected_items, selected);
    int events = 0;
    platform::set_pump_hook([&] { ++events; });
    store_->save_list_box(list);
    platform::set_pump_hook(nullptr);
    return events;
  };
  const int none = events_while_saving(Bytes(5, '\0'));
  EXPECT_EQ(value_of("列表框M.选中"), "");
  EXPECT_EQ(events_while_saving(Bytes("\0\1\0\0\0", 5)) - none, 1);
  EXPECT_EQ(events_while_saving(Bytes("\1\0\1\0\1", 5)) - none, 3);
  EXPECT_EQ(value_of("列表框M.选中"), "0,2,4");
}

TEST_F(SavingSteps, EventsRunAfterEveryPieceWhileAnIndexListIsApplied) {
  const ComponentAddress list = add_multi_select_list();
  ASSERT_NE(list.window, 0);
  auto checked = [&] {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < platform::list_item_count(at(CHK_LIST)); ++i) {
      if (platform::list_item_checked(at(CHK_LIST), i)) out.push_back(i);
    }
    return out;
  };
  struct Case {
    const char* what;
    const char* key;
    std::function<void()> load;
    std::function<std::vector<int32_t>()> state;
  } cases[] = {
      {"list box selection", "列表框M.选中", [&] { store_->load_list_box(list); },
       [&] { return platform::selected_list_items(list); }},
      {"checked-list box checks", "选择列表框1.打勾",
       [&] { store_->load_check_list_box(at(CHK_LIST)); }, checked},
  };
  set(CHK_LIST, Prop::item_checked, Bytes(4, '\0'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_->write_text(gbk(c.key), "1,2,3");
    std::set<std::vector<int32_t>> seen;
    platform::set_pump_hook([&] { seen.insert(c.state()); });
    c.load();
    platform::set_pump_hook(nullptr);
    // Handlers saw each item applied on its own, not only the whole list at the end.
    EXPECT_TRUE(seen.count({1}));
    EXPECT_TRUE(seen.count({1, 2}));
    EXPECT_TRUE(seen.count({1, 2, 3}));
    EXPECT_EQ(c.state(), (std::vector<int32_t>{1, 2, 3}));
  }
}

// --- Common dialog -------------------------------------------------------------------------------

TEST_F(SavingSteps, ACommonDialogsStoredEmptyTextIsRestoredAsEmpty) {
  store_->write_text(gbk("通用对话框1"), Text());
  store_->save_or_restore_components(WINDOW, true);
  EXPECT_EQ(text(DIALOG, Prop::text_value), "");
  // A missing key keeps the dialog's text.
  set(DIALOG, Prop::text_value, gbk("铃音.mp3"));
  store_->delete_key_or_section(section_, gbk("通用对话框1"));
  store_->save_or_restore_components(WINDOW, true);
  EXPECT_EQ(text(DIALOG, Prop::text_value), gbk("铃音.mp3"));
}

}  // namespace
}  // namespace settings::testing
