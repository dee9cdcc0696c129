// The typewriter on the simulated runtime: whole characters typed one per 100 ms with the one just
// typed selected, the hand-over from an older run to a newer one, and the window closing.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/prompt_texts.h"
#include "assistant/typewriter.h"
#include "assistant_fixture.h"

namespace assistant::testing {
namespace {

using platform::gbk;
using platform::Prop;
using platform::Text;

constexpr int32_t kNotDone = -1;

class Typewriter : public AssistantFixture {
 protected:
  void SetUp() override {
    AssistantFixture::SetUp();
    write_settings_file("[基本设置]\r\n软件主旨不再提示=真\r\n");
    start();
    ASSERT_TRUE(reach_ready());
  }

  // Starts a typing run on a worker; its result goes to `result` (1 true, 0 false) when it ends.
  void type_on_worker(const Text& text, std::atomic<int32_t>& result) {
    result.store(kNotDone);
    sim().start_thread([text, &result] { result.store(type_text(text) ? 1 : 0); });
  }

  Text content() { return platform::get_text(prompt_box, Prop::content); }
  int32_t selection_start() { return number(prompt_box, Prop::selection_start); }
  int32_t selection_length() { return number(prompt_box, Prop::selection_length); }

  // Every content the prompt box is given from now on, with whether `older` had ended by then.
  struct ContentWrite {
    Text content;
    bool older_ended;
  };
  void record_content_writes(const std::atomic<int32_t>* older) {
    sim().add_write_observer(
        [this, older](platform::ComponentAddress address, Prop prop, const platform::Value& value) {
          if (address != prompt_box || prop != Prop::content) return;
          std::lock_guard<std::mutex> lock(writes_mutex_);
          writes_.push_back({platform::value_as_text_bytes(value),
                             older != nullptr && older->load() != kNotDone});
        });
  }
  std::vector<ContentWrite> writes() {
    std::lock_guard<std::mutex> lock(writes_mutex_);
    return writes_;
  }

 private:
  std::mutex writes_mutex_;
  std::vector<ContentWrite> writes_;
};

TEST_F(Typewriter, TypesWholeCharactersAndSelectsTheOneJustTyped) {
  // Ten single bytes, 中, a space, CR LF, a, a double-byte space, a lone CR, b.
  const Text text = "0123456789" + gbk("中") + " \r\na" + gbk("　") + "\rb";
  const struct {
    Text character;
    int32_t selected_from;  // byte offset of the selection after this character
  } steps[] = {{"0", 0},     {"1", 1},  {"2", 2},        {"3", 3},   {"4", 4},        {"5", 5},
               {"6", 6},     {"7", 7},  {"8", 8},        {"9", 9},   {gbk("中"), 10}, {" ", 10},
               {"\r\n", 10}, {"a", 15}, {gbk("　"), 16}, {"\r", 18}, {"b", 19}};
  std::atomic<int32_t> result;
  type_on_worker(text, result);
  Text expected;
  for (const auto& step : steps) {
    expected += step.character;
    ASSERT_EQ(content(), expected) << "after " << expected.size() << " bytes";
    EXPECT_EQ(selection_start(), step.selected_from) << "after " << expected.size() << " bytes";
    EXPECT_EQ(selection_length(), 1);
    EXPECT_EQ(result.load(), kNotDone);
    advance(TYPE_DELAY_MS);
  }
  EXPECT_EQ(content(), text + " ");
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(typing_requested.load(), 0);
  EXPECT_EQ(typing_active.load(), 0);
}

TEST_F(Typewriter, EmptyTextLeavesASingleSpace) {
  std::atomic<int32_t> result;
  type_on_worker("", result);
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(content(), " ");
}

TEST_F(Typewriter, NewerTextTakesTheBoxOverOnlyAfterTheOlderRunStopped) {
  std::atomic<int32_t> older, newer;
  type_on_worker("abcdefghij", older);
  advance(250);
  ASSERT_EQ(content(), "abc");
  record_content_writes(&older);
  type_on_worker("xy", newer);
  EXPECT_EQ(content(), "abc") << "the box is emptied only when the older run has stopped";
  ASSERT_TRUE(advance_until([&] { return newer.load() != kNotDone; }, 5000));
  EXPECT_EQ(older.load(), 0);
  EXPECT_EQ(newer.load(), 1);
  EXPECT_EQ(content(), "xy ");
  const std::vector<ContentWrite> seen = writes();
  ASSERT_EQ(seen.size(), 4u);
  const Text expected[] = {"", "x", "xy", "xy "};
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].content, expected[i]);
    EXPECT_TRUE(seen[i].older_ended) << "a write of the newer run while the older one typed";
  }
}

TEST_F(Typewriter, OfRunsStartedTogetherOnlyTheNewestTypesAndNoneOverlap) {
  std::atomic<int32_t> first, second, third;
  type_on_worker("aaaaaaaaaa", first);
  advance(150);
  type_on_worker("bbbbbbbbbb", second);
  type_on_worker("cccc", third);
  ASSERT_TRUE(advance_until([&] { return third.load() != kNotDone; }, 5000));
  EXPECT_EQ(first.load(), 0);
  EXPECT_EQ(second.load(), 0);
  EXPECT_EQ(third.load(), 1);
  EXPECT_EQ(content(), "cccc ");
}

TEST_F(Typewriter, ClosingWindowStopsARunBeforeItsNextCharacter) {
  std::atomic<int32_t> result;
  type_on_worker("abcdef", result);
  advance(150);
  ASSERT_EQ(content(), "ab");
  window_closing.store(1);
  advance(TYPE_DELAY_MS);
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(content(), "ab") << "no closing space";
  EXPECT_EQ(typing_active.load(), 0);
  EXPECT_EQ(typing_requested.load(), 1);

  // A later run clears the request, finds no run active and does not start.
  std::atomic<int32_t> later;
  type_on_worker("zz", later);
  EXPECT_EQ(later.load(), 0);
  EXPECT_EQ(content(), "ab");
  EXPECT_EQ(typing_requested.load(), 0);
  EXPECT_EQ(typing_active.load(), 0);
}

TEST_F(Typewriter, ClosingWindowBeforeARunLeavesBoxAndFlagsAlone) {
  const Text before = content();
  window_closing.store(1);
  std::atomic<int32_t> result;
  type_on_worker("abc", result);
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(content(), before);
  EXPECT_EQ(typing_requested.load(), 0);
  EXPECT_EQ(typing_active.load(), 0);
}

}  // namespace
}  // namespace assistant::testing
