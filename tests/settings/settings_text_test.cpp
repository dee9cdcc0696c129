// Finding sections and keys in the settings text, writing values through to the held file and
// reading them, the section cache and the edit queue under re-entrant events.
#include "store_fixture.h"

namespace settings::testing {
namespace {

using platform::gbk;

class SettingsText : public StoreTest {
 protected:
  // Every write must leave the held file equal to the text.
  void expect_file_matches(const Text& p) { EXPECT_EQ(disk(p), text_of(*store_)); }
};

TEST_F(SettingsText, WorkedExampleHoldsByteForByteWithTheExpectedNumberOfPasses) {
  Text p = open_with("[A]\r\nx=1");
  int pumps = 0;
  platform::set_pump_hook([&] { ++pumps; });
  struct Step {
    const char *section, *key, *value, *text;
    int passes;
  } steps[] = {{"A", "x", "22", "[A]\r\nx=22", 1},
               {"A", "y", "5", "[A]\r\nx=22\r\ny=5", 2},
               {"B", "z", "", "[A]\r\nx=22\r\ny=5\r\n[B]\r\nz=", 3}};
  for (const Step& s : steps) {
    pumps = 0;
    EXPECT_EQ(store_->write_value(s.section, s.key, s.value), RESULT_OK);
    EXPECT_EQ(text_of(*store_), s.text);
    expect_file_matches(p);
    EXPECT_EQ(pumps, s.passes) << s.key;
  }
  EXPECT_EQ(store_->read_value("A", "x"), "22");
  EXPECT_EQ(store_->read_value("A", "y"), "5");
  EXPECT_EQ(store_->read_value("B", "z", "d"), "");
  EXPECT_EQ(store_->read_value("B", "z", "d", true), "d");
}

TEST_F(SettingsText, WritesFollowTheLookupRules) {
  struct Case {
    const char* name;
    std::string before;
    const char *section, *key, *value;
    std::string after;
  } cases[] = {
      {"into an empty text", "", "S", "k", "v", "[S]\r\nk=v"},
      {"new key before the next line beginning with [", "[A]\r\nx=1\r\n[note\r\n[B]\r\ny=2", "A",
       "k", "v", "[A]\r\nx=1\r\nk=v\r\n[note\r\n[B]\r\ny=2"},
      {"a [ after LF alone or inside a line ends no section", "[A]\r\nx=[1\r\ny\n[z\r\n[B]", "A",
       "k", "v", "[A]\r\nx=[1\r\ny\n[z\r\nk=v\r\n[B]"},
      {"new key at the end of the last section", "[A]\r\nx=1\r\n[B]\r\ny=2", "B", "k", "v",
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\nk=v"},
      {"a key only in a later section is missing here", "[A]\r\n[B]\r\nk=1", "A", "k", "2",
       "[A]\r\nk=2\r\n[B]\r\nk=1"},
      {"header after LF alone is no header", "x\n[A]\r\nk=1", "A", "k", "2",
       "x\n[A]\r\nk=1\r\n[A]\r\nk=2"},
      {"header with text before it on its line is passed over", "q=[A]\r\n[A]\r\nk=1", "A", "k",
       "2", "q=[A]\r\n[A]\r\nk=2"},
      {"a header with a blank after ] is no real header", "[A]\r\nk=1\r\n[B] \r\nm=2", "A", "m",
       "5", "[A]\r\nk=1\r\n[B] \r\nm=5"},
      {"the first of two equal headers is the section", "[A]\r\nx=1\r\n[A]\r\ny=2", "A", "y", "3",
       "[A]\r\nx=1\r\ny=3\r\n[A]\r\ny=2"},
      {"sections differ by case", "[a]\r\nk=1", "A", "k", "2", "[a]\r\nk=1\r\n[A]\r\nk=2"},
      {"keys differ by case", "[A]\r\nk=1", "A", "K", "2", "[A]\r\nk=1\r\nK=2"},
      {"an empty value leaves key=", "[A]\r\nk=abc\r\nm=1", "A", "k", "", "[A]\r\nk=\r\nm=1"},
      {"a value into an empty one", "[A]\r\nk=\r\nm=1", "A", "k", "xyz", "[A]\r\nk=xyz\r\nm=1"},
      {"a longer value", "[A]\r\nk=1\r\nm=1", "A", "k", "12345", "[A]\r\nk=12345\r\nm=1"},
      {"a shorter value", "[A]\r\nk=12345\r\nm=1", "A", "k", "9", "[A]\r\nk=9\r\nm=1"},
      {"a value with CR LF is stored unchanged", "[A]\r\nk=1", "A", "k", "a\r\nb",
       "[A]\r\nk=a\r\nb"},
      {"a text ending in CR LF gets its key after it", "[A]\r\nx=1\r\n", "A", "y", "2",
       "[A]\r\nx=1\r\n\r\ny=2"},
      {"a new section after a final CR LF", "[A]\r\n", "B", "k", "v", "[A]\r\n\r\n[B]\r\nk=v"},
      {"blanks are not trimmed", "[A]\r\nk =1", "A", "k", "2", "[A]\r\nk =1\r\nk=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StorePtr store(create_settings_object());
    Text p = path("case.ini");
    put(p, c.before);
    ASSERT_TRUE(store->open(p));
    EXPECT_EQ(store->write_value(c.section, c.key, c.value), RESULT_OK);
    EXPECT_EQ(text_of(*store), c.after);
    EXPECT_EQ(disk(p), c.after);
    Text expected = Text(c.value).substr(0, Text(c.value).find("\r\n"));
    EXPECT_EQ(store->read_value(c.section, c.key, "default"), expected);
    store->destroy();
  }
}

TEST_F(SettingsText, ReadsFollowTheSameRules) {
  std::string text = "[A]\r\nk=1\r\n[B] \r\nm=2\r\n[C]\r\nn=\r\ne=a";
  text += std::string("\0b", 2);
  text += "\r\n[A]\r\nz=9";
  open_with(text);
  struct Case {
    const char *section, *key;
    Text expected;
  } cases[] = {{"A", "k", "1"}, {"B", "m", "2"}, {"A", "m", "2"},  // [B] with a blank: no header
               {"C", "n", ""},  {"A", "z", "d"},                   // behind the second [A]
               {"X", "k", "d"}, {"C", "e", "a"},                   // up to the zero byte
               {"a", "k", "d"}, {"A", "K", "d"}};
  for (const Case& c : cases)
    EXPECT_EQ(store_->read_value(c.section, c.key, "d"), c.expected) << c.section << c.key;
  EXPECT_EQ(store_->read_value("C", "n", "d", true), "d");
  // A key on the text's first line has no CR LF before it.
  put(path("set.ini"), "k=1\r\n[A]");
  store_->reload();
  EXPECT_EQ(store_->read_value("", "k", "d"), "d");
}

TEST_F(SettingsText, FindsRealHeadersBetweenPositions) {
  open_with("[A]\r\nk=1\r\n[B] \r\nx\r\n[C\r\n]\r\n[D]\r\nm=2\r\n[E]");
  // Positions: [A]=1, [B] =11, [C=20, [D]=27, [E]=36.
  struct Case {
    int32_t from, to, expected;
  } cases[] = {{1, 40, 27}, {4, 40, 27}, {28, 40, -1},  // [E] has no CR LF after its ]
               {4, 27, -1}, {4, 29, 27}, {4, 28, -1},   // its ] must stand at or before to
               {1, 2, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(store_->find_section_header_between(c.from, c.to), c.expected)
        << c.from << "-" << c.to;
}

TEST_F(SettingsText, SectionCacheServesRepeatedLookupsAndIsForgottenWhenTheTextChanges) {
  Text p = open_with("[Z]\r\nq=0\r\n[A]\r\nk=1");
  EXPECT_EQ(store_->read_value("A", "k"), "1");
  EXPECT_EQ(store_->cached_section, "A");
  EXPECT_EQ(store_->cached_header_pos, 11);
  EXPECT_EQ(store_->cached_header_end, 13);
  EXPECT_EQ(store_->cache_hit, 0);
  EXPECT_EQ(store_->write_value("A", "k", "2"), RESULT_OK);
  EXPECT_EQ(store_->cache_hit, 1);

  // close: the text is empty; a stale cache would put the key line where no header is.
  store_->close();
  EXPECT_EQ(store_->cached_header_pos, -1);
  EXPECT_EQ(store_->write_value("A", "k", "5"), RESULT_OK);
  EXPECT_EQ(text_of(*store_), "[A]\r\nk=5");

  // reload and load_file bring a text whose section stands elsewhere.
  Text q = path("loaded.ini");
  put(q, "[A]\r\nk=1");
  ASSERT_TRUE(store_->open(q, STORAGE_FILE_LOADED));
  EXPECT_EQ(store_->read_value("A", "k"), "1");
  put(q, "[Z]\r\nq=0\r\n[A]\r\nk=2");
  store_->reload();
  EXPECT_EQ(store_->read_value("A", "k"), "2");
  put(q, "[Y]\r\n[A]\r\nk=3");
  EXPECT_TRUE(store_->load_file(q, true));
  EXPECT_EQ(store_->read_value("A", "k"), "3");
  (void)p;
}

TEST_F(SettingsText, AWriteDuringAWriteIsQueuedAndRunsAfterwardsInOrder) {
  Text p = open_with("[A]\r\nx=1");
  std::vector<std::string> seen;
  int pumps = 0;
  platform::set_pump_hook([&] {
    ++pumps;
    if (pumps == 1) {
      EXPECT_EQ(store_->busy, 1);
      EXPECT_EQ(store_->write_value("A", "k", "inner"), RESULT_QUEUED);
      EXPECT_EQ(store_->write_value("A", "n", "second"), RESULT_QUEUED);
      EXPECT_EQ(store_->pending_operations.size(), 3u);
    }
    if (pumps == 2) {
      // The outer write has put in the key line but not its value yet: a read sees that moment.
      seen.push_back(store_->read_value("A", "k", "missing"));
    }
  });
  EXPECT_EQ(store_->write_value("A", "k", "outer"), RESULT_OK);
  platform::set_pump_hook(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{""});
  EXPECT_EQ(store_->busy, 0);
  EXPECT_TRUE(store_->pending_operations.empty());
  EXPECT_EQ(text_of(*store_), "[A]\r\nx=1\r\nk=inner\r\nn=second");
  EXPECT_EQ(disk(p), text_of(*store_));
  EXPECT_EQ(store_->run_pending_operations(), RESULT_FAILED);
}

TEST_F(SettingsText, GivesUpAfterElevenAppendsWithTwoMessages) {
  Text p = open_with("[A]\r\nx=1");
  // A handler that empties the text at every pass keeps the new header from ever being found.
  int pumps = 0;
  platform::set_pump_hook([&] {
    ++pumps;
    store_->close();
  });
  EXPECT_EQ(store_->write_value("S", "k", "v"), RESULT_FAILED);
  EXPECT_EQ(pumps, 11);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, gbk("配置模块出现意外，可能导致无法正常保存！详情请咨询澄枫。"));
  EXPECT_EQ(boxes_[0].flags, 48 | 4096);
  EXPECT_EQ(boxes_[0].title, gbk("澄枫："));
  EXPECT_EQ(boxes_[1].text, "[S]");
  EXPECT_EQ(boxes_[1].flags, 0);
  EXPECT_EQ(boxes_[1].title, std::nullopt);  // left out, so the box shows "信息："
  EXPECT_EQ(store_->busy, 0);
  EXPECT_TRUE(store_->pending_operations.empty());
  EXPECT_EQ(disk(p), "[A]\r\nx=1");  // closed before the first append: the file is untouched
}

}  // namespace
}  // namespace settings::testing
