/*
 * Searches, cuts, replaces and splits GBK byte texts with positions counted from 1. It also
 * formats hexadecimal digits and finds path separators. Plain searches work on raw bytes. The
 * case-insensitive variants and the path routines step through the text one character at a time
 * with gbk_char_length, so only single-byte characters are lower-cased or taken as separators.
 * fold_case keeps the byte length unchanged, so a position found in a folded copy is also the
 * position in the original text.
 */
#include "platform/text_operations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "platform/gbk.h"

namespace platform {
namespace {

// ASCII letters lower-cased where they stand as characters of their own (never trail bytes).
std::string fold_case(std::string_view text) {
  // The copy has the input's length, so offsets in it map straight back to the original.
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    // Stepping by the character length keeps i on character starts, so the second byte of a
    // double-byte character is never tested as a letter.
    size_t n = gbk_char_length(out, i);
    if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    i += n;
  }
  return out;
}

}  // namespace

// --- Searching and cutting -----------------------------------------------------------------------

int32_t text_byte_count(std::string_view text) { return static_cast<int32_t>(text.size()); }

int32_t find_in_text(std::string_view text, std::string_view pattern, int32_t start,
                     bool case_insensitive) {
  if (pattern.empty()) return -1;
  // Start 0 and 1 both mean the beginning; a larger start becomes a 0-based offset. Example: text
  // "abcabc", pattern "c", start 4 gives from 3, a match at offset 5 and the result 6.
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
  // limit is a byte count, so only matches ending at or before byte start are seen. Example:
  // "abab", pattern "ab", start 3 cuts the text to "aba", whose last match at offset 0 gives 1.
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
  return find_in_text(bytes, pattern, 1, false);
}

Text leading_text(std::string_view text, int32_t count) {
  if (count <= 0) return Text();
  return Text(text.substr(0, static_cast<size_t>(count)));
}

Text trailing_text(std::string_view text, int32_t count) {
  if (count <= 0) return Text();
  // n is clamped, so a count past the length returns the whole text instead of taking an offset
  // below zero.
  size_t n = std::min(text.size(), static_cast<size_t>(count));
  return Text(text.substr(text.size() - n));
}

Text replace_in_text(std::string_view text, std::string_view what, std::string_view replacement,
                     int32_t start, int32_t count, bool case_sensitive) {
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
  // A start past the end clamps to the length, so the text returns unchanged; bytes before start
  // are copied as they are.
  size_t pos = start <= 1 ? 0 : std::min(text.size(), static_cast<size_t>(start) - 1);
  out.append(text.substr(0, pos));
  int32_t done = 0;
  while (count <= 0 || done < count) {
    // The search runs in the folded copy while the bytes are copied from text, which works because
    // folding keeps every offset. Example: "aXa", what "a", replacement "b", start 2 copies "a",
    // matches at offset 2 and gives "aXb".
    size_t at = hay.find(needle, pos);
    if (at == std::string_view::npos) break;
    out.append(text.substr(pos, at - pos));
    out.append(replacement);
    // The search resumes after the match, so replaced text is never searched again and overlapping
    // matches are not replaced.
    pos = at + what.size();
    ++done;
  }
  out.append(text.substr(pos));
  return out;
}

std::vector<Text> split_text(std::string_view text, std::string_view separator) {
  std::vector<Text> pieces;
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  size_t pos = 0;
  while (true) {
    size_t at = text.find(separator, pos);
    if (at == std::string_view::npos) {
      // The remainder after the last separator is always a piece, so "a,b," split on "," gives
      // "a", "b" and an empty piece.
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
  // Negatives that fit in 32 bits show their 32-bit pattern (-1 gives FFFFFFFF); smaller negatives
  // show their 64-bit pattern.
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
  // The high nibble comes first: 0x3C gives "3C".
  return Text{digits[byte >> 4], digits[byte & 15]};
}

// --- Paths ---------------------------------------------------------------------------------------

bool is_path_separator_at(std::string_view path, size_t index) {
  if (index >= path.size() || (path[index] != '\\' && path[index] != '/')) return false;
  // Walk from the start so the byte is known to begin a character of its own.
  for (size_t i = 0; i < path.size();) {
    size_t n = gbk_char_length(path, i);
    // Reaching index exactly means a character starts there; it is a separator only if that
    // character is a single byte.
    if (i == index) return n == 1;
    // Passing index means it lay inside a double-byte character.
    if (i > index) return false;
    i += n;
  }
  return false;
}

int32_t find_last_path_separator(std::string_view path) {
  int32_t last = -1;
  for (size_t i = 0; i < path.size();) {
    size_t n = gbk_char_length(path, i);
    // Later matches overwrite earlier ones, so the last single-byte separator wins; it is stored
    // from 1, so "a/b" gives 2.
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) last = static_cast<int32_t>(i + 1);
    i += n;
  }
  return last;
}

bool text_has_path_separator(std::string_view text) { return find_last_path_separator(text) != -1; }

}  // namespace platform
