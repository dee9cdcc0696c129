// The plain text operations the system needs: searching, cutting, replacing, splitting, hexadecimal
// digits and paths. Texts are GBK bytes; positions count bytes from 1; -1 means not found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace platform {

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

// Upper-case hexadecimal digits: int_as_hex gives no leading zeros ("0" for 0; the 32-bit
// pattern for negative numbers), byte_to_hex always two digits.
Text int_as_hex(int64_t number);
Text byte_to_hex(uint8_t byte);

// --- Paths ---------------------------------------------------------------------------------------
// Both "\" and "/" separate path components here. Double-byte characters are stepped over whole, so
// a GBK trail byte that happens to be 0x5C is never taken for a separator.
bool is_path_separator_at(std::string_view path, size_t index);
// Position (from 1) of the last separator, or -1.
int32_t find_last_path_separator(std::string_view path);
// Whether the text holds a path separator anywhere (character-aware).
bool text_has_path_separator(std::string_view text);
// The separator this platform joins paths with.
inline constexpr char PATH_SEPARATOR = '/';

}  // namespace platform
