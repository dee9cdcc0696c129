/*
 * Checks the byte-based text helpers: searching, cutting, replacing, splitting, hex output and
 * path separators. Positions count bytes from 1, with -1 for no match, and the second byte of a
 * double-byte character never matches as a character of its own.
 */
#include "platform/text_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(TextSearch, PositionsCountBytesFromOne) {
  EXPECT_EQ(find_in_text("abcabc", "bc"), 2);
  // Searching from byte 3 skips the match at 2, so the next "bc" is found at byte 5.
  EXPECT_EQ(find_in_text("abcabc", "bc", 3), 5);
  // A start of 0 acts like a start of 1.
  EXPECT_EQ(find_in_text("abcabc", "bc", 0), 2);
  EXPECT_EQ(find_in_text("abc", "x"), -1);
  EXPECT_EQ(find_in_text("abc", ""), -1);
  EXPECT_EQ(find_in_text("abc", "a", 4), -1);
  EXPECT_EQ(find_in_text("aBc", "Bc"), 2);
  // The fourth argument folds case; without it, case must match.
  EXPECT_EQ(find_in_text("aBc", "bC", 1, true), 2);
  EXPECT_EQ(find_last_in_text("a.b.c", "."), 4);
  // Searches backwards from byte 3 of "a.b.c", so the dot at byte 4 is passed over and the one at
  // 2 is found.
  EXPECT_EQ(find_last_in_text("a.b.c", ".", 3), 2);
  EXPECT_EQ(find_last_in_text("abc", "x"), -1);
  EXPECT_EQ(find_last_in_text("ABCabc", "abc", 0, true), 4);
  // A trail byte that looks like a letter is no letter of its own: folding leaves it alone.
  EXPECT_EQ(find_in_text("\x81\x41", "a", 1, true), -1);
  // Passing false here folds case, yet only the standalone "A" after the double-byte pair becomes
  // "x".
  EXPECT_EQ(replace_in_text("\x81\x41"
                            "A",
                            "a", "x", 1, 0, false),
            "\x81\x41"
            "x");
  // A zero byte inside the text is searched like any other byte.
  EXPECT_EQ(find_in_bytes(std::string("a\0b", 3), "b"), 3);
}

TEST(TextSearch, CuttingReplacingAndSplitting) {
  EXPECT_EQ(leading_text("abcdef", 2), "ab");
  EXPECT_EQ(leading_text("ab", 5), "ab");
  EXPECT_EQ(leading_text("ab", -1), "");
  EXPECT_EQ(trailing_text("abcdef", 2), "ef");
  EXPECT_EQ(trailing_text("ab", 9), "ab");
  EXPECT_EQ(replace_in_text("a\r\nb\r\n", "\r\n", gbk("┊*┊")), gbk("a┊*┊b┊*┊"));
  EXPECT_EQ(replace_in_text("aaaa", "aa", "b"), "bb");
  // The fourth argument is the start byte, so the "ab" at byte 1 stays.
  EXPECT_EQ(replace_in_text("abab", "ab", "x", 2), "abx");
  // The fifth argument caps the number of replacements, and 0 means no cap.
  EXPECT_EQ(replace_in_text("ababab", "ab", "x", 1, 2), "xxab");
  EXPECT_EQ(replace_in_text("AbaB", "ab", "x", 1, 0, false), "xx");
  EXPECT_EQ(replace_in_text("abc", "", "x"), "abc");
  EXPECT_EQ(split_text("a,b,,c", ","), (std::vector<Text>{"a", "b", "", "c"}));
  EXPECT_EQ(split_text("a,", ","), (std::vector<Text>{"a", ""}));
  EXPECT_TRUE(split_text("", ",").empty());
  EXPECT_EQ(split_text("abc", ""), (std::vector<Text>{"abc"}));
}

TEST(TextSearch, HexDigitsAreUpperCase) {
  EXPECT_EQ(int_as_hex(0), "0");
  EXPECT_EQ(int_as_hex(255), "FF");
  EXPECT_EQ(int_as_hex(0xCBF43926), "CBF43926");
  EXPECT_EQ(int_as_hex(-1), "FFFFFFFF");
  EXPECT_EQ(byte_to_hex(0x0A), "0A");
  EXPECT_EQ(byte_to_hex(0xFF), "FF");
}

TEST(Paths, SeparatorsAreBothSlashesButNeverTrailBytes) {
  EXPECT_EQ(find_last_path_separator("a\\b/c"), 4);
  EXPECT_EQ(find_last_path_separator("a/b\\c"), 4);
  EXPECT_EQ(find_last_path_separator("abc"), -1);
  // 0x81 0x5C is one double-byte character whose second byte is the backslash's code.
  EXPECT_EQ(find_last_path_separator("a/\x81\x5C"), 2);
  EXPECT_FALSE(text_has_path_separator("\x81\x5C"));
  EXPECT_TRUE(is_path_separator_at("a\\b", 1));
  // is_path_separator_at takes a 0-based offset, unlike the 1-based positions the searches return.
  EXPECT_FALSE(is_path_separator_at("\x81\x5C", 1));
}

}  // namespace
}  // namespace platform
