/*
 * Checks conversions between values and text: doubles written with 13 significant digits and
 * floats with 6, booleans as two fixed words, and numbers read from the longest decimal start of a
 * text. Date-times are day counts whose fraction is the time of day, and they are written and read
 * back in a fixed form. Input that cannot be read yields a fixed fallback: 0 for numbers,
 * OLE_DATE_MIN for date-times, and 0 when a not-a-number is saturated to int32.
 */
#include "platform/value_texts.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/temp_folder.h"

namespace platform {
namespace {

// Beyond 13 significant digits the exponent form takes over: 123456789012345 has 15, so it becomes
// 1.234567890123e+14, with the dropped digits rounding down.
TEST(ValueText, NumbersUseThirteenAndSixSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1, "1"},
               {0.5, "0.5"},
               {1.0 / 3, "0.3333333333333"},
               {-2.5, "-2.5"},
               {0, "0"},
               {1e20, "1e+20"},
               {52, "52"},
               {123456789012345.0, "1.234567890123e+14"},
               {1e-7, "1e-07"},
               {2.0 / 3, "0.6666666666667"}};
  for (const Case& c : cases) EXPECT_EQ(value_as_text(c.value), c.text) << c.text;
  // The float overload rounds to 6 digits, so 1234567 becomes 1.23457e+06.
  EXPECT_EQ(value_as_text(1.0f / 3), "0.333333");
  EXPECT_EQ(value_as_text(1234567.0f), "1.23457e+06");
  EXPECT_EQ(value_as_text(int32_t{-17}), "-17");
  EXPECT_EQ(value_as_text(true), gbk("真"));
  EXPECT_EQ(value_as_text(false), gbk("假"));
}

// Leading blanks are skipped and full-width digits, points and signs read like ASCII ones. A
// dangling exponent such as "1e+" is dropped and the mantissa kept, and text with no digits to
// start it gives 0.
TEST(ValueText, TextAsDoubleReadsTheLongestDecimalStart) {
  struct Case {
    const char* utf8_text;
    double value;
  } cases[] = {{"52", 52},          {"  12.5abc", 12.5},
               {"１２．５", 12.5},  {"　４２分", 42},
               {"-3e2x", -300},     {"1e", 1},
               {"1e+", 1},          {".5", 0.5},
               {"5.", 5},           {"+7", 7},
               {"abc", 0},          {"", 0},
               {"--1", 0},          {"0x10", 0},
               {"1.5E+3", 1500},    {"\t\r\n 9", 9},
               {"－２", -2},        {".", 0},
               {"1e400", HUGE_VAL}, {"0.3333333333333", 0.3333333333333}};
  for (const Case& c : cases) EXPECT_EQ(text_as_double(gbk(c.utf8_text)), c.value) << c.utf8_text;
  // Full-width and ASCII characters may be mixed in one number.
  EXPECT_EQ(text_as_float(gbk("０.25kg")), 0.25f);
  EXPECT_EQ(text_as_float("x"), 0.0f);
}

