/*
 * Turns numbers, truth values and date-times into display texts, and parses texts back into
 * numbers and date-times. Parsing first folds full-width GBK digits, letters and punctuation to
 * ASCII through a table that is built once from gbk_to_utf16. It then reads a decimal prefix in
 * the C locale, or splits a date text into numbers and separators. Date-times are day counts from
 * 1899-12-30 with the time of day as a fraction. Below zero the size of the fraction is the time,
 * so linear_from_ole maps values onto one line before the civil-day arithmetic splits them into
 * parts.
 */
#include "platform/value_texts.h"

#include <locale.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "platform/gbk.h"

namespace platform {
namespace {

// Full-width forms of GBK rows A1 and A3 folded to ASCII; the table is derived through iconv once.
struct FullWidthTable {
  // Each entry is the ASCII byte for the character with trail byte 0xA1 plus its index, or 0 where
  // that character has no ASCII form.
  std::array<char, 94> row_a1{};
  std::array<char, 94> row_a3{};
};

const FullWidthTable& full_width_table() {
  static const FullWidthTable table = [] {
    FullWidthTable t;
    for (int row = 0; row < 2; ++row) {
      const char lead = static_cast<char>(row == 0 ? 0xA1 : 0xA3);
      // The row in one conversion: every one of its characters is one UTF-16 unit (one
      // replacement character where one has no Unicode form), so they stay in step.
      std::string characters;
      for (int i = 0; i < 94; ++i) characters += {lead, static_cast<char>(0xA1 + i)};
      const std::u16string u = gbk_to_utf16(characters);
      // Without exactly one unit per character the row stays all zeros, and nothing in it is
      // folded.
      if (u.size() != 94) continue;
      for (size_t i = 0; i < 94; ++i) {
        char folded = 0;
        // Full-width forms U+FF01 to U+FF5E sit 0xFEE0 above ASCII 0x21 to 0x7E, so U+FF11 gives
        // 0x31, the digit 1. The ideographic space U+3000 becomes a plain space.
        if (u[i] >= 0xFF01 && u[i] <= 0xFF5E) folded = static_cast<char>(u[i] - 0xFEE0);
        if (u[i] == 0x3000) folded = ' ';
        (row == 0 ? t.row_a1 : t.row_a3)[i] = folded;
      }
    }
    return t;
  }();
  return table;
}

std::string fold_full_width(std::string_view text) {
  const FullWidthTable& table = full_width_table();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = gbk_char_length(text, i);
    if (n == 2) {
      unsigned char lead = static_cast<unsigned char>(text[i]);
      unsigned char trail = static_cast<unsigned char>(text[i + 1]);
      char folded = 0;
      if (trail >= 0xA1 && trail <= 0xFE) {
        if (lead == 0xA1) folded = table.row_a1[trail - 0xA1];
        if (lead == 0xA3) folded = table.row_a3[trail - 0xA1];
      }
      // A character that does not fold keeps both of its bytes, so the output is never longer than
      // the input.
      if (folded) {
        out.push_back(folded);
      } else {
        out.append(text.substr(i, 2));
      }
    } else {
      out.push_back(text[i]);
    }
    i += n;
  }
  return out;
}

locale_t c_locale() {
  // The C locale makes strtod_l read '.' as the decimal point whatever the process locale is; it
  // is made once and kept.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest start of text (after blanks) that forms a decimal number, or empty.
std::string decimal_prefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  size_t begin = i;
  // The sign stays in the prefix. digits counts both sides of the point, so "-.5" is accepted
  // while "-." gives empty.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::string();
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    size_t exp_digits = 0;
    while (j < text.size() && is_digit(text[j])) ++j, ++exp_digits;
    // An exponent without digits is left out: "1.5e" and "1.5e+" both give "1.5".
    if (exp_digits > 0) end = j;
  }
  return std::string(text.substr(begin, end - begin));
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Counting years from March puts the leap day at the end of the year. A 400-year era holds
  // 146097 days, and 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
  // Reverses days_from_civil: it shifts to the March-based era, finds the year within it, then the
  // month and day. Shifted months 11 and 12 are January and February of the next year.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t OLE_EPOCH_FROM_UNIX = -25569;  // 1899-12-30 counted from 1970-01-01

int32_t days_in_month(int32_t y, int32_t m) {
  static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  // m must be 1 to 12; is_valid_date_time_parts checks the month before it calls this.
  return days[m - 1];
}

// The instant as a plain count of days on a line (the day part plus the time of day).
double linear_from_ole(double value) {
  if (value >= 0) return value;
  double day = std::trunc(value);
  // Example: -1.25 is day -1 at 06:00. It becomes -0.75, whose floor -1 and remainder 0.25 give
  // the same day and time.
  return day + (day - value);
}

}  // namespace

