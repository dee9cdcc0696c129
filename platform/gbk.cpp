/*
 * Converts text between GBK (as CP936), UTF-8 and UTF-16 through iconv. Each public function keeps
 * one thread-local Converter for its direction, and every call goes through Converter::run. When a
 * character cannot be converted, run steps over it by the length a skip function gives and writes
 * a replacement instead: U+FFFD for UTF-8 and UTF-16 output, "?" for GBK. UTF-16 is handled as raw
 * bytes in the machine's own byte order, so it can be copied straight to and from char16_t.
 */
#include "platform/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// A lead byte followed by a trail byte makes one two-byte GBK character; gbk_char_length uses both
// tests.
bool is_lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool is_trail_byte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

const char* utf16_name() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// One conversion descriptor per thread and direction: iconv descriptors carry state and must not
// be shared between threads.
class Converter {
 public:
  // If iconv_open fails, cd_ holds (iconv_t)-1 and run returns an empty string.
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
    // Clears any shift state a failed earlier call on this thread may have left behind.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char chunk[4096];
    while (src_left > 0) {
      char* dst = chunk;
      size_t dst_left = sizeof chunk;
      size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(chunk, dst - chunk);
      if (r != static_cast<size_t>(-1)) continue;
      // E2BIG only means chunk is full; its bytes are already appended, so the loop converts on.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (an incomplete sequence at the end): step over one unit.
      size_t n = std::clamp<size_t>(skip(std::string_view(src, src_left)), 1, src_left);
      src += n;
      src_left -= n;
      out.append(replacement);
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = chunk;
    size_t dst_left = sizeof chunk;
    // With no input, iconv writes any closing shift sequence the output encoding needs.
    iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(chunk, dst - chunk);
    return out;
  }

 private:
  iconv_t cd_;
};

// Lengths of the character at the start of a text that could not be converted.
size_t gbk_char_skip(std::string_view text) { return gbk_char_length(text, 0); }
size_t utf8_char_skip(std::string_view text) {
  unsigned char c = static_cast<unsigned char>(text[0]);
  // The lead byte sets the expected length, but the skip stops at the first byte that is not a
  // continuation. For example, E4 41 skips 1 byte, so 0x41 is converted normally.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  size_t i = 1;
  while (i < n && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}
size_t utf16_char_skip(std::string_view text) {
  // A high surrogate with two more bytes after it is skipped as a pair; otherwise one unit is
  // skipped.
  if (text.size() < 4) return 2;
  char16_t c;
  std::memcpy(&c, text.data(), 2);
  return c >= 0xD800 && c <= 0xDBFF ? 4 : 2;
}

std::u16string bytes_to_u16(const std::string& bytes) {
  // An odd final byte is dropped.
  std::u16string out(bytes.size() / 2, u'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

std::string_view u16_bytes(std::u16string_view text) {
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

const std::string& utf16_replacement() {
  static const std::string r = [] {
    char16_t c = 0xFFFD;
    return std::string(reinterpret_cast<const char*>(&c), 2);
  }();
  return r;
}

}  // namespace

// The caller must pass i < text.size().
size_t gbk_char_length(std::string_view text, size_t i) {
  if (is_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
      is_trail_byte(static_cast<unsigned char>(text[i + 1])))
    return 2;
  return 1;
}

std::u16string gbk_to_utf16(std::string_view gbk_text) {
  thread_local Converter conv(utf16_name(), "CP936");
  return bytes_to_u16(conv.run(gbk_text, gbk_char_skip, utf16_replacement()));
}

Text utf16_to_gbk(std::u16string_view utf16_text) {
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

}  // namespace platform