// The user's locale must not change number texts: build a locale with a decimal comma when the
// machine can, and check both directions under it.
TEST(ValueText, NumberTextsIgnoreTheUsersLocale) {
  const std::string dir = test_support::make_temp_folder("locale");
  ASSERT_FALSE(dir.empty());
  // Its destructor runs on every way out, including the skip and a failed assertion, so the C
  // locale and LOCPATH are restored before the folder goes.
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      setlocale(LC_ALL, "C");
      unsetenv("LOCPATH");
      test_support::remove_temp_folder(dir);
    }
  } cleanup{dir};
  // Whether localedef worked is judged by setlocale below, not by its exit code, which is ignored.
  std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  std::system(command.c_str());
  setenv("LOCPATH", dir.c_str(), 1);
  if (!setlocale(LC_ALL, "de_DE.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma could be built here";
  // Makes sure the locale really writes a decimal comma, so the checks below can show that it is
  // ignored.
  ASSERT_EQ(localeconv()->decimal_point, std::string(","));
  EXPECT_EQ(value_as_text(0.5), "0.5");
  EXPECT_EQ(value_as_text(0.25f), "0.25");
  EXPECT_EQ(text_as_double("2.5"), 2.5);
  EXPECT_EQ(text_as_float("2.5"), 2.5f);
}

// The fraction is the time of day: 12:00 adds 0.5. Before day 0 it is measured away from zero, so
// -1.25 means 6:00 on day -1, not -2 + 0.75.
TEST(DateTimes, PartsAndOleDatesAgree) {
  struct Case {
    DateTimeParts parts;
    double days;
  } cases[] = {{{1899, 12, 30, 0, 0, 0}, 0},           {{1900, 1, 1, 0, 0, 0}, 2},
               {{2020, 11, 19, 0, 0, 0}, 44154},       {{2020, 11, 19, 12, 0, 0}, 44154.5},
               {{1899, 12, 29, 6, 0, 0}, -1.25},       {{100, 1, 1, 0, 0, 0}, OLE_DATE_MIN},
               {{9999, 12, 31, 0, 0, 0}, OLE_DATE_MAX}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(date_time_from_parts(c.parts).days, c.days);
    EXPECT_EQ(date_time_to_parts(DateTime{c.days}), c.parts) << c.days;
  }
  // An impossible date or an hour of 24 gives OLE_DATE_MIN rather than rolling over into the next
  // day.
  EXPECT_EQ(date_time_from_parts({2021, 2, 29, 0, 0, 0}).days, OLE_DATE_MIN);
  EXPECT_EQ(date_time_from_parts({2020, 1, 1, 24, 0, 0}).days, OLE_DATE_MIN);
}

// Trailing zero time parts are left out, but once a later part is non-zero, the earlier ones are
// written even when they are 0.
TEST(DateTimes, WrittenFormShowsOnlyTheNonZeroTimeParts) {
  auto at = [](int h, int m, int s) { return date_time_from_parts({2020, 11, 19, h, m, s}); };
  EXPECT_EQ(value_as_text(at(0, 0, 0)), gbk("2020年11月19日"));
  EXPECT_EQ(value_as_text(at(8, 0, 0)), gbk("2020年11月19日8时"));
  EXPECT_EQ(value_as_text(at(8, 30, 0)), gbk("2020年11月19日8时30分"));
  EXPECT_EQ(value_as_text(at(8, 0, 5)), gbk("2020年11月19日8时0分5秒"));
  EXPECT_EQ(value_as_text(at(0, 0, 5)), gbk("2020年11月19日0时0分5秒"));
  EXPECT_EQ(value_as_text(DateTime{0}), gbk("1899年12月30日"));
  // Out of range: clamped to the first and the last instant a text can show.
  EXPECT_EQ(value_as_text(DateTime{-1e9}), gbk("100年1月1日"));
  EXPECT_EQ(value_as_text(DateTime{1e9}), gbk("9999年12月31日"));
  // Not-a-number and the infinities too, as the nearer end (not-a-number as an invalid text).
  EXPECT_EQ(value_as_text(DateTime{NAN}), gbk("100年1月1日"));
  EXPECT_EQ(value_as_text(DateTime{INFINITY}), gbk("9999年12月31日"));
  EXPECT_EQ(value_as_text(DateTime{-INFINITY}), gbk("100年1月1日"));
  EXPECT_EQ(date_time_to_parts(DateTime{-INFINITY}), (DateTimeParts{100, 1, 1, 0, 0, 0}));
  // Whole seconds: half a second rounds up, and 23:59:59.9 becomes the next midnight.
  EXPECT_EQ(value_as_text(DateTime{44154 + 0.6 / 86400}), gbk("2020年11月19日0时0分1秒"));
  EXPECT_EQ(value_as_text(DateTime{44154 + 86399.9 / 86400}), gbk("2020年11月20日"));
}

// The round trip compares parts rather than day counts, because the text keeps only whole seconds.
TEST(DateTimes, TextAsDateTimeReadsTheWrittenFormsBack) {
  for (double days : {0.0, 44154.0, 44154.5, 44154 + 5.0 / 86400, -1.25, -700.75, OLE_DATE_MIN,
                      OLE_DATE_MAX, 44154 + (8 * 3600 + 30 * 60) / 86400.0}) {
    DateTime back = text_as_date_time(value_as_text(DateTime{days}));
    EXPECT_EQ(date_time_to_parts(back), date_time_to_parts(DateTime{days})) << days;
  }
  DateTimeParts expected{2020, 11, 19, 8, 30, 5};
  for (const char* form :
       {"2020-11-19 08:30:05", "2020/11/19 8:30:05", " 2020年11月19日 8时30分5秒 ",
        "２０２０年１１月１９日８时３０分５秒", "2020-11-19T08:30:05"})
    EXPECT_EQ(date_time_to_parts(text_as_date_time(gbk(form))), expected) << form;
  // A year alone, a year below 100, trailing characters, a plain number and a year too large to
  // read all give OLE_DATE_MIN.
  for (const char* invalid :
       {"", "abc", "2020", "2020年13月1日", "2021年2月29日", "2020年1月1日25时", "99年1月1日",
        "2020年1月1日x", "1.5", "2020--11-19", "99999999999年1月1日"})
    EXPECT_EQ(text_as_date_time(gbk(invalid)).days, OLE_DATE_MIN) << invalid;
}

// Truncates toward zero and clamps to the int32 range, so 2147483647.9 becomes the maximum and
// -2147483648.5 the minimum.
TEST(SaturateToInt32, TruncatesAndSaturates) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    double number;
    int32_t expected;
  } cases[] = {
      {0.0, 0},          {2.9, 2},           {-2.9, -2},           {3120.0, 3120},
      {1e30 * 60, kMax}, {-1e30 * 60, kMin}, {2147483647.9, kMax}, {-2147483648.5, kMin},
      {HUGE_VAL, kMax},  {-HUGE_VAL, kMin},  {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(saturate_to_int32(c.number), c.expected) << c.number;
}

}  // namespace
}  // namespace platform
