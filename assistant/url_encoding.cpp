#include "assistant/url_encoding.h"

#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/text_operations.h"
#include "platform/ui_hooks.h"
#include "platform/value_texts.h"

namespace assistant {
namespace {

bool is_ascii_alphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text as the platform's multi-byte conversions see it when given a length of -1: up to its
// first zero byte.
std::string_view up_to_zero(const Text& text) {
  const size_t end = text.find('\0');
  return std::string_view(text).substr(0, end);
}

}  // namespace

Text url_encode(const Text& text, bool as_utf8, bool keep_delimiters, bool encode_all) {
  const Bytes bytes = as_utf8 ? text_to_utf8(text) : platform::value_as_bytes(text);
  Text result;
  result.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!encode_all && is_ascii_alphanumeric(byte)) {
      result.push_back(ch);
      continue;
    }
    const Text hex = byte_to_hex(byte);
    result.push_back('%');
    if (hex.size() == 1) result.push_back('0');
    result.append(hex);
    platform::pump_pending_events();
  }
  // The UTF-8 form carries its terminating zero byte, encoded as "%00".
  if (as_utf8) result = platform::replace_in_text(result, "%00", "");
  if (keep_delimiters) result = replace_each(result, "%26|%3D", "&|=");
  if (!encode_all) result = replace_each(result, "%2E|%5F|%2D", ".|_|-");
  return result;
}

Bytes text_to_utf8(const Text& text, bool drop_terminator) {
  Bytes utf8 = utf16_to_utf8(gbk_to_utf16(text));
  if (drop_terminator && !utf8.empty()) utf8.pop_back();
  return utf8;
}

Bytes gbk_to_utf16(const Text& text, bool drop_terminator) {
  const std::u16string units = platform::gbk_to_utf16(up_to_zero(text));
  Bytes bytes;
  bytes.reserve(units.size() * 2 + 2);
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  if (!drop_terminator) bytes.append(2, '\0');
  return bytes;
}

Bytes utf16_to_utf8(const Bytes& utf16) {
  std::u16string units(utf16.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16[2 * i]) |
                                     (static_cast<unsigned char>(utf16[2 * i + 1]) << 8));
  }
  // The room the whole input needs, its zero units included (each gives one zero byte).
  const size_t room = platform::utf16_to_utf8(units).size();
  // What is converted: the data up to and including its first zero unit. Input without a zero
  // unit is converted whole rather than read past its end.
  const size_t zero = units.find(u'\0');
  Bytes utf8 = platform::utf16_to_utf8(
      std::u16string_view(units).substr(0, zero == std::u16string::npos ? units.size() : zero));
  if (zero != std::u16string::npos) utf8.push_back('\0');
  utf8.resize(room, '\0');
  return utf8;
}

Text byte_to_hex(int32_t byte) { return platform::int_as_hex(byte & 0xFF); }

Text replace_each(const Text& text, const Text& find_list, const Text& replacement_list,
                  bool case_sensitive, bool fill_empty, const Text& separator, int32_t count) {
  const Text sep = separator.empty() ? Text("|") : separator;
  const std::vector<Text> finds = platform::split_text(find_list, sep);
  std::vector<Text> replacements = platform::split_text(replacement_list, sep);
  replacements.resize(finds.size());
  Text working = text;
  for (size_t i = 0; i < finds.size(); ++i) {
    const Text& replacement =
        (fill_empty && replacements[i].empty()) ? replacements.front() : replacements[i];
    working = platform::replace_in_text(working, finds[i], replacement, 1, count > 0 ? count : 0,
                                        case_sensitive);
  }
  return working;
}

}  // namespace assistant
