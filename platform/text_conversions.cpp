/*
 * Converts text between GBK (iconv's CP936), UTF-8 and UTF-16, and builds the system's text,
 * number, date-time and path operations on GBK byte strings. Each direction keeps a thread-local
 * Converter; a character that cannot be converted is stepped over by an encoding-specific skip
 * function and replaced. gbk_char_length decides where each GBK character starts, and case
 * folding, full-width folding and path scanning walk with it, so a trail byte is not taken for an
 * ASCII letter or separator. Date-times are day counts whose fraction is the time of day,
 * converted through civil-day arithmetic. Search positions given and returned count bytes from 1,
 * with -1 for not found.
 */
#include "platform/text_conversions.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace platform {
namespace {

// --- iconv
// -----------------------------------------------------------------------------------------

const char* utf16_name() {
  // The UTF-16 byte order matches char16_t in memory, so bytes_to_u16 and u16_bytes can copy units
  // without swapping.
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// One conversion descriptor per thread and direction: iconv descriptors carry state and must not
// be shared between threads.
class Converter {
 public:
  // cd_ holds (iconv_t)-1 when iconv_open fails; the destructor then closes nothing, and run
  // returns an empty string for every input.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; a character that cannot be converted (skip tells its length) becomes
  // replacement.
  std::string run(std::string_view in, size_t (*skip)(std::string_view),
                  std::string_view replacement) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
    // Resets the conversion state, so state left over from an earlier call on this descriptor
    // cannot affect this input.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char chunk[4096];
    while (src_left > 0) {
      char* dst = chunk;
      size_t dst_left = sizeof chunk;
      // Converts as much as fits in the chunk; what was written is appended before the result is
      // examined, so no output is lost on E2BIG or on a bad sequence.
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(chunk, dst - chunk);
      if (r != static_cast<size_t>(-1)) continue;
      // E2BIG only means the chunk filled up; the loop goes round again with a fresh chunk.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (an incomplete sequence at the end): step over one unit.
      size_t n = std::clamp<size_t>(skip(std::string_view(src, src_left)), 1, src_left);
      src += n;
      src_left -= n;
      out.append(replacement);
      // The state is reset after stepping over the bad unit, so conversion resumes from a clean
      // start.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = chunk;
    size_t dst_left = sizeof chunk;
    // A last call with no input flushes any pending shift sequence into the output.
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(chunk, dst - chunk);
    return out;
  }

 private:
  iconv_t cd_;
};

// Lengths of the character at the start of a text that could not be converted.
size_t gbk_char_skip(std::string_view text);
// Takes the length the lead byte announces (4, 3, 2 or 1) but stops at the first byte that is not
// a continuation byte, so a cut-off sequence is skipped without swallowing the next character.
size_t utf8_char_skip(std::string_view text) {
  unsigned char c = static_cast<unsigned char>(text[0]);
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  size_t i = 1;
  while (i < n && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}
// Skips a surrogate pair (4 bytes) when the first unit is a high surrogate and at least 4 bytes
// remain, and one unit otherwise; run clamps the 2 to what is left.
size_t utf16_char_skip(std::string_view text) {
  if (text.size() < 4) return 2;
  char16_t c;
  std::memcpy(&c, text.data(), 2);
  return c >= 0xD800 && c <= 0xDBFF ? 4 : 2;
}

// An odd trailing byte is dropped by the division.
std::u16string bytes_to_u16(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string_view u16_bytes(std::u16string_view text) {
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Built once: U+FFFD as two bytes in native order, the replacement used by the conversions to
// UTF-16.
const std::string& utf16_replacement() {
  static const std::string r = [] {
    char16_t c = 0xFFFD;
    return std::string(reinterpret_cast<const char*>(&c), 2);
  }();
  return r;
}

// --- GBK character walking
// ---------------------------------------------------------------------------

bool is_lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
// A lead byte followed by anything outside this range is read as a character of one byte; the
// range includes ASCII letters and the backslash.
bool is_trail_byte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// ASCII letters lower-cased where they stand as characters of their own (never trail bytes).
size_t gbk_char_skip(std::string_view text) { return gbk_char_length(text, 0); }

// Lower-cases only characters of one byte, so ASCII-range trail bytes inside two-byte characters
// are left alone. The output has the input's length, which lets callers use positions found in it
// on the original.
std::string fold_case(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    size_t n = gbk_char_length(out, i);
    if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    i += n;
  }
  return out;
}

// Full-width forms of GBK rows A1 and A3 folded to ASCII; the table is derived through iconv once.
struct FullWidthTable {
  // Indexed by trail byte minus 0xA1; a zero means the character has no ASCII fold.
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
      // The row's 94 characters, trail bytes 0xA1 through 0xFE, each after the row's lead byte.
      for (int i = 0; i < 94; ++i) characters += {lead, static_cast<char>(0xA1 + i)};
      const std::u16string u = gbk_to_utf16(characters);
      // Unless the conversion gave exactly one unit per character, the row stays all zero and
      // nothing in it folds.
      if (u.size() != 94) continue;
      for (size_t i = 0; i < 94; ++i) {
        char folded = 0;
        // Full-width forms U+FF01 to U+FF5E lie 0xFEE0 above ASCII 0x21 to 0x7E, so the
        // subtraction gives the ASCII byte; U+3000 becomes a plain space.
        if (u[i] >= 0xFF01 && u[i] <= 0xFF5E) folded = static_cast<char>(u[i] - 0xFEE0);
        if (u[i] == 0x3000) folded = ' ';
        (row == 0 ? t.row_a1 : t.row_a3)[i] = folded;
      }
    }
    return t;
  }();
  return table;
}

// A two-byte character of row A1 or A3 becomes its one-byte fold where the table has one, and
// every other character is copied unchanged. The result can be shorter than the input, so its
// positions do not match the original's.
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
  // Made once, so number parsing reads "." as the decimal point whatever the process locale is.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest start of text (after blanks) that forms a decimal number, or empty.
std::string decimal_prefix(std::string_view text) {
  // Accepts an optional sign, then digits with an optional fraction (at least one digit in all),
  // then an exponent only if it has digits. Examples: "  -12.5e3x" gives "-12.5e3", "1e" gives
  // "1", "+.5" gives "+.5", and "-" or "." give "".
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  size_t begin = i;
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
    // An "e" without digits is left out of the prefix instead of making the prefix fail.
    if (exp_digits > 0) end = j;
  }
  return std::string(text.substr(begin, end - begin));
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so the leap day falls at the end of a year; January and February
  // belong to the year before.
  y -= m <= 2;
  // An era is a 400-year cycle of 146097 days, found with floor division for negative years. doy
  // is the day within the March-based year and doe the day within the era; the last subtraction
  // moves the origin to the function's epoch.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverts days_from_civil: it finds the era and the day within it, then the March-based year and
// day of year, then the month (mp 0 is March) and the day, and moves January and February back
// into the following calendar year.
void civil_from_days(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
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

// m must be 1 to 12; February has 29 days in years divisible by 4 but not by 100, and in years
// divisible by 400.
int32_t days_in_month(int32_t y, int32_t m) {
  static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

// The instant as a plain count of days on a line (the day part plus the time of day).
double linear_from_ole(double value) {
  // A negative day value keeps its time of day as a positive fraction, so -1.25 means day -1 plus
  // a quarter day; this maps it to -0.75, the same instant on a continuous line. Values of zero or
  // more are already linear.
  if (value >= 0) return value;
  double day = std::trunc(value);
  return day + (day - value);
}

}  // namespace

// Requires i < text.size(). A lead byte makes a two-byte character only when a valid trail byte
// follows; at the end of the text or before any other byte it counts as one byte, so a walk always
// moves forward.
size_t gbk_char_length(std::string_view text, size_t i) {
  if (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
      is_trail_byte(static_cast<unsigned char>(text[i + 1])))
    return 2;
  return 1;
}

// --- GBK and Unicode
// -------------------------------------------------------------------------------

std::u16string gbk_to_utf16(std::string_view gbk_text) {
  // CP936 is the iconv name these converters use for GBK; a GBK character with no conversion
  // becomes U+FFFD.
  thread_local Converter conv(utf16_name(), "CP936");
  return bytes_to_u16(conv.run(gbk_text, gbk_char_skip, utf16_replacement()));
}

Text utf16_to_gbk(std::u16string_view utf16_text) {
  // A "?" stands for any character GBK cannot represent.
  thread_local Converter conv("CP936", utf16_name());
  return conv.run(u16_bytes(utf16_text), utf16_char_skip, "?");
}

std::string gbk_to_utf8(std::string_view gbk_text) {
  thread_local Converter conv("UTF-8", "CP936");
  return conv.run(gbk_text, gbk_char_skip, "\xEF\xBF\xBD");
}

Text utf8_to_gbk(std::string_view utf8_text) {
  thread_local Converter conv("CP936", "UTF-8");
  return conv.run(utf8_text, utf8_char_skip, "?");
}

std::string utf16_to_utf8(std::u16string_view utf16_text) {
  thread_local Converter conv("UTF-8", utf16_name());
  return conv.run(u16_bytes(utf16_text), utf16_char_skip, "\xEF\xBF\xBD");
}

std::u16string utf8_to_utf16(std::string_view utf8_text) {
  thread_local Converter conv(utf16_name(), "UTF-8");
  return bytes_to_u16(conv.run(utf8_text, utf8_char_skip, utf16_replacement()));
}

// --- Date-times
// ------------------------------------------------------------------------------------

bool is_valid_date_time_parts(const DateTimeParts& p) {
  // Years run from 100 to 9999 and days only to the month's real length, so day 30 of month 2 is
  // rejected instead of rolling over.
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return false;
  if (p.day < 1 || p.day > days_in_month(p.year, p.month)) return false;
  return p.hour >= 0 && p.hour <= 23 && p.minute >= 0 && p.minute <= 59 && p.second >= 0 &&
         p.second <= 59;
}

DateTime date_time_from_parts(const DateTimeParts& p) {
  // Invalid parts give the earliest instant, the same result text_as_date_time gives for an
  // invalid text.
  if (!is_valid_date_time_parts(p)) return DateTime{OLE_DATE_MIN};
  double day = static_cast<double>(days_from_civil(p.year, p.month, p.day) - OLE_EPOCH_FROM_UNIX);
  double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  // Before the origin the time of day is subtracted, which is the negative form linear_from_ole
  // undoes: day -1 at 6:00 gives -1.25.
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
  // Rounds to the nearest second; a fraction within half a second of midnight gives 86400, which
  // is carried into the next day.
  int64_t seconds = std::llround((linear - day) * 86400.0);
  int64_t whole_day = static_cast<int64_t>(day);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++whole_day;
  }
  // The carry can step past the last allowed day; the result is then pinned to that day at
  // 00:00:00.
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

// --- Value texts
// -----------------------------------------------------------------------------------

Text value_as_text(double number) {
  char buf[64];
  // General format with at most 13 significant digits; the float overload uses 6.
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
  // The date parts are always written, but the time only down to its last non-zero unit: 0 h 5 min
  // 0 s shows hour and minute, and midnight shows no time.
  DateTimeParts p = date_time_to_parts(value);
  Text out =
      value_as_text(p.year) + year + value_as_text(p.month) + month + value_as_text(p.day) + day;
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
  // Stops at the first zero byte, so bytes holding a zero-terminated text give the text without
  // its padding.
  size_t zero = bytes.find('\0');
  return Text(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

Bytes value_as_bytes(std::string_view text) { return Bytes(text); }

double text_as_double(std::string_view text) {
  // Full-width digits and signs are folded to ASCII first and parse like their half-width forms;
  // text that does not start with a number gives 0.
  std::string prefix = decimal_prefix(fold_full_width(text));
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
  // After full-width folding and leading blanks, the text must be runs of up to 9 digits, each
  // followed by a separator of non-digits; any other start gives the invalid instant.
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
      // More than 9 digits in one number makes the text invalid, which also keeps n far inside
      // int64.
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
    // A separator made only of blanks becomes a single space, which the day accepts before a time.
    if (sep.empty() && had_blank) sep = " ";
    separators.push_back(sep);
  }
  size_t count = numbers.size();
  // Three to six numbers: year, month and day, then optionally hour, minute and second.
  if (count < 3 || count > 6) return invalid;
  auto is_any = [](const std::string& sep, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
      if (sep == a) return true;
    return false;
  };
  // Each number may be followed by its own unit character. Otherwise year and month take "-", "/"
  // or "."; the day takes a space or "T" before a time, or nothing at the end; hour and minute
  // take ":", or nothing at the end; the second takes nothing. Example: "Y-M-D h:m" has the
  // separators "-", "-", " ", ":" and "" and passes.
  for (size_t k = 0; k < count; ++k) {
    const std::string& sep = separators[k];
    bool last = k + 1 == count;
    bool ok = sep == units[k];
    switch (k) {
      case 0:
      case 1:
        ok = ok || (!last && is_any(sep, {"-", "/", "."}));
        break;
      case 2:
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
  // The ranges are checked here, so month 13 or minute 60 are rejected.
  if (!is_valid_date_time_parts(p)) return invalid;
  return date_time_from_parts(p);
}

// --- Searching and cutting
// -------------------------------------------------------------------------

int32_t text_byte_count(std::string_view text) { return static_cast<int32_t>(text.size()); }

int32_t find_in_text(std::string_view text, std::string_view pattern, int32_t start,
                     bool case_insensitive) {
  // Start 1 or less searches from the first byte, while a start past the end or an empty pattern
  // gives -1; a match at byte index 1 returns 2. fold_case keeps lengths, so an index found in the
  // folded copies applies to the original.
  if (pattern.empty()) return -1;
  size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) return -1;
  size_t at;
  if (case_insensitive) {
    at = fold_case(text).find(fold_case(pattern), from);
  } else {
    at = text.find(pattern, from);
  }
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at + 1);
}

int32_t find_last_in_text(std::string_view text, std::string_view pattern, int32_t start,
                          bool case_insensitive) {
  if (pattern.empty()) return -1;
  // Only the first start bytes are searched, so a match must end by byte start; a start of 0 or
  // less, or past the end, searches the whole text. Example: "abab", "ab", start 3 searches "aba"
  // and returns 1.
  size_t limit = start <= 0 || static_cast<size_t>(start) > text.size()
                     ? text.size()
                     : static_cast<size_t>(start);
  if (pattern.size() > limit) return -1;
  size_t at;
  if (case_insensitive) {
    at = fold_case(text.substr(0, limit)).rfind(fold_case(pattern));
  } else {
    at = text.substr(0, limit).rfind(pattern);
  }
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at + 1);
}

int32_t find_in_bytes(std::string_view bytes, std::string_view pattern) {
  // The whole byte set, from its first byte, with no case folding.
  return find_in_text(bytes, pattern, 1, false);
}

Text leading_text(std::string_view text, int32_t count) {
  if (count <= 0) return Text();
  // Counts are in bytes; a count past the end gives the whole text, since substr clamps.
  return Text(text.substr(0, static_cast<size_t>(count)));
}

Text trailing_text(std::string_view text, int32_t count) {
  if (count <= 0) return Text();
  size_t n = std::min(text.size(), static_cast<size_t>(count));
  return Text(text.substr(text.size() - n));
}

Text replace_in_text(std::string_view text, std::string_view what, std::string_view replacement,
                     int32_t start, int32_t count, bool case_sensitive) {
  // An empty search text leaves the text unchanged. When case does not matter, matching runs on
  // folded copies whose positions equal the original's, and every byte copied to the output comes
  // from the original text.
  if (what.empty()) return Text(text);
  std::string folded_text, folded_what;
  std::string_view hay = text, needle = what;
  if (!case_sensitive) {
    folded_text = fold_case(text);
    folded_what = fold_case(what);
    hay = folded_text;
    needle = folded_what;
  }
  Text out;
  out.reserve(text.size());
  // start counts from 1 and is clamped to the text; the bytes before it are copied and never
  // replaced.
  size_t pos = start <= 1 ? 0 : std::min(text.size(), static_cast<size_t>(start) - 1);
  out.append(text.substr(0, pos));
  int32_t done = 0;
  // A count of 0 or less replaces every match. The search resumes after each replacement, so
  // matches do not overlap and inserted text is never searched: "aaa" with "aa" to "b" gives "ba".
  while (count <= 0 || done < count) {
    size_t at = hay.find(needle, pos);
    if (at == std::string_view::npos) break;
    out.append(text.substr(pos, at - pos));
    out.append(replacement);
    pos = at + what.size();
    ++done;
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<Text> split_text(std::string_view text, std::string_view separator) {
  std::vector<Text> pieces;
  // Empty text gives no pieces, and an empty separator gives the whole text as one piece.
  // Otherwise a separator at the end adds a final empty piece, so "a,b," gives "a", "b" and "".
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t pos = 0;
  while (true) {
    size_t at = text.find(separator, pos);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(pos));
      break;
    }
    pieces.emplace_back(text.substr(pos, at - pos));
    pos = at + separator.size();
  }
  return pieces;
}

Text lower_ascii_letters(std::string_view text) { return fold_case(text); }

Text int_as_hex(int64_t number) {
  // A negative number in 32-bit range is shown as its 32-bit two's complement, so -1 gives
  // FFFFFFFF; smaller numbers use all 64 bits. The digits are upper-cased.
  uint64_t v = number < 0 && number >= INT32_MIN ? static_cast<uint32_t>(number)
                                                 : static_cast<uint64_t>(number);
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
  Text out(buf, r.ptr);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

Text byte_to_hex(uint8_t byte) {
  static const char digits[] = "0123456789ABCDEF";
  // Two upper-case digits, high nibble first: 10 gives 0A.
  return Text{digits[byte >> 4], digits[byte & 15]};
}

// --- Paths
// -------------------------------------------------------------------------------------------

bool is_path_separator_at(std::string_view path, size_t index) {
  // Only a one-byte backslash or slash counts. The backslash byte is also a valid GBK trail byte,
  // so the walk from the start rules out one that is the second half of a two-byte character.
  if (index >= path.size() || (path[index] != '\\' && path[index] != '/')) return false;
  // Walk from the start so the byte is known to begin a character of its own.
  for (size_t i = 0; i < path.size();) {
    size_t n = gbk_char_length(path, i);
    if (i == index) return n == 1;
    if (i > index) return false;
    i += n;
  }
  return false;
}

int32_t find_last_path_separator(std::string_view path) {
  int32_t last = -1;
  for (size_t i = 0; i < path.size();) {
    size_t n = gbk_char_length(path, i);
    // The result is the 1-based position of the last one-byte separator, or -1 when there is none.
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) last = static_cast<int32_t>(i + 1);
    i += n;
  }
  return last;
}

bool text_has_path_separator(std::string_view text) { return find_last_path_separator(text) != -1; }

int32_t saturate_to_int32(double number) {
  // NaN gives 0 and values beyond the int32 range give its nearer end; the rest are truncated
  // toward zero, so -2.7 gives -2.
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
