/*
 * Byte-buffer and text-builder helpers that take 1-based positions, where 0 and 1 both name the
 * first byte, and report found positions 1-based with -1 for none. A negative count means through
 * the end, and a start past the end yields an empty result, no change, false or -1 rather than an
 * exception. Searches pick memmem or std::string::find by the pattern's shape, and loading goes
 * through read_whole_file_into.
 */
#include "platform/byte_buffer.h"

#include <string.h>

#include <algorithm>

#include "platform/files.h"

namespace platform {
namespace {

// A start of 0 or 1 means the first byte; gives the 0-based index.
size_t start_index(int32_t start) { return start <= 1 ? 0 : static_cast<size_t>(start) - 1; }

}  // namespace

std::unique_ptr<ByteBuffer> new_byte_buffer() { return std::make_unique<ByteBuffer>(); }

void free_byte_buffer(std::unique_ptr<ByteBuffer>& buffer) { buffer.reset(); }

std::unique_ptr<ByteBuffer> copy_byte_buffer(const ByteBuffer& buffer) {
  return std::make_unique<ByteBuffer>(buffer);
}

int32_t byte_buffer_length(const ByteBuffer& buffer) {
  return static_cast<int32_t>(buffer.data.size());
}

void clear_buffer(ByteBuffer& buffer) { buffer.data.clear(); }

void append_to_buffer(ByteBuffer& buffer, std::string_view bytes) { buffer.data.append(bytes); }

Bytes get_buffer_bytes(const ByteBuffer& buffer, int32_t start, int32_t count) {
  size_t from = start_index(start);
  // A start past the end or a zero count gives an empty result; substr trims a count that runs
  // past the end, so for "abcdef" start 5 count 9 gives "ef".
  if (from >= buffer.data.size() || count == 0) return Bytes();
  size_t n = count < 0 ? Bytes::npos : static_cast<size_t>(count);
  return buffer.data.substr(from, n);
}

void insert_into_buffer(ByteBuffer& buffer, int32_t position, std::string_view bytes) {
  // A position past the end is clamped, so the bytes are appended.
  size_t at = std::min(start_index(position), buffer.data.size());
  buffer.data.insert(at, bytes);
}

void delete_from_buffer(ByteBuffer& buffer, int32_t start, int32_t count) {
  size_t from = start_index(start);
  if (count == 0 || from >= buffer.data.size()) return;
  buffer.data.erase(from, count < 0 ? Bytes::npos : static_cast<size_t>(count));
}

bool replace_in_buffer(ByteBuffer& buffer, int32_t start, int32_t count, std::string_view bytes) {
  // Unlike deletion, a negative count is refused here; std::string::replace trims the count, so on
  // "abcdef" start 5 count 10 with "X" gives "abcdX".
  if (count <= 0 || bytes.empty()) return false;
  size_t from = start_index(start);
  if (from >= buffer.data.size()) return false;
  buffer.data.replace(from, static_cast<size_t>(count), bytes);
  return true;
}

int32_t find_in_buffer(const ByteBuffer& buffer, std::string_view pattern, int32_t start) {
  if (pattern.empty()) return -1;
  size_t from = start_index(start);
  if (from >= buffer.data.size()) return -1;
  size_t at;
  // Patterns of three or more bytes that start with CR go to memmem; in both branches the 0-based
  // hit plus one is the result.
  if (pattern.size() > 2 && pattern[0] == '\r') {
    // Every line of a settings text starts with the CR LF that key patterns start with, so a
    // first-byte scan stops at every line; memmem does not.
    const void* hit = memmem(buffer.data.data() + from, buffer.data.size() - from, pattern.data(),
                             pattern.size());
    at =
        hit ? static_cast<size_t>(static_cast<const char*>(hit) - buffer.data.data()) : Bytes::npos;
  } else {
    at = buffer.data.find(pattern, from);
  }
  return at == Bytes::npos ? -1 : static_cast<int32_t>(at + 1);
}

int32_t find_in_buffer_reverse(const ByteBuffer& buffer, std::string_view pattern, int32_t start) {
  if (pattern.empty()) return -1;
  if (start > static_cast<int32_t>(buffer.data.size())) return -1;
  // A start of 0 or less searches the whole buffer; otherwise only the first start bytes, so a
  // match must end by that byte: in "abcabc", "abc" with start 5 returns 1.
  size_t limit = start <= 0 ? buffer.data.size() : static_cast<size_t>(start);
  if (pattern.size() > limit) return -1;
  size_t at = std::string_view(buffer.data).substr(0, limit).rfind(pattern);
  return at == std::string_view::npos ? -1 : static_cast<int32_t>(at + 1);
}

bool load_file_into_buffer(ByteBuffer& buffer, const Text& path) {
  Bytes contents;
  ReadOutcome outcome = read_whole_file_into(path, contents);
  // Any outcome besides CANNOT_OPEN replaces the buffer's bytes with what was read, yet only
  // COMPLETE returns true.
  if (outcome == ReadOutcome::CANNOT_OPEN) return false;
  buffer.data = std::move(contents);
  return outcome == ReadOutcome::COMPLETE;
}

std::unique_ptr<TextBuilder> new_text_builder() { return std::make_unique<TextBuilder>(); }

void append_as_text(TextBuilder& builder, std::string_view text) { builder.text.append(text); }

Text get_builder_text(const TextBuilder& builder) { return builder.text; }

void free_text_builder(std::unique_ptr<TextBuilder>& builder) { builder.reset(); }

}  // namespace platform
