// The percent-encoder of the share addresses and the conversions under it.
#include <gtest/gtest.h>

#include <string>

#include "assistant/url_encoding.h"
#include "platform/text.h"

namespace assistant {
namespace {

using platform::gbk;
using std::string_literals::operator""s;

struct EncodeCase {
  const char* name;
  Text input;  // GBK
  bool as_utf8;
  bool keep_delimiters;
  bool encode_all;
  Text expected;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class UrlEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncode, GivesTheExpectedText) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(url_encode(c.input, c.as_utf8, c.keep_delimiters, c.encode_all), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncode,
    testing::Values(
        EncodeCase{"EmptyUtf8", "", true, false, false, ""},
        EncodeCase{"EmptyGbk", "", false, false, false, ""},
        // The product's name in UTF-8: the middle dot (GBK A1 A4) is C2 B7.
        EncodeCase{"ProductNameUtf8", gbk("澄枫·劳逸钟"), true, false, false,
                   "%E6%BE%84%E6%9E%AB%C2%B7%E5%8A%B3%E9%80%B8%E9%92%9F"},
        EncodeCase{"MiddleDotUtf8", gbk("·"), true, false, false, "%C2%B7"},
        EncodeCase{"MiddleDotGbk", gbk("·"), false, false, false, "%A1%A4"},
        EncodeCase{"ChineseGbkTwoPairs", gbk("澄"), false, false, false, "%B3%CE"},
        // Letters keep their case, hex digits are upper case, a space is %20, never "+".
        EncodeCase{"UnreservedAndReserved", "AbZ09.-_ ~&=/:?+", true, false, false,
                   "AbZ09.-_%20%7E%26%3D%2F%3A%3F%2B"},
        EncodeCase{"ControlBytePadded", "\t\x7F", true, false, false, "%09%7F"},
        EncodeCase{"KeepDelimiters", "a=1&b=2 c", true, true, false, "a=1&b=2%20c"},
        EncodeCase{"EncodeAll", "Ab1.-_", true, false, true, "%41%62%31%2E%2D%5F"},
        EncodeCase{"EncodeAllKeepDelimiters", "a&=", true, true, true, "%61&="},
        // A literal "%2E" in the input is itself encoded and does not turn into ".".
        EncodeCase{"PercentInInput", "%2E", true, false, false, "%252E"},
        // Without the UTF-8 form there is no terminator to remove.
        EncodeCase{"GbkZeroByteStays", "a\0b"s, false, false, false, "a%00b"},
        EncodeCase{"Utf8StopsAtZeroByte", "a\0b"s, true, false, false, "a"}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(ByteToHex, UpperCaseWithoutLeadingZeros) {
  const std::pair<int32_t, const char*> cases[] = {{0, "0"},   {9, "9"},    {10, "A"},  {15, "F"},
                                                   {16, "10"}, {171, "AB"}, {255, "FF"}};
  for (const auto& [byte, hex] : cases) EXPECT_EQ(byte_to_hex(byte), hex) << byte;
}

TEST(TextConversions, Utf16AndUtf8WithAndWithoutTerminator) {
  EXPECT_EQ(gbk_to_utf16(gbk("澄")), "\x84\x6F\0\0"s);
  EXPECT_EQ(gbk_to_utf16(gbk("澄"), true), "\x84\x6F"s);
  EXPECT_EQ(gbk_to_utf16(""), "\0\0"s);
  EXPECT_EQ(gbk_to_utf16("", true), "");
  EXPECT_EQ(gbk_to_utf16("A"), "A\0\0\0"s);

  EXPECT_EQ(utf16_to_utf8("\x84\x6F\0\0"s), "\xE6\xBE\x84\0"s);
  EXPECT_EQ(text_to_utf8(gbk("澄")), "\xE6\xBE\x84\0"s);
  EXPECT_EQ(text_to_utf8(gbk("澄"), true), "\xE6\xBE\x84");
  EXPECT_EQ(text_to_utf8(""), "\0"s);
  EXPECT_EQ(text_to_utf8("", true), "");
}

TEST(TextConversions, StopAtTheFirstZero) {
  // A text is read up to its first zero byte.
  EXPECT_EQ(gbk_to_utf16("a\0b"s), "a\0\0\0"s);
  // Units after the first zero unit are not converted; their room stays zero bytes.
  EXPECT_EQ(utf16_to_utf8("a\0\0\0b\0\0\0"s), "a\0\0\0"s);
  // Without a zero unit the data is converted whole, not read past its end.
  EXPECT_EQ(utf16_to_utf8("a\0b\0"s), "ab");
}

struct ReplaceCase {
  const char* name;
  Text text;
  Text finds;
  Text replacements;
  bool case_sensitive;
  bool fill_empty;
  Text separator;
  int32_t count;
  Text expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceEach : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceEach, GivesTheExpectedText) {
  const ReplaceCase& c = GetParam();
  EXPECT_EQ(replace_each(c.text, c.finds, c.replacements, c.case_sensitive, c.fill_empty,
                         c.separator, c.count),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceEach,
    testing::Values(
        ReplaceCase{"Pairs", "abcabc", "a|b", "x|y", false, false, "", 0, "xycxyc"},
        ReplaceCase{"MissingReplacementDeletes", "abc", "a|b", "x", false, false, "", 0, "xc"},
        ReplaceCase{"ExtraReplacementsIgnored", "ab", "a", "x|y", false, false, "", 0, "xb"},
        ReplaceCase{"FillEmptyUsesFirst", "abc", "a|b", "x", false, true, "", 0, "xxc"},
        ReplaceCase{"CaseInsensitiveByDefault", "ABC", "a", "x", false, false, "", 0, "xBC"},
        ReplaceCase{"CaseSensitive", "ABC", "a", "x", true, false, "", 0, "ABC"},
        ReplaceCase{"InListOrder", "a", "a|b", "b|c", false, false, "", 0, "c"},
        ReplaceCase{"OwnSeparator", "a|b,c", "|;,", "1;2", false, false, ";", 0, "a1b2c"},
        ReplaceCase{"CountLimits", "aaa", "a", "b", false, false, "", 2, "bba"},
        ReplaceCase{"NoFinds", "abc", "", "x", false, false, "", 0, "abc"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace assistant