// --- Date-times ----------------------------------------------------------------------------------

bool is_valid_date_time_parts(const DateTimeParts& p) {
  // Years outside 100 to 9999 are rejected, as are impossible days such as 29 February 1900.
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return false;
  if (p.day < 1 || p.day > days_in_month(p.year, p.month)) return false;
  return p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59 && p.second >= 0 &&
         p.second <= 59;
}

DateTime date_time_from_parts(const DateTimeParts& p) {
  if (!is_valid_date_time_parts(p)) return DateTime{OLE_DATE_MIN};
  double day = static_cast<double>(days_from_civil(p.year, p.month, p.day) - OLE_EPOCH_FROM_UNIX);
  double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  // Below zero the time is subtracted, which linear_from_ole undoes. Example: 1900-01-01 12:00
  // gives 2 + 0.5 = 2.5, and 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
  return DateTime{day >= 0 ? day + time : day - time};
}

DateTimeParts date_time_to_parts(DateTime value) {
  // Every instant outside the range shows as its nearer end; infinities are no exception, and
  // not-a-number shows as the earliest instant, as an invalid date text reads.
  double linear = std::isfinite(value.days) ? linear_from_ole(value.days)
                  : value.days > 0          ? OLE_DATE_MAX
                                            : OLE_DATE_MIN;
  linear = std::clamp(linear, OLE_DATE_MIN, OLE_DATE_MAX);
  double day = std::floor(linear);
  int64_t seconds = std::llround((linear - day) * 86400.0);
  int64_t whole_day = static_cast<int64_t>(day);
  // Rounding to whole seconds can reach 86400, as 23:59:59.6 does; that carries into the next day
  // at 00:00:00.
  if (seconds >= 86400) {
    seconds -= 86400;
    ++whole_day;
  }
  // A carry past the last day stays on the last day at midnight.
  if (whole_day > static_cast<int64_t>(OLE_DATE_MAX)) {
    whole_day = static_cast<int64_t>(OLE_DATE_MAX);
    seconds = 0;
  }
  DateTimeParts p;
  civil_from_days(whole_day + OLE_EPOCH_FROM_UNIX, p.year, p.month, p.day);
  p.hour = static_cast<int32_t>(seconds / 3600);
  p.minute = static_cast<int32_t>(seconds / 60 % 60);
  p.second = static_cast<int32_t>(seconds % 60);
  return p;
}

// --- Number and date texts ----------------------------------------------------------------------

Text value_as_text(double number) {
  char buf[64];
  // Uses 13 significant digits in general form, so 0.1 prints as 0.1 and 1e20 as 1e+20.
  auto r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 13);
  return Text(buf, r.ptr);
}

Text value_as_text(float number) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 6);
  return Text(buf, r.ptr);
}

Text value_as_text(int32_t number) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, number);
  return Text(buf, r.ptr);
}

Text value_as_text(bool truth) {
  static const Text yes = gbk("真");
  static const Text no = gbk("假");
  return truth ? yes : no;
}

Text value_as_text(DateTime value) {
  static const Text year = gbk("年"), month = gbk("月"), day = gbk("日"), hour = gbk("时"),
                    minute = gbk("分"), second = gbk("秒");
  DateTimeParts p = date_time_to_parts(value);
  Text out =
      value_as_text(p.year) + year + value_as_text(p.month) + month + value_as_text(p.day) + day;
  // Time parts are shown down to the last one that is not zero. 03:00:00 adds only the hour,
  // 03:05:00 adds the hour and minute, and midnight adds nothing.
  if (p.second != 0) {
    out += value_as_text(p.hour) + hour + value_as_text(p.minute) + minute +
           value_as_text(p.second) + second;
  } else if (p.minute != 0) {
    out += value_as_text(p.hour) + hour + value_as_text(p.minute) + minute;
  } else if (p.hour != 0) {
    out += value_as_text(p.hour) + hour;
  }
  return out;
}

