// The sound helper's check of WAV data: whole sounds pass with their length, the built-in ones
// among them; data that ends before what its header promises, or promises no sound, is refused.
#include "platform/qt/sound/wav_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "resources/media.h"

namespace qt_test {
namespace {

using platform::qt::playable_wav_length_ms;

// Low byte first: le32(0x12345678) gives the bytes 78 56 34 12.
std::string le16(uint32_t v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
std::string le32(uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

// A chunk: its id, its stated size (the body's own size unless given) and its body.
std::string chunk(const std::string& id, const std::string& body,
                  std::optional<uint32_t> stated = std::nullopt) {
  // A chunk is its id, a 4-byte little-endian size and its body; stated lets a case claim a size
  // the body does not have, as chunk("LIST", "ab", 100) claims 100 bytes with 2 present.
  return id + le32(stated.value_or(uint32_t(body.size()))) + body;
}

// A PCM format chunk; its block size is channels * bits / 8 unless given.
std::string fmt(uint32_t channels, uint32_t rate, uint32_t bits,
                std::optional<uint32_t> block_align = std::nullopt, const std::string& extra = {}) {
  // For 2 channels of 16 bits the block size is 4. The body is format tag 1, channels, rate, byte
  // rate (rate * block size), block size and bits, 16 bytes before extra.
  const uint32_t align = block_align.value_or(channels * bits / 8);
  return chunk("fmt ", le16(1) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) +
                           le16(bits) + extra);
}

// A RIFF WAVE of the given chunks, its RIFF size the true one unless given.
std::string wave(const std::string& chunks, std::optional<uint32_t> riff_size = std::nullopt) {
  // The RIFF size counts "WAVE" and every chunk after it, hence 4 + chunks.size().
  return "RIFF" + le32(riff_size.value_or(uint32_t(4 + chunks.size()))) + "WAVE" + chunks;
}

// Only the number of sample bytes matters to the check, not their values.
std::string samples(size_t bytes) { return std::string(bytes, '\x10'); }

struct Case {
  const char* what;
  std::string data;
  std::optional<int64_t> length_ms;
};

TEST(WavCheck, WholeSoundsPassWithTheirLengthAndOthersAreRefused) {
  // 8000 frames a second of 2 bytes each is 16000 bytes a second, so 8000 sample bytes last 500
  // ms. For stereo, 44100 * 4 = 176400, so 352800 bytes last 2000 ms.
  const std::string mono = fmt(1, 8000, 16);     // 16000 bytes a second
  const std::string stereo = fmt(2, 44100, 16);  // 176400
  // sound is a 12-byte RIFF header, a 24-byte format chunk and an 8-byte data header, so its
  // samples start at byte 44; the cut cases slice at 10, 24, 44 and 44 + 4000.
  const std::string sound = wave(mono + chunk("data", samples(8000)));
  // The first eight cases pass and the rest are refused. 801 bytes at 8000 bytes a second give 100
  // ms, so a part of a millisecond is dropped. mono.substr(8) is the format chunk's body without
  // its 8-byte header, and substr(8, 14) is 14 of its 16 bytes.
  const std::vector<Case> cases = {
      {"mono 16-bit", sound, 500},
      {"stereo 16-bit", wave(stereo + chunk("data", samples(176400 * 2))), 2000},
      {"8-bit, a longer format chunk",
       wave(fmt(1, 8000, 8, std::nullopt, le16(0)) + chunk("data", samples(4000))), 500},
      {"RIFF size zero, as streamed", wave(mono + chunk("data", samples(8000)), 0), 500},
      {"RIFF size at its largest", wave(mono + chunk("data", samples(8000)), 0xffffffff), 500},
      {"a padded odd chunk before the samples",
       wave(mono + chunk("LIST", "abc") + std::string(1, '\0') + chunk("data", samples(1600))),
       100},
      {"odd samples without their pad byte", wave(fmt(1, 8000, 8) + chunk("data", samples(801))),
       100},
      {"a chunk after the samples cut short",
       wave(mono + chunk("data", samples(1600)) + chunk("LIST", "ab", 100)), 100},

      {"empty", "", std::nullopt},
      {"cut in the RIFF header", sound.substr(0, 10), std::nullopt},
      {"cut in the format chunk", sound.substr(0, 24), std::nullopt},
      {"cut after the data chunk's header", sound.substr(0, 44), std::nullopt},
      {"cut in the samples", sound.substr(0, 44 + 4000), std::nullopt},
      {"not RIFF", "RIFX" + sound.substr(4), std::nullopt},
      {"not WAVE", sound.substr(0, 8) + "AVI " + sound.substr(12), std::nullopt},
      {"data size far beyond the end", wave(mono + chunk("data", samples(8000), 0x7ffffff0)),
       std::nullopt},
      {"format size far beyond the end",
       wave(chunk("fmt ", mono.substr(8), 0x7ffffff0) + chunk("data", samples(8000))),
       std::nullopt},
      {"a chunk before the samples running past the end",
       wave(mono + chunk("LIST", "abcd", 0xffffff00) + chunk("data", samples(8000))), std::nullopt},
      {"no data chunk", wave(mono + chunk("LIST", "abcd")), std::nullopt},
      {"samples before the format", wave(chunk("data", samples(8000)) + mono), std::nullopt},
      {"no samples", wave(mono + chunk("data", "")), std::nullopt},
      {"format chunk too short",
       wave(chunk("fmt ", mono.substr(8, 14)) + chunk("data", samples(8))), std::nullopt},
      {"no channels", wave(fmt(0, 8000, 16) + chunk("data", samples(8))), std::nullopt},
      {"no sample rate", wave(fmt(1, 0, 16) + chunk("data", samples(8))), std::nullopt},
      {"no bits", wave(fmt(1, 8000, 0) + chunk("data", samples(8))), std::nullopt},
      {"bits not whole bytes", wave(fmt(1, 8000, 12, 2) + chunk("data", samples(8))), std::nullopt},
      {"block size not a frame", wave(fmt(1, 8000, 16, 3) + chunk("data", samples(8))),
       std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing optionals checks both whether a length was found and its value, so a refusal must
    // give nullopt.
    EXPECT_EQ(playable_wav_length_ms(c.data), c.length_ms) << c.what;
  }
}

TEST(WavCheck, TheBuiltInSoundsPass) {
  // The built-in sounds go to the same check as the sounds the test builds, with the lengths fixed
  // here.
  EXPECT_EQ(playable_wav_length_ms(resources::SOUND_WELCOME), 2000);
  EXPECT_EQ(playable_wav_length_ms(resources::SOUND_PERIOD_START), 500);
  EXPECT_EQ(playable_wav_length_ms(resources::SOUND_CONFIRM), 350);
}

}  // namespace
}  // namespace qt_test
