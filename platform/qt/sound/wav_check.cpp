#include "platform/qt/sound/wav_check.h"

namespace platform::qt {
namespace {

constexpr size_t RIFF_HEADER_BYTES = 12;
constexpr size_t CHUNK_HEADER_BYTES = 8;
constexpr uint32_t FORMAT_CHUNK_MIN_BYTES = 16;

uint32_t u16_at(std::string_view data, size_t at) {
  return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8;
}

uint32_t u32_at(std::string_view data, size_t at) {
  return u16_at(data, at) | u16_at(data, at + 2) << 16;
}

// Bytes per second of the format chunk at `at` (its size checked already), 0 when it describes
// no sound that can be played.
uint64_t bytes_per_second(std::string_view data, size_t at) {
  const uint32_t channels = u16_at(data, at + 2);
  const uint32_t rate = u32_at(data, at + 4);
  const uint32_t block_align = u16_at(data, at + 12);
  const uint32_t bits = u16_at(data, at + 14);
  if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0 || bits > 32) return 0;
  if (block_align != channels * (bits / 8)) return 0;
  return uint64_t(rate) * block_align;
}

}  // namespace

std::optional<int64_t> playable_wav_length_ms(std::string_view data) {
  if (data.size() < RIFF_HEADER_BYTES || data.substr(0, 4) != "RIFF" ||
      data.substr(8, 4) != "WAVE") {
    return std::nullopt;
  }
  uint64_t rate = 0;  // bytes a second, once the format chunk has been read
  size_t at = RIFF_HEADER_BYTES;
  while (data.size() - at >= CHUNK_HEADER_BYTES) {
    const std::string_view id = data.substr(at, 4);
    const uint64_t size = u32_at(data, at + 4);
    const size_t body = at + CHUNK_HEADER_BYTES;
    if (size > data.size() - body) return std::nullopt;
    if (id == "fmt ") {
      if (size < FORMAT_CHUNK_MIN_BYTES) return std::nullopt;
      rate = bytes_per_second(data, body);
      if (rate == 0) return std::nullopt;
    } else if (id == "data") {
      if (rate == 0 || size == 0) return std::nullopt;
      return int64_t(size * 1000 / rate);
    }
    // Chunks are padded to an even size; a pad byte missing at the very end does no harm.
    at = body + size + (size & 1);
    if (at > data.size()) break;
  }
  return std::nullopt;
}

}  // namespace platform::qt
