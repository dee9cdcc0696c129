// Numbers, truth values and date-times as texts and back, and the date-times themselves.
// Independent of the user's locale: numbers are written and read in the C locale's form whatever
// LC_NUMERIC says.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace platform {

// --- Date-times ----------------------------------------------------------------------------------
// An OLE Automation date: days from 30 December 1899, 00:00, the fraction being the time of day
// (for days before 1899-12-30 the fraction still counts forwards from that day's midnight).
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

// --- Value texts ---------------------------------------------------------------------------------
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

}  // namespace platform
