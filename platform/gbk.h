// Conversions between GBK (code page 936) and Unicode, and the walk over GBK characters. Bytes that
// are not valid in the source encoding become U+FFFD (towards Unicode) or "?" (towards GBK); the
// conversion never fails as a whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform {

std::u16string gbk_to_utf16(std::string_view gbk_text);
Text utf16_to_gbk(std::u16string_view utf16_text);
std::string gbk_to_utf8(std::string_view gbk_text);
Text utf8_to_gbk(std::string_view utf8_text);
std::string utf16_to_utf8(std::u16string_view utf16_text);
std::u16string utf8_to_utf16(std::string_view utf8_text);

// The byte length of the GBK character that starts at index i (from 0): 2 for a lead byte (0x81 to
// 0xFE) followed by a trail byte (0x40 to 0xFE but 0x7F), else 1.
size_t gbk_char_length(std::string_view text, size_t i);

}  // namespace platform
