#include "platform/redo_record.h"

#include <xxhash.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace platform {
namespace {

constexpr char MAGIC[8] = {'R', 'E', 'D', 'O', '-', 'O', 'N', 'E'};

void put_u64(unsigned char* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t get_u64(const unsigned char* at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

// A fast 64-bit hash of the header and the bytes: a record is as long as the tail of the file it
// changes, so its checksum must cost little next to writing it.
uint64_t checksum(const unsigned char* header, std::string_view bytes) {
  return XXH3_64bits_withSeed(bytes.data(), bytes.size(), XXH3_64bits(header, REDO_HEADER_SIZE));
}

}  // namespace

void make_redo_pieces(const RedoRecord& record, RedoPieces& out) {
  unsigned char* h = out.header.data();
  std::memcpy(h, MAGIC, 8);
  put_u64(h + 8, record.inode);
  put_u64(h + 16, static_cast<uint64_t>(record.offset));
  put_u64(h + 24, static_cast<uint64_t>(record.new_length));
  put_u64(h + 32, record.bytes.size());
  put_u64(out.trailer.data(), checksum(h, record.bytes));
  out.pieces[0] = {h, REDO_HEADER_SIZE};
  out.pieces[1] = {const_cast<char*>(record.bytes.data()), record.bytes.size()};
  out.pieces[2] = {out.trailer.data(), REDO_TRAILER_SIZE};
}

std::vector<RedoRecord> parse_redo_records(std::string_view data) {
  std::vector<RedoRecord> records;
  size_t at = 0;
  while (data.size() - at >= REDO_HEADER_SIZE + REDO_TRAILER_SIZE) {
    const auto* h = reinterpret_cast<const unsigned char*>(data.data() + at);
    if (std::memcmp(h, MAGIC, 8) != 0) break;
    uint64_t count = get_u64(h + 32);
    if (count > data.size() - at - REDO_HEADER_SIZE - REDO_TRAILER_SIZE) break;
    RedoRecord r;
    r.inode = get_u64(h + 8);
    r.offset = static_cast<int64_t>(get_u64(h + 16));
    r.new_length = static_cast<int64_t>(get_u64(h + 24));
    r.bytes = data.substr(at + REDO_HEADER_SIZE, count);
    const auto* t = h + REDO_HEADER_SIZE + count;
    if (get_u64(t) != checksum(h, r.bytes) || r.offset < 0 || r.new_length < 0 ||
        static_cast<uint64_t>(r.offset) + count > static_cast<uint64_t>(INT64_MAX))
      break;
    records.push_back(r);
    at += REDO_HEADER_SIZE + count + REDO_TRAILER_SIZE;
  }
  return records;
}

std::string redo_record_name(const std::string& held_file_name) { return held_file_name + ".redo"; }

}  // namespace platform
