// Saving, restoring and fingerprinting a whole window's components.
#include "platform/ui_hooks.h"
#include "test_component_saving_fixture.h"

namespace settings::testing {
namespace {

using Walk = ComponentSavingTest;

TEST(Crc32Hex, StandardChecksumInUpperCaseHexWithoutLeadingZeros) {
  struct Case {
    Bytes bytes;
    const char* hex;
  } cases[] = {
      {"", ""},                      // no bytes, no checksum
      {"123456789", "CBF43926"},     // the standard check value
      {"62", "12D20A"},              // below 0x10000000: fewer than eight digits
      {Bytes(1, '\0'), "D202EF8D"},  // a zero byte counts
      {Bytes(4, '\0'), "2144DF1C"},  // a false check box's four bytes
  };
  for (const Case& c : cases) EXPECT_EQ(crc32_hex(c.bytes), c.hex) << c.hex;
}

// A save with every option at its default returns the empty text. Each standard kind leaves one
// key, or a byte file and keys, named after the component. The button's tag goes under "name.标记",
// a list box's current item under "name.选中", and a checked list box's ticked rows under "name.打勾"
// as comma-joined indices.
TEST_F(Walk, SavingKeepsEveryStandardKindUnderItsKeysAndPassesTheOthersOver) {
  // The text is captured before saving so that the check at the end can show the save actually
  // wrote something.
  const Text before = text_of(*store_);
  EXPECT_EQ(store_->save_or_restore_components(WINDOW), "");
  EXPECT_EQ(value_of("按钮1.标记"), gbk("标记一"));
  EXPECT_EQ(value_of("编辑框1"), gbk("五十二"));
  EXPECT_EQ(value_of("选择框1"), gbk("真"));
  EXPECT_EQ(value_of("单选框1"), gbk("假"));
  // A combo box keeps only its current item index in plain saving, written as decimal text.
  EXPECT_EQ(value_of("组合框1"), "1");
  EXPECT_EQ(byte_file("列表框1"), items({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(value_of("列表框1.选中"), "2");
  EXPECT_EQ(byte_file("选择列表框1"), items({"w", "x", "y", "z"}));
  EXPECT_EQ(value_of("选择列表框1.选中"), "2");
  EXPECT_EQ(value_of("选择列表框1.打勾"), "0,2,3");
  // The colour is stored as a decimal integer, not as hex.
  EXPECT_EQ(value_of("颜色选择器1"), "15201264");
  EXPECT_EQ(value_of("通用对话框1"), gbk("铃音.mp3"));
  EXPECT_EQ(byte_file("树型框1.列表"), Bytes("tree\0data", 9));
  EXPECT_EQ(value_of("编辑框内"), "inner");
  // Combo lists and texts only on request; kit components, unknown kinds and unnamed ones never.
  EXPECT_FALSE(has_byte_file("组合框1.列表"));
  EXPECT_FALSE(has_key("组合框1.内容"));
  EXPECT_FALSE(has_key("按钮EX运行.标记"));
  EXPECT_FALSE(has_key("标签1"));
  EXPECT_EQ(text_of(*store_).find("unnamed"), Text::npos);
  EXPECT_NE(text_of(*store_), before);
  // Saving also writes the store's text to its file, so the disk matches memory straight away.
  EXPECT_EQ(disk(file_), text_of(*store_));
}

TEST_F(Walk, RestoringPutsEveryKindBackComboListsAndTextsIncluded) {
  const std::pair<int32_t, Prop> kept[] = {
      {BUTTON, Prop::tag},         {EDIT, Prop::content},          {CHECK, Prop::checked},
      {RADIO, Prop::checked},      {COMBO, Prop::item_list},       {COMBO, Prop::current_item},
      {COMBO, Prop::content},      {LIST, Prop::item_list},        {LIST, Prop::current_item},
      {CHK_LIST, Prop::item_list}, {CHK_LIST, Prop::current_item}, {CHK_LIST, Prop::item_checked},
      {COLOUR, Prop::colour},      {DIALOG, Prop::text_value},     {TREE, Prop::item_data},
      {INNER_EDIT, Prop::content},
  };
  // Every listed property is read before saving so that it can be compared after the component is
  // spoiled and restored.
  std::vector<Value> saved;
  for (const auto& [part, prop] : kept) saved.push_back(get(part, prop));
  // The two trues after the empty exclusion lists ask for combo lists and combo texts. Plain
  // saving leaves these out, as the previous test shows.
  store_->save_or_restore_components(WINDOW, false, Text(), std::nullopt, {}, {}, true, true);

  set(BUTTON, Prop::tag, Text("x"));
  set(EDIT, Prop::content, Text("y"));
  set(CHECK, Prop::checked, false);
  set(RADIO, Prop::checked, true);
  set(COMBO, Prop::item_list, Text());  // an empty list: no item can be current now
  set(COMBO, Prop::content, Text("z"));
  set(LIST, Prop::item_list, items({"z"}));
  set(CHK_LIST, Prop::item_list, items({"q"}));
  set(COLOUR, Prop::colour, int32_t{0});
  set(DIALOG, Prop::text_value, Text());
  set(TREE, Prop::item_data, Text("other"));
  set(INNER_EDIT, Prop::content, Text("changed"));

  // Restoring takes the same option arguments as saving, and it also returns the empty text when
  // it succeeds.
  EXPECT_EQ(
      store_->save_or_restore_components(WINDOW, true, Text(), std::nullopt, {}, {}, true, true),
      "");
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(get(kept[i].first, kept[i].second), saved[i])
        << "component " << kept[i].first << " property " << static_cast<int>(kept[i].second);
  }
  // Had the current item been set while the list was still empty, there would be no item for it to
  // select, and it would not hold.
  EXPECT_EQ(num(COMBO, Prop::current_item), 1);  // restored after its list, so it holds
}

// Each case pairs a name with the kind it is actually given. A component is saved only when its
// name begins with the prefix of its own kind. Kit ("EX") kinds are never saved, and a bare "按" is
// too short to count as a button.
TEST_F(Walk, TheKindComesFromTheNameAndMustBeTheComponentsOwn) {
  struct Case {
    const char* name;
    Kind kind;
    const char* key;  // the key its saving leaves, or would leave were the kind taken
    bool saved;
  } cases[] = {
      {"选择列表框A", Kind::chk_list_box, "选择列表框A.打勾", true},
      {"列表框A", Kind::list_box, "列表框A.选中", true},
      {"按钮", Kind::button, "按钮.标记", true},
      {"单选框A", Kind::radio_box, "单选框A", true},
      {"按", Kind::button, "按.标记", false},
      {"编辑框EX工作时间", Kind::editbox_ex, "编辑框EX工作时间", false},
      {"选择框EX1", Kind::choicebox_ex, "选择框EX1", false},
      {"组合框EX1", Kind::combobox_ex, "组合框EX1", false},
      {"选择框B", Kind::edit_box, "选择框B", false},
      {"编辑框C", Kind::check_box, "编辑框C", false},
  };
  WindowDesign d;
  d.number = 2;
  int32_t id = 0;
  for (const Case& c : cases) {
    // Every component gets both a content and a tag, so whichever property its kind would save is
    // non-empty. A missing key therefore means it was skipped.
    d.components.push_back(component_design(
        ++id, c.name, c.kind, {{Prop::content, Text("text")}, {Prop::tag, Text("tag")}}));
  }
  ASSERT_TRUE(model().create_window(d));
  store_->save_or_restore_components(2);
  for (const Case& c : cases) EXPECT_EQ(has_key(c.key), c.saved) << c.name;
}

TEST_F(Walk, NoSavingTagKeepsAComponentOutOfSaveAndRestoreButInTheFingerprint) {
  set(EDIT, Prop::tag, gbk("禁止保存"));
  // The tenth argument switches to fingerprint mode, which returns a checksum text instead of
  // saving.
  const Text fingerprint = store_->save_or_restore_components(WINDOW, false, Text(), std::nullopt,
                                                              {}, {}, false, false, false, true);
  store_->save_or_restore_components(WINDOW);
  EXPECT_FALSE(has_key("编辑框1"));
  // A value is planted under the edit box's key so that a restore which did not skip the box would
  // overwrite its content.
  store_->write_text(gbk("编辑框1"), Text("stored"));
  store_->save_or_restore_components(WINDOW, true);
  EXPECT_EQ(text(EDIT, Prop::content), gbk("五十二"));
  set(EDIT, Prop::content, Text("other"));
  // The tagged box's content still changes the fingerprint, so the tag only affects save and
  // restore.
  EXPECT_NE(store_->save_or_restore_components(WINDOW, false, Text(), std::nullopt, {}, {}, false,
                                               false, false, true),
            fingerprint);
}

TEST_F(Walk, BytesModeTagKeepsButtonAndEditBoxTextsAsByteValues) {
  set(EDIT, Prop::tag, gbk("字节集方式"));
  set(BUTTON, Prop::tag, gbk("字节集方式"));
  set(CHECK, Prop::tag, gbk("字节集方式"));  // other kinds ignore it
  store_->save_or_restore_components(WINDOW);
  // With the tag, the text goes to a byte file instead of a key. The button's byte file holds its
  // own tag text.
  EXPECT_EQ(byte_file("编辑框1"), gbk("五十二"));
  EXPECT_EQ(byte_file("按钮1.标记"), gbk("字节集方式"));
  EXPECT_FALSE(has_key("编辑框1"));
  EXPECT_FALSE(has_key("按钮1.标记"));
  EXPECT_EQ(value_of("选择框1"), gbk("真"));

  set(EDIT, Prop::content, Text("changed"));
  // Restore reads the byte file back, undoing the change made just above.
  store_->save_or_restore_components(WINDOW, true);
  EXPECT_EQ(text(EDIT, Prop::content), gbk("五十二"));
}

TEST_F(Walk, ExcludedNamesAreLeftOutOfEveryModeExcludedParentsOnlyOutOfSaveAndRestore) {
  const std::vector<Text> names = {gbk("编辑框1"), gbk("编辑框")};  // whole names only
  // The group box's native handle excludes every component inside it, here the inner edit box.
  const std::vector<NativeWindowHandle> parents = {platform::component_native_handle(at(GROUP))};
  store_->save_or_restore_components(WINDOW, false, Text(), std::nullopt, names, parents);
  EXPECT_FALSE(has_key("编辑框1"));
  EXPECT_FALSE(has_key("编辑框内"));
  EXPECT_TRUE(has_key("选择框1"));

  // The planted value would be restored into the inner edit box if its parent were not excluded.
  store_->write_text(gbk("编辑框内"), Text("stored"));
  store_->save_or_restore_components(WINDOW, true, Text(), std::nullopt, names, parents);
  EXPECT_EQ(text(INNER_EDIT, Prop::content), "inner");
  store_->save_or_restore_components(WINDOW, true);
  EXPECT_EQ(text(INNER_EDIT, Prop::content), "stored");

  // The same exclusions are passed in fingerprint mode. There names still apply, but parents do
  // not.
  auto fingerprint = [&] {
    return store_->save_or_restore_components(WINDOW, false, Text(), std::nullopt, names, parents,
                                              false, false, false, true);
  };
  const Text first = fingerprint();
  set(EDIT, Prop::content, Text("changed"));
  EXPECT_EQ(fingerprint(), first);  // excluded by name
  set(INNER_EDIT, Prop::content, Text("changed"));
  EXPECT_NE(fingerprint(), first);  // its parent does not count here
}

TEST_F(Walk, AGivenSectionIsSelectedAndStaysOutsideFingerprintMode) {
  const Text other = gbk("其他");
  // A non-empty section argument selects that section and leaves it selected after the call.
  store_->save_or_restore_components(WINDOW, false, other);
  EXPECT_EQ(store_->current_section, other);
  EXPECT_TRUE(has_key(other, gbk("编辑框1")));
  EXPECT_FALSE(has_key("编辑框1"));

  store_->select_section(section_);
  const Text before = text_of(*store_);
  // In fingerprint mode the section argument is ignored, so neither the selection nor the text
  // changes.
  store_->save_or_restore_components(WINDOW, false, gbk("第三"), std::nullopt, {}, {}, false, false,
                                     false, true);
  EXPECT_EQ(store_->current_section, section_);
  EXPECT_EQ(text_of(*store_), before);
}

TEST_F(Walk, ACallersSearchIsUsedUnchangedAndEndedByTheCall) {
  platform::ComponentSearchFilter filter;
  filter.kind = Kind::edit_box;
  // The search is limited to edit boxes, which gives three results: the two named ones and the
  // unnamed one.
  const auto handle = platform::begin_component_search(WINDOW, filter);
  ASSERT_EQ(platform::search_result_count(handle), 3);
  store_->save_or_restore_components(99, false, Text(), handle);  // the window is not looked at
  EXPECT_TRUE(has_key("编辑框1"));
  EXPECT_TRUE(has_key("编辑框内"));
  EXPECT_FALSE(has_key("选择框1"));
  // The call consumes the caller's search, and no results remain afterwards.
  EXPECT_EQ(platform::search_result_count(handle), 0);
}

TEST_F(Walk, TheFingerprintIsAChecksumOfTheComponentsChecksums) {
  WindowDesign d;
  d.number = 2;
  auto add = [&d](int32_t id, const char* name, Kind kind, std::vector<std::pair<Prop, Value>> p) {
    d.components.push_back(component_design(id, name, kind, std::move(p)));
  };
  add(1, "选择框1", Kind::check_box, {{Prop::checked, true}});
  add(2, "编辑框1", Kind::edit_box, {{Prop::content, Text("abc")}});
  add(3, "编辑框2", Kind::edit_box, {});  // empty: adds nothing
  add(4, "按钮1", Kind::button, {});      // empty tag: adds nothing
  add(5, "组合框1", Kind::combo_box,
      {{Prop::item_list, items({"p", "q"})},
       {Prop::current_item, int32_t{1}},
       {Prop::content, Text("q")}});
  add(6, "单选框1", Kind::radio_box, {});  // false: still four bytes
  ASSERT_TRUE(model().create_window(d));

  // Each counted component contributes the checksum text of its bytes, in component order, and the
  // fingerprint is the checksum of their concatenation. The check box gives le32(1) and the edit
  // box "abc". The combo gives its current index, then its text, then its item list. The radio
  // gives le32(0).
  const Text expected = crc_text(crc_text(le32(1)) + crc_text("abc") +
                                 crc_text(le32(1) + "q" + items({"p", "q"})) + crc_text(le32(0)));
  const Text before = text_of(*store_);
  // Neither restore nor the combo options change what is counted.
  for (bool restore : {false, true}) {
    for (bool combo : {false, true}) {
      EXPECT_EQ(store_->save_or_restore_components(2, restore, gbk("某节"), std::nullopt, {}, {},
                                                   combo, combo, false, true),
                expected);
    }
  }
  EXPECT_EQ(text_of(*store_), before);
  EXPECT_EQ(store_->current_section, section_);
  // Fingerprinting creates no byte file directory.
  EXPECT_FALSE(std::filesystem::exists(platform::native_path(dir_ + "/inibin")));
}

TEST_F(Walk, AWindowWithNothingCountedHasTheEmptyFingerprint) {
  WindowDesign d;
  d.number = 2;
  d.components = {
      component_design(1, "编辑框1", Kind::edit_box),
      component_design(2, "编辑框EX1", Kind::editbox_ex, {{Prop::content, Text("kit text")}}),
  };
  ASSERT_TRUE(model().create_window(d));
  // An empty edit box adds nothing and kit components are not counted, so the result is the empty
  // text.
  EXPECT_EQ(store_->save_or_restore_components(2, false, Text(), std::nullopt, {}, {}, false, false,
                                               false, true),
            "");
  // A window without components, or none at all.
  WindowDesign bare;
  bare.number = 3;
  ASSERT_TRUE(model().create_window(bare));
  // Window 3 exists without components and window 42 does not exist. Both give "" in save mode and
  // in fingerprint mode.
  for (int32_t window : {3, 42}) {
    for (bool fp : {false, true}) {
      EXPECT_EQ(store_->save_or_restore_components(window, false, Text(), std::nullopt, {}, {},
                                                   false, false, false, fp),
                "");
    }
  }
}

TEST_F(Walk, EachCheckedListBoxShowsItsDumpWhileTheFingerprintIsTaken) {
  // Each row contributes its text, its value and 真 or 假 for its tick state, with no separators.
  const Text dump = gbk("w100真x101假y102真z103真");
  const Text fingerprint = store_->save_or_restore_components(WINDOW, false, Text(), std::nullopt,
                                                              {}, {}, false, false, false, true);
  EXPECT_FALSE(fingerprint.empty());
  auto boxes = sim_->message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, dump);
  EXPECT_EQ(boxes[0].flags, 0);
  // The box title is the checksum text of the dump, and flags 0 means a plain box.
  EXPECT_EQ(boxes[0].title, crc_text(dump));
  // Saving and restoring show nothing.
  store_->save_or_restore_components(WINDOW);
  store_->save_or_restore_components(WINDOW, true);
  // The count stays at one, so only fingerprint mode shows the dump.
  EXPECT_EQ(sim_->message_boxes().size(), 1u);
}

TEST_F(Walk, DumpCheckListJoinsTextValueAndStateAndShowsThem) {
  EXPECT_EQ(store_->dump_check_list(at(CHK_LIST)), gbk("w100真x101假y102真z103真"));
  set(CHK_LIST, Prop::item_list, items({}));
  // An empty list still shows a box, which makes two boxes after two calls.
  EXPECT_EQ(store_->dump_check_list(at(CHK_LIST)), "");
  auto boxes = sim_->message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_EQ(boxes[1].title, Text());  // given and empty, not left out (which shows "信息：")
}

TEST_F(Walk, EventsRunBeforeEachComponentAndAWindowClosedMeanwhileSavesNothingMore) {
  // The first save stores the old values, so a component missed later keeps its earlier key.
  store_->save_or_restore_components(WINDOW);
  int32_t pumps = 0;
  // The hook runs on each event pump. Once the button's new tag has reached the store's text, it
  // destroys the window.
  platform::set_pump_hook([&] {
    ++pumps;
    // A handler run once the button has been saved closes the window.
    if (text_of(*store_).find("new tag") != Text::npos) model().destroy_window(WINDOW);
  });
  set(BUTTON, Prop::tag, Text("new tag"));
  set(EDIT, Prop::content, Text("lost?"));
  store_->save_or_restore_components(WINDOW);
  EXPECT_GE(pumps, UNNAMED);  // at least once per component listed, though most had gone
  EXPECT_EQ(value_of("按钮1.标记"), "new tag");
  EXPECT_EQ(value_of("编辑框1"), gbk("五十二"));  // kept, not overwritten with nothing
  // Components after the closing keep the values from the first save.
  EXPECT_EQ(value_of("选择框1"), gbk("真"));
}

}  // namespace
}  // namespace settings::testing
