#include "platform/redo_record.h"

// The hash state lives on the stack.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
#if defined(__x86_64__)
// The library's hash for the widest vectors this processor has (AVX2, AVX-512), picked at run time.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr char MAGIC[8] = {'R', 'E', 'D', 'O', 'T', 'A', 'I', 'L'};

void put_u64(unsigned char* at, uint64_t v) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t get_u64(const unsigned char* at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

// A fast 64-bit hash of the header (its state taken as zero, since it changes after the record is
// written) and the bytes that follow it: a record is as long as what its change writes, so its
// checksum must cost little next to writing it.
uint64_t checksum(const unsigned char* header, std::string_view bytes, std::string_view more = {}) {
  unsigned char h[REDO_HEADER_SIZE];
  std::memcpy(h, header, REDO_HEADER_SIZE);
  h[REDO_STATE_AT] = 0;
  XXH3_state_t state;
  XXH3_INITSTATE(&state);
  XXH3_64bits_reset(&state);
  XXH3_64bits_update(&state, h, REDO_HEADER_SIZE);
  XXH3_64bits_update(&state, bytes.data(), bytes.size());
  XXH3_64bits_update(&state, more.data(), more.size());
  return XXH3_64bits_digest(&state);
}

}  // namespace

void make_redo_pieces(const RedoRecord& r, RedoPieces& out) {
  unsigned char* h = out.header.data();
  std::memset(h, 0, REDO_HEADER_SIZE);
  std::memcpy(h, MAGIC, 8);
  h[REDO_STATE_AT] = REDO_WAITING;
  put_u64(h + 16, r.file.device);
  put_u64(h + 24, r.file.inode);
  put_u64(h + 32, static_cast<uint64_t>(r.file.birth_seconds));
  put_u64(h + 40, static_cast<uint64_t>(r.file.birth_nanoseconds));
  put_u64(h + 48, static_cast<uint64_t>(r.offset));
  put_u64(h + 56, static_cast<uint64_t>(r.old_length));
  put_u64(h + 64, static_cast<uint64_t>(r.new_length));
  put_u64(h + 72, r.bytes.size());
  put_u64(h + 80, r.old_bytes.size());
  put_u64(out.trailer.data(), checksum(h, r.bytes, r.old_bytes));
  out.pieces[0] = {h, REDO_HEADER_SIZE};
  out.pieces[1] = {const_cast<char*>(r.bytes.data()), r.bytes.size()};
  out.pieces[2] = {const_cast<char*>(r.old_bytes.data()), r.old_bytes.size()};
  out.pieces[3] = {out.trailer.data(), REDO_TRAILER_SIZE};
}

RedoHeader parse_redo_header(std::string_view header, RedoRecord& out, uint64_t& count,
                             uint64_t& old_count) {
  if (header.size() != REDO_HEADER_SIZE) return RedoHeader::NOT_A_RECORD;
  const auto* h = reinterpret_cast<const unsigned char*>(header.data());
  // A record's first bytes, then the zero bytes of room made for it: its write was cut there.
  size_t n = 0;
  while (n < 8 && h[n] == static_cast<unsigned char>(MAGIC[n])) ++n;
  if (n == 8 && h[n] == REDO_WAITING) ++n;
  if (n <= REDO_STATE_AT &&
      std::all_of(h + n, h + REDO_STATE_AT + 1, [](auto c) { return c == 0; }))
    return RedoHeader::CUT;
  if (std::memcmp(h, MAGIC, 8) != 0) return RedoHeader::NOT_A_RECORD;
  if (h[REDO_STATE_AT] == REDO_DONE) return RedoHeader::DONE;
  if (h[REDO_STATE_AT] != REDO_WAITING) return RedoHeader::NOT_A_RECORD;
  out.file.device = get_u64(h + 16);
  out.file.inode = get_u64(h + 24);
  out.file.birth_seconds = static_cast<int64_t>(get_u64(h + 32));
  out.file.birth_nanoseconds = static_cast<int64_t>(get_u64(h + 40));
  out.offset = static_cast<int64_t>(get_u64(h + 48));
  out.old_length = static_cast<int64_t>(get_u64(h + 56));
  out.new_length = static_cast<int64_t>(get_u64(h + 64));
  count = get_u64(h + 72);
  old_count = get_u64(h + 80);
  return RedoHeader::WAITING;
}

bool redo_checksum_matches(std::string_view header, std::string_view bytes,
                           std::string_view trailer) {
  return header.size() == REDO_HEADER_SIZE && trailer.size() == REDO_TRAILER_SIZE &&
         get_u64(reinterpret_cast<const unsigned char*>(trailer.data())) ==
             checksum(reinterpret_cast<const unsigned char*>(header.data()), bytes);
}

std::string redo_record_name(const std::string& held_file_name) { return held_file_name + ".redo"; }

}  // namespace platform