Text bytes_as_text(std::string_view bytes) {
  size_t zero = bytes.find('\0');
  return Text(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

Bytes value_as_bytes(std::string_view text) { return Bytes(text); }

double text_as_double(std::string_view text) {
  std::string prefix = decimal_prefix(fold_full_width(text));
  // A text with no leading number reads as 0. Bytes after the number are ignored, so a full-width
  // "１２.５ab" reads as 12.5.
  if (prefix.empty()) return 0;
  return strtod_l(prefix.c_str(), nullptr, c_locale());
}

float text_as_float(std::string_view text) {
  std::string prefix = decimal_prefix(fold_full_width(text));
  if (prefix.empty()) return 0;
  return strtof_l(prefix.c_str(), nullptr, c_locale());
}

DateTime text_as_date_time(std::string_view text) {
  static const std::string units[] = {gbk("年"), gbk("月"), gbk("日"),
                                      gbk("时"), gbk("分"), gbk("秒")};
  const DateTime invalid{OLE_DATE_MIN};
  std::string s = fold_full_width(text);
  // Numbers and the separators after each of them.
  std::vector<int64_t> numbers;
  std::vector<std::string> separators;
  size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  while (i < s.size()) {
    if (!is_digit(s[i])) return invalid;
    int64_t n = 0;
    size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) {
      // No number may have more than nine digits, which keeps each one within int32 before
      // validation.
      if (++digits > 9) return invalid;
      n = n * 10 + (s[i] - '0');
      ++i;
    }
    numbers.push_back(n);
    size_t sep_begin = i;
    while (i < s.size() && !is_digit(s[i])) i += gbk_char_length(s, i);
    std::string sep = s.substr(sep_begin, i - sep_begin);
    // Blanks around a separator do not count.
    size_t a = 0, b = sep.size();
    while (a < b && is_blank(sep[a])) ++a;
    while (b > a && is_blank(sep[b - 1])) --b;
    bool had_blank = a > 0 || b < sep.size();
    sep = sep.substr(a, b - a);
    // A separator made only of blanks becomes one space, so "3 4" and "3   4" both give " ". A
    // unit with blanks around it still matches as the bare unit.
    if (sep.empty() && had_blank) sep = " ";
    separators.push_back(sep);
  }
  size_t count = numbers.size();
  if (count < 3 || count > 6) return invalid;
  auto is_any = [](const std::string& sep, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
      if (sep == a) return true;
    return false;
  };
  for (size_t k = 0; k < count; ++k) {
    const std::string& sep = separators[k];
    bool last = k + 1 == count;
    // Any number may be followed by its own unit; the other separators allowed depend on position.
    // Example: "2001-2-3 4:05" yields 2001, 2, 3, 4 and 5 with separators "-", "-", " ", ":" and
    // empty, and all of them are accepted.
    bool ok = sep == units[k];
    switch (k) {
      case 0:
      case 1:
        ok = ok || (!last && is_any(sep, {"-", "/", "."}));
        break;
      case 2:
        // The day may end the text with nothing after it, or be followed by a space or T before
        // the hour.
        ok = ok || (last && sep.empty()) || (!last && is_any(sep, {" ", "T"}));
        break;
      case 3:
      case 4:
        ok = ok || (!last && sep == ":") || (last && sep.empty());
        break;
      default:
        ok = ok || sep.empty();
        break;
    }
    if (!ok) return invalid;
  }
  DateTimeParts p;
  p.year = static_cast<int32_t>(numbers[0]);
  p.month = static_cast<int32_t>(numbers[1]);
  p.day = static_cast<int32_t>(numbers[2]);
  p.hour = count > 3 ? static_cast<int32_t>(numbers[3]) : 0;
  p.minute = count > 4 ? static_cast<int32_t>(numbers[4]) : 0;
  p.second = count > 5 ? static_cast<int32_t>(numbers[5]) : 0;
  // Ranges are checked only here, so "2001-2-30" is invalid although its form is accepted.
  if (!is_valid_date_time_parts(p)) return invalid;
  return date_time_from_parts(p);
}

int32_t saturate_to_int32(double number) {
  // NaN gives 0 and values beyond int32 clamp to its ends. Others truncate toward zero, so -2.7
  // gives -2.
  if (std::isnan(number)) return 0;
  if (number >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (number <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(number);
}

}  // namespace platform
