/*
 * Checks the byte buffer routines, which use one-based positions, with -1 when a search finds
 * nothing, and which clip or reject ranges that fall outside the data. Searches run forward from a
 * start position and backward up to a last byte. Reads, inserts, deletes and replaces work on
 * those positions. A failed file load leaves the buffer's contents as they were. The text builder
 * appends pieces with no separator and is freed through a call that clears the caller's pointer.
 */
#include "platform/byte_buffer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

ByteBuffer buffer_of(const char* text) { return ByteBuffer{text}; }

TEST(ByteBuffer, FindsForwardAndBackward) {
  // Bytes 1–3 and 11–13 hold "[A]"; the two CR LF pairs sit at 4–5 and 9–10, 13 bytes in all.
  ByteBuffer b = buffer_of("[A]\r\nx=1\r\n[A]");
  // A start of 0 searches from byte 1, start 2 skips the first match, and a start of 14 lies past
  // the last byte.
  EXPECT_EQ(find_in_buffer(b, "[A]"), 1);
  EXPECT_EQ(find_in_buffer(b, "[A]", 0), 1);
  EXPECT_EQ(find_in_buffer(b, "[A]", 2), 11);
  EXPECT_EQ(find_in_buffer(b, "[A]", 14), -1);  // past the end
  EXPECT_EQ(find_in_buffer(b, ""), -1);
  EXPECT_EQ(find_in_buffer(b, "zz"), -1);
  // Patterns that start with CR LF, as key and header patterns do.
  EXPECT_EQ(find_in_buffer(b, "\r\n["), 9);
  EXPECT_EQ(find_in_buffer(b, "\r\n[", 9), 9);
  EXPECT_EQ(find_in_buffer(b, "\r\n[", 10), -1);
  EXPECT_EQ(find_in_buffer(b, "\r\nx="), 4);
  // From byte 5 the only CR LF left is at 9, followed by "[" rather than "x=".
  EXPECT_EQ(find_in_buffer(b, "\r\nx=", 5), -1);
  EXPECT_EQ(find_in_buffer(b, "\r\n[A]x"), -1);
  EXPECT_EQ(find_in_buffer_reverse(b, "[A]"), 11);
  // The second argument is the last byte a match may end on: 12 excludes the match at 11–13, 14
  // lies past the data.
  EXPECT_EQ(find_in_buffer_reverse(b, "[A]", 12), 1);  // must lie wholly within bytes 1..12
  EXPECT_EQ(find_in_buffer_reverse(b, "[A]", 13), 11);
  EXPECT_EQ(find_in_buffer_reverse(b, "[A]", 14), -1);
}

TEST(ByteBuffer, EditsByOneBasedRanges) {
  ByteBuffer b = buffer_of("abcdef");
  EXPECT_EQ(get_buffer_bytes(b), "abcdef");
  // A start of 0 reads from byte 1, and the count is clipped at the end: from byte 5, a count of
  // 10 gives "ef".
  EXPECT_EQ(get_buffer_bytes(b, 0, 2), "ab");
  EXPECT_EQ(get_buffer_bytes(b, 5, 10), "ef");
  EXPECT_EQ(get_buffer_bytes(b, 7, 1), "");
  EXPECT_EQ(get_buffer_bytes(b, 2, 0), "");
  insert_into_buffer(b, 7, "g");  // length + 1 appends
  insert_into_buffer(b, 1, "_");
  EXPECT_EQ(b.data, "_abcdefg");
  delete_from_buffer(b, 2, 0);
  EXPECT_EQ(b.data, "_abcdefg");
  delete_from_buffer(b, 1, 1);
  delete_from_buffer(b, 6, 99);
  EXPECT_EQ(b.data, "abcde");
  // A replace is refused for a zero count, an empty replacement or a start past the end; bytes 2–4
  // of "abcde" replaced by "XY" give "aXYe".
  EXPECT_FALSE(replace_in_buffer(b, 2, 0, "X"));
  EXPECT_FALSE(replace_in_buffer(b, 2, 1, ""));
  EXPECT_FALSE(replace_in_buffer(b, 9, 1, "X"));
  EXPECT_TRUE(replace_in_buffer(b, 2, 3, "XY"));
  EXPECT_EQ(b.data, "aXYe");
  EXPECT_TRUE(replace_in_buffer(b, 4, 9, "Z"));  // clipped
  EXPECT_EQ(b.data, "aXYZ");
  // The zero byte is stored like any other, giving 6 bytes.
  append_to_buffer(b, std::string("\0!", 2));
  EXPECT_EQ(byte_buffer_length(b), 6);
  // The copy keeps its bytes after the original is cleared.
  auto copy = copy_byte_buffer(b);
  clear_buffer(b);
  EXPECT_EQ(byte_buffer_length(b), 0);
  EXPECT_EQ(copy->data, std::string("aXYZ\0!", 6));
}

TEST(ByteBuffer, LoadingAMissingFileLeavesTheBuffer) {
  ByteBuffer b = buffer_of("keep");
  EXPECT_FALSE(load_file_into_buffer(b, "/nonexistent/dir/file.ini"));
  EXPECT_EQ(b.data, "keep");
  EXPECT_FALSE(load_file_into_buffer(b, "/tmp"));  // a folder is no file
  EXPECT_EQ(b.data, "keep");
}

TEST(TextBuilder, AppendsWithoutSeparators) {
  auto builder = new_text_builder();
  append_as_text(*builder, "AB");
  append_as_text(*builder, "");
  append_as_text(*builder, "C");
  EXPECT_EQ(get_builder_text(*builder), "ABC");
  // Freeing clears the caller's pointer, so it cannot be used again by mistake.
  free_text_builder(builder);
  EXPECT_EQ(builder, nullptr);
}

}  // namespace
}  // namespace platform
