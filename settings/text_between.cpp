#include "settings/text_between.h"

#include <algorithm>

#include "platform/gbk.h"
#include "platform/text_operations.h"

namespace settings {

using platform::gbk_char_length;
using platform::text_byte_count;

const Text START_SENTINEL = platform::gbk("#澄枫头#");
const Text END_SENTINEL = platform::gbk("#澄枫尾#");

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `what` stands at index i of the text. Letters fold only where they are characters of
// their own: a trail byte of a double-byte character is compared as it stands.
bool matches_at(const Text& text, size_t i, const Text& what, bool ignore_case) {
  if (what.size() > text.size() - i) return false;
  if (!ignore_case) return text.compare(i, what.size(), what) == 0;
  size_t j = 0;
  while (j < what.size()) {
    size_t n = gbk_char_length(what, j);
    if (n == 2) {
      if (text[i + j] != what[j] || text[i + j + 1] != what[j + 1]) return false;
    } else if (fold(text[i + j]) != fold(what[j])) {
      return false;
    }
    j += n;
  }
  return true;
}

// The bytes from position start (from 1), count of them, clipped at the end; empty when the start
// lies outside the text or the count is not positive.
Text middle_text(const Text& text, int64_t start, int64_t count) {
  if (start < 1 || start > static_cast<int64_t>(text.size()) || count <= 0) return Text();
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

Text without_double_quotes(Text marker) {
  marker.erase(std::remove(marker.begin(), marker.end(), '"'), marker.end());
  return marker;
}

}  // namespace

int32_t find_text_from(const Text& text, const Text& what, int32_t start, bool ignore_case) {
  if (what.empty()) return -1;
  size_t from = start <= 1 ? 0 : static_cast<size_t>(start) - 1;
  if (from >= text.size()) return -1;
  for (size_t i = 0; i < text.size(); i += gbk_char_length(text, i)) {
    if (i >= from && matches_at(text, i, what, ignore_case)) return static_cast<int32_t>(i + 1);
  }
  return -1;
}

int32_t find_text_before(const Text& text, const Text& what, int32_t before, bool ignore_case) {
  if (what.empty()) return -1;
  // The match must end at or before index `limit` (exclusive), the byte before position `before`.
  size_t limit = before < 1 ? text.size() : std::min(text.size(), static_cast<size_t>(before) - 1);
  int32_t found = -1;
  for (size_t i = 0; i + what.size() <= limit; i += gbk_char_length(text, i)) {
    if (matches_at(text, i, what, ignore_case)) found = static_cast<int32_t>(i + 1);
  }
  return found;
}

Text unquote_marker(const Text& marker) {
  return platform::replace_in_text(marker, "''", "\"", 1, 0, true);
}

Text text_between(const Text& text, const Text& left, const Text& right, int32_t* start_position,
                  bool reverse, int32_t left_offset, int32_t right_offset, bool keep_quotes) {
  Text working = text;
  Text left_marker = keep_quotes ? left : unquote_marker(left);
  Text right_marker = keep_quotes ? right : unquote_marker(right);
  if (left_marker.empty()) {
    left_marker = START_SENTINEL;
    working = START_SENTINEL + working;
  }
  if (right_marker.empty()) {
    right_marker = END_SENTINEL;
    working += END_SENTINEL;
  }
  int32_t position = start_position != nullptr ? *start_position : 0;

  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      Text l = without_double_quotes(left_marker);
      Text r = without_double_quotes(right_marker);
      if (l == left_marker && r == right_marker) break;  // the same search again finds nothing
      left_marker = std::move(l);
      right_marker = std::move(r);
    }
    int32_t l = -1, r = -1, found_position = 0;
    if (!reverse) {
      l = find_text_from(working, left_marker, position, true);
      if (l == -1) continue;
      r = find_text_from(working, right_marker, l + text_byte_count(left_marker), true);
      if (r == -1) continue;
      found_position = r + text_byte_count(right_marker);
    } else {
      r = find_text_before(working, right_marker, position, true);
      if (r == -1) continue;
      l = find_text_before(working, left_marker, r, true);
      if (l == -1) continue;
      found_position = l;
    }
    if (start_position != nullptr) *start_position = found_position;
    // Offsets may be anything the caller likes: the arithmetic must not overflow.
    int64_t a = int64_t{l} + text_byte_count(left_marker) + left_offset;
    return middle_text(working, a, int64_t{r} - a - right_offset);
  }
  return Text();
}

}  // namespace settings
