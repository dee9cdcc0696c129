// Percent-encoding of share texts and the text conversions it rests on. Texts are GBK; the
// encoder can work on their UTF-8 form (what every share address uses) or on the GBK bytes.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace assistant {

using platform::Bytes;
using platform::Text;

// Every byte except the ASCII letters and digits becomes "%" and two upper-case hexadecimal
// digits; "%2E", "%5F" and "%2D" are then turned back into ".", "_" and "-".
//   as_utf8: encode the text's UTF-8 form (else its GBK bytes).
//   keep_delimiters: "&" and "=" stay as they are.
//   encode_all: letters and digits are encoded too, and ".", "_" and "-" stay encoded.
// Pending window events run after every encoded byte.
Text url_encode(const Text& text, bool as_utf8 = false, bool keep_delimiters = false,
                bool encode_all = false);

// The text (up to a zero byte, if it holds one) in UTF-8, ending in a zero byte unless
// drop_terminator is set.
Bytes text_to_utf8(const Text& text, bool drop_terminator = false);
// The text (up to a zero byte) in UTF-16 little-endian, ending in a zero unit (two zero bytes)
// unless drop_terminator is set.
Bytes gbk_to_utf16(const Text& text, bool drop_terminator = false);
// UTF-16 little-endian bytes ending in a zero unit to UTF-8 with its zero byte. The result is as
// long as the whole input needs; units after the first zero unit are not converted (their room is
// left as zero bytes).
Bytes utf16_to_utf8(const Bytes& utf16);

// The byte's value in upper-case hexadecimal digits without leading zeros ("0" to "FF").
Text byte_to_hex(int32_t byte);

// Replaces, in list order, each text of `find_list` by the text at the same place in
// `replacement_list` (both lists split at `separator`, "|" when empty; missing replacements are
// empty, so those texts are deleted). With fill_empty, an empty replacement is the first one
// instead. count > 0 limits each replacement to that many occurrences.
Text replace_each(const Text& text, const Text& find_list, const Text& replacement_list = Text(),
                  bool case_sensitive = false, bool fill_empty = false,
                  const Text& separator = Text(), int32_t count = 0);

}  // namespace assistant
