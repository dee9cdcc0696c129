// The pure text routines: character counting and cutting in the three line-break modes, the
// elapsed-time text.
#include <gtest/gtest.h>

#include <string>

#include "assistant/cycle.h"
#include "assistant/typewriter.h"
#include "platform/text.h"

namespace assistant {
namespace {

using platform::gbk;

// 中, 文, CR LF, a, b.
const std::string kMixed = gbk("中文") + "\r\nab";

struct CountCase {
  const char* name;
  std::string text;
  // One of the LINE_BREAKS constants.
  int32_t mode;
  int32_t expected;
};

TEST(CountChars, CountsTheGbkWay) {
  // kMixed counts 5 with CR LF as one character, 4 with breaks skipped, and 6 when each break byte
  // counts; the cases with a GBK first byte fix how it pairs with the byte that follows, even a CR
  // or an ASCII letter, and that a first byte left alone at the end is not counted.
  const CountCase cases[] = {
      {"mixed, CR LF as one", kMixed, LINE_BREAKS_AS_ONE, 5},
      {"mixed, line breaks skipped", kMixed, LINE_BREAKS_SKIPPED, 4},
      {"mixed, each line-break byte", kMixed, LINE_BREAKS_EACH_BYTE, 6},
      {"empty", "", LINE_BREAKS_AS_ONE, 0},
      {"lone CR", "a\rb", LINE_BREAKS_AS_ONE, 3},
      {"lone LF", "a\nb", LINE_BREAKS_AS_ONE, 3},
      {"LF before CR", "\n\r", LINE_BREAKS_AS_ONE, 2},
      {"two line breaks", "\r\n\r\n", LINE_BREAKS_AS_ONE, 2},
      {"first byte left pending at the end", "a\x81", LINE_BREAKS_AS_ONE, 1},
      {"first byte then an ASCII byte",
       "\x81"
       "a",
       LINE_BREAKS_AS_ONE, 1},
      {"first byte takes the CR, the LF waits", "\x81\r\n", LINE_BREAKS_AS_ONE, 1},
      {"CR byte counted, pending kept", "\x81\rA", LINE_BREAKS_EACH_BYTE, 2},
      {"double-byte space", gbk("　"), LINE_BREAKS_AS_ONE, 1},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(count_chars(c.text, c.mode), c.expected) << c.name;
  }
  // Called with no mode, it gives the same 5 as LINE_BREAKS_AS_ONE.
  EXPECT_EQ(count_chars(kMixed), 5) << "mode 1 is the default";
}

struct CutCase {
  std::string text;
  // One-based character position; count is in characters, not bytes.
  int32_t start;
  int32_t count;
  int32_t mode;
  std::string expected;
};

TEST(CharAt, CutsWholeCharacters) {
  // A start of 0 or below acts as 1, a count of 0 or below gives "", a start past the last
  // character gives "", and a count running past the end is clipped: start 4, count 10 on kMixed
  // gives "ab".
  const CutCase cases[] = {
      {kMixed, 1, 1, LINE_BREAKS_AS_ONE, gbk("中")},
      {kMixed, 0, 1, LINE_BREAKS_AS_ONE, gbk("中")},
      {kMixed, -5, 1, LINE_BREAKS_AS_ONE, gbk("中")},
      {kMixed, 3, 1, LINE_BREAKS_AS_ONE, "\r\n"},
      {kMixed, 2, 2, LINE_BREAKS_AS_ONE, gbk("文") + "\r\n"},
      {kMixed, 4, 10, LINE_BREAKS_AS_ONE, "ab"},
      {kMixed, 1, 5, LINE_BREAKS_AS_ONE, kMixed},
      {kMixed, 5, 1, LINE_BREAKS_AS_ONE, "b"},
      {kMixed, 6, 1, LINE_BREAKS_AS_ONE, ""},
      {kMixed, 1, 0, LINE_BREAKS_AS_ONE, ""},
      {kMixed, 1, -1, LINE_BREAKS_AS_ONE, ""},
      {"", 1, 1, LINE_BREAKS_AS_ONE, ""},
      {"a\r\nb", 2, 1, LINE_BREAKS_EACH_BYTE, "\r"},
      {"a\r\nb", 3, 1, LINE_BREAKS_EACH_BYTE, "\n"},
      // Skipped bytes belong to the character that follows them.
      {"a\r\nb", 2, 1, LINE_BREAKS_SKIPPED, "\r\nb"},
      {"a\rb", 2, 1, LINE_BREAKS_AS_ONE, "\r"},
      {"\x81"
       "ab",
       1, 1, LINE_BREAKS_AS_ONE,
       "\x81"
       "a"},
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(char_at(c.text, c.start, c.count, c.mode), c.expected)
        << "start " << c.start << " count " << c.count << " mode " << c.mode;
  }
}

// Cutting every position from 1 to count_chars in the default mode and joining the pieces must
// rebuild the text; "\r\r\n\n" is read as CR, CR LF, LF, each piece at most two bytes.
TEST(CharAt, EveryCharacterOfATextPutTogetherGivesTheText) {
  const std::string text = gbk("已经准备就绪：工作 52 分钟。\r\n请点击") + "\r\r\n\n " + gbk("中");
  std::string joined;
  const int32_t n = count_chars(text);
  for (int32_t i = 1; i <= n; ++i) {
    const std::string c = char_at(text, i, 1);
    ASSERT_FALSE(c.empty()) << i;
    ASSERT_LE(c.size(), 2u) << i;
    joined += c;
  }
  EXPECT_EQ(joined, text);
}

TEST(FormatDuration, SplitsIntoCalendarParts) {
  // A month is 30 days and a year 360 days here; zero parts are left out, and milliseconds show
  // only below one second (999 gives milliseconds, 59'999 gives 59 seconds).
  constexpr int64_t kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;
  const struct {
    int64_t milliseconds;
    const char* expected;
  } cases[] = {
      {0, "0 毫秒"},
      {999, "999 毫秒"},
      {1000, "1 秒"},
      {59'999, "59 秒"},
      {60'000, "1 分钟"},
      {65'000, "1 分钟 5 秒"},
      {kHour + 5 * kSecond, "1 小时 5 秒"},
      {kHour + 2 * kMinute + 5 * kSecond, "1 小时 2 分钟 5 秒"},
      {kDay + kSecond, "1 天 1 秒"},
      {30 * kDay, "1 月"},
      {360 * kDay, "1 年"},
      {391 * kDay + kHour + kMinute + kSecond, "1 年 1 月 1 天 1 小时 1 分钟 1 秒"},
      {4'294'967'295, "1 月 19 天 17 小时 2 分钟 47 秒"},
  };
  for (const auto& c : cases) {
    // The result is converted with platform::utf8 so it can be compared with the UTF-8 literals.
    EXPECT_EQ(platform::utf8(format_duration(c.milliseconds)), c.expected) << c.milliseconds;
  }
}

}  // namespace
}  // namespace assistant
