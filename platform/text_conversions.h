// Conversions between texts (GBK bytes), Unicode, numbers and date-times, and the plain text
// operations the system needs: searching, cutting, replacing, splitting and hexadecimal digits.
// Everything here is independent of the user's locale: numbers are written and read in the C
// locale's form whatever LC_NUMERIC says. Positions count bytes from 1; -1 means not found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace platform {

// --- GBK (code page 936) and Unicode -------------------------------------------------------------
// Bytes that are not valid in the source encoding become U+FFFD (towards Unicode) or "?" (towards
// GBK); the conversion never fails as a whole.
std::u16string gbk_to_utf16(std::string_view gbk_text);
Text utf16_to_gbk(std::u16string_view utf16_text);
std::string gbk_to_utf8(std::string_view gbk_text);
Text utf8_to_gbk(std::string_view utf8_text);
std::string utf16_to_utf8(std::u16string_view utf16_text);
std::u16string utf8_to_utf16(std::string_view utf8_text);

// --- Date-times
// ----------------------------------------------------------------------------------- An OLE
// Automation date: days from 30 December 1899, 00:00, the fraction being the time of day (for days
// before 1899-12-30 the fraction still counts forwards from that day's midnight).
struct DateTime {
  double days = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct DateTimeParts {
  int32_t year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

// The earliest and latest instants a date-time text can show: 1 January 100, 00:00:00 (also what
// any invalid date text reads as) and 31 December 9999, 00:00:00.
inline constexpr double OLE_DATE_MIN = -657434.0;
inline constexpr double OLE_DATE_MAX = 2958465.0;

bool is_valid_date_time_parts(const DateTimeParts& parts);
// Parts to a date-time; parts that are no valid date-time give 1 January 100, 00:00:00.
DateTime date_time_from_parts(const DateTimeParts& parts);
// A date-time to its parts, rounded to whole seconds and clamped to the range above.
DateTimeParts date_time_to_parts(DateTime value);

// --- Value texts
// ----------------------------------------------------------------------------------
Text value_as_text(double number);   // "%.13g"
Text value_as_text(float number);    // "%.6g"
Text value_as_text(int32_t number);  // "%d"
Text value_as_text(bool truth);      // "真" or "假"
// "%d年%d月%d日", then "%d时%d分%d秒" when the second is not 0, else "%d时%d分" when the minute
// is not 0, else "%d时" when the hour is not 0.
Text value_as_text(DateTime value);
// Bytes as a text: up to the first zero byte.
Text bytes_as_text(std::string_view bytes);
// A text's bytes (texts hold no zero byte, so this is the text itself).
Bytes value_as_bytes(std::string_view text);

// Full-width characters folded to ASCII, leading blanks skipped, then the longest start that forms
// a decimal number (sign, digits, point, digits, exponent); 0 when there is none.
double text_as_double(std::string_view text);
float text_as_float(std::string_view text);
// A number truncated toward zero into the 32-bit range, saturating at its ends (NaN gives 0).
int32_t saturate_to_int32(double number);
// Reads "2020年11月19日8时30分5秒" (time parts optional, from the right), "2020-11-19 08:30:05",
// "2020/11/19 8:30" and the like; full-width digits are accepted. Any text that is no valid date
// gives 1 January 100, 00:00:00.
DateTime text_as_date_time(std::string_view text);

// --- Searching and cutting texts -----------------------------------------------------------------
int32_t text_byte_count(std::string_view text);
// First occurrence at or after start (0 or 1: the beginning); -1 when none, for an empty pattern
// and for a start past the end. Case-insensitive compares ASCII letters only, never trail bytes
// of double-byte characters.
int32_t find_in_text(std::string_view text, std::string_view pattern, int32_t start = 1,
                     bool case_insensitive = false);
// Last occurrence lying wholly within bytes 1 to start (start <= 0: the whole text).
int32_t find_last_in_text(std::string_view text, std::string_view pattern, int32_t start = 0,
                          bool case_insensitive = false);
// Position of a pattern in bytes, from 1, or -1.
int32_t find_in_bytes(std::string_view bytes, std::string_view pattern);
Text leading_text(std::string_view text, int32_t count);
Text trailing_text(std::string_view text, int32_t count);
// Every occurrence of what, from left to right, starting at start (from 1) and replacing at most
// count occurrences (count <= 0: all).
Text replace_in_text(std::string_view text, std::string_view what, std::string_view replacement,
                     int32_t start = 1, int32_t count = 0, bool case_sensitive = true);
// The pieces between separators; an empty text gives no pieces, an empty separator one piece.
std::vector<Text> split_text(std::string_view text, std::string_view separator);

// ASCII letters lower-cased where they stand as characters of their own (never GBK trail bytes).
Text lower_ascii_letters(std::string_view text);

// The byte length of the GBK character that starts at index i (from 0): 2 for a lead byte (0x81 to
// 0xFE) followed by a trail byte (0x40 to 0xFE but 0x7F), else 1.
size_t gbk_char_length(std::string_view text, size_t i);

// Upper-case hexadecimal digits: int_as_hex gives no leading zeros ("0" for 0; the 32-bit
// pattern for negative numbers), byte_to_hex always two digits.
Text int_as_hex(int64_t number);
Text byte_to_hex(uint8_t byte);

// --- Paths
// ------------------------------------------------------------------------------------------- Both
// "\" and "/" separate path components here. Double-byte characters are stepped over whole, so a
// GBK trail byte that happens to be 0x5C is never taken for a separator.
bool is_path_separator_at(std::string_view path, size_t index);
// Position (from 1) of the last separator, or -1.
int32_t find_last_path_separator(std::string_view path);
// Whether the text holds a path separator anywhere (character-aware).
bool text_has_path_separator(std::string_view text);
// The separator this platform joins paths with.
inline constexpr char PATH_SEPARATOR = '/';

}  // namespace platform
