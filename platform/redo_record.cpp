#include "platform/redo_record.h"

#include <zlib.h>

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

uint32_t checksum(const unsigned char* header, std::string_view bytes) {
  uLong crc = crc32(0L, header, static_cast<uInt>(REDO_HEADER_SIZE));
  // zlib takes at most 4 GB per call.
  const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    uInt n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = crc32(crc, p, n);
    p += n;
    left -= n;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

void make_redo_pieces(const RedoRecord& record, RedoPieces& out) {
  unsigned char* h = out.header.data();
  std::memcpy(h, MAGIC, 8);
  put_u64(h + 8, record.inode);
  put_u64(h + 16, static_cast<uint64_t>(record.offset));
  put_u64(h + 24, static_cast<uint64_t>(record.new_length));
  put_u64(h + 32, record.bytes.size());
  uint32_t crc = checksum(h, record.bytes);
  for (int i = 0; i < 4; ++i) out.trailer[i] = static_cast<unsigned char>(crc >> (8 * i));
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
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i) stored = (stored << 8) | t[i];
    if (stored != checksum(h, r.bytes) || r.offset < 0 || r.new_length < 0 ||
        static_cast<uint64_t>(r.offset) + count > static_cast<uint64_t>(INT64_MAX))
      break;
    records.push_back(r);
    at += REDO_HEADER_SIZE + count + REDO_TRAILER_SIZE;
  }
  return records;
}

std::string redo_record_name(const std::string& held_file_name) { return held_file_name + ".redo"; }

}  // namespace platform
