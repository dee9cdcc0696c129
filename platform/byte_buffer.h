// A growable byte buffer addressed by 1-based positions, and a text builder. Positions count bytes
// from 1; -1 means not found; a start of 0 or 1 means the first byte; a count below 0 means "the
// rest"; ranges are clipped to the buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text.h"

namespace platform {

struct ByteBuffer {
  Bytes data;
};

inline constexpr int32_t REST = -1;  // a count meaning "to the end"

std::unique_ptr<ByteBuffer> new_byte_buffer();
void free_byte_buffer(std::unique_ptr<ByteBuffer>& buffer);
std::unique_ptr<ByteBuffer> copy_byte_buffer(const ByteBuffer& buffer);

int32_t byte_buffer_length(const ByteBuffer& buffer);
void clear_buffer(ByteBuffer& buffer);
void append_to_buffer(ByteBuffer& buffer, std::string_view bytes);
// A fresh copy of count bytes from start (left out: all bytes).
Bytes get_buffer_bytes(const ByteBuffer& buffer, int32_t start = 1, int32_t count = REST);
// Inserts before position; length + 1 (or more) appends.
void insert_into_buffer(ByteBuffer& buffer, int32_t position, std::string_view bytes);
// A count of 0 does nothing.
void delete_from_buffer(ByteBuffer& buffer, int32_t start, int32_t count = REST);
// False and no change when count is 0 or less or bytes is empty.
bool replace_in_buffer(ByteBuffer& buffer, int32_t start, int32_t count, std::string_view bytes);
// First match at or after start; a start past the end or an empty pattern gives -1.
int32_t find_in_buffer(const ByteBuffer& buffer, std::string_view pattern, int32_t start = 1);
// Last match lying wholly within bytes 1 to start (0 or less: the whole buffer); a start past the
// end gives -1.
int32_t find_in_buffer_reverse(const ByteBuffer& buffer, std::string_view pattern,
                               int32_t start = 0);
// The buffer becomes the whole file; true only when every byte was read. A file that cannot be
// opened gives false and leaves the buffer as it was.
bool load_file_into_buffer(ByteBuffer& buffer, const Text& path);

// Text builder: appends texts one after another, with no separator.
struct TextBuilder {
  Text text;
};
std::unique_ptr<TextBuilder> new_text_builder();
void append_as_text(TextBuilder& builder, std::string_view text);
Text get_builder_text(const TextBuilder& builder);
void free_text_builder(std::unique_ptr<TextBuilder>& builder);

}  // namespace platform
