// The lines of the settings text as every part of the store reads them: a line ends in CR LF, and
// a header or key counts only where a line starts. Also the one way a run of the text's bytes is
// replaced in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/byte_buffer.h"

namespace settings {

inline const std::string CRLF = "\r\n";

// Whether index i (from 0) of the text is at a line start: it is 0, or CR LF stands right before
// it.
inline bool at_line_start(const std::string& text, size_t i) {
  return i == 0 || (i >= 2 && text[i - 2] == '\r' && text[i - 1] == '\n');
}

// The same for a position p (from 1) of the buffer.
inline bool at_line_start(const platform::ByteBuffer& text, int32_t p) {
  return p >= 1 && at_line_start(text.data, static_cast<size_t>(p) - 1);
}

// Puts `bytes` in place of the `count` bytes at `position` (from 1) of the buffer; empty bytes just
// delete them.
inline void replace_buffer_bytes(platform::ByteBuffer& text, int32_t position, int32_t count,
                                 std::string_view bytes) {
  if (bytes.empty()) {
    platform::delete_from_buffer(text, position, count);
  } else if (!platform::replace_in_buffer(text, position, count, bytes)) {
    platform::delete_from_buffer(text, position, count);
    platform::insert_into_buffer(text, position, bytes);
  }
}

}  // namespace settings
