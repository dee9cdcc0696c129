// Cutting the text between a left and a right marker out of a text, and the markers' quoting.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace settings {

using platform::Text;

// Stand in for an empty left marker (the text's beginning) and an empty right marker (its end).
extern const Text START_SENTINEL;  // "#澄枫头#"
extern const Text END_SENTINEL;    // "#澄枫尾#"

// The text between the first left marker at or after *start_position and the first right marker
// after it (reverse: the last right marker wholly before *start_position, below 1 meaning the whole
// text, and the last left marker before that), less left_offset bytes at the front and right_offset
// at the end. The markers' letters A to Z match in either case, and only at character starts. On a
// find, *start_position becomes the position after the right marker (reverse: the left marker's
// position); otherwise it is left alone and the result is empty. Positions count from 1 in the
// working text, which begins with START_SENTINEL when the left marker is empty. Unless keep_quotes,
// each pair of single quotes in a marker stands for a double quote; when nothing is found, a second
// try is made with every double quote removed from the markers.
Text text_between(const Text& text, const Text& left, const Text& right,
                  int32_t* start_position = nullptr, bool reverse = false, int32_t left_offset = 0,
                  int32_t right_offset = 0, bool keep_quotes = false);

// Every pair of single quotes becomes one double quote, from left to right.
Text unquote_marker(const Text& marker);

// Character-aware searches of the GBK text: a match is tried only where a character starts, so
// no match begins at the second byte of a double-byte character. find_text_from: the first match
// at or after start (1 or less: the beginning; past the end: -1). find_text_before: the last match
// lying wholly before position `before` (below 1 or left out: anywhere). ignore_case folds A to Z.
int32_t find_text_from(const Text& text, const Text& what, int32_t start = 1,
                       bool ignore_case = false);
int32_t find_text_before(const Text& text, const Text& what, int32_t before = 0,
                         bool ignore_case = false);

}  // namespace settings
