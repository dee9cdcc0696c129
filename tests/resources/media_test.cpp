// Checks every built-in picture and sound against the form the program relies on: the exact WAV
// sample format, PNG pixel sizes and colours, and MP3 data made only of valid MPEG audio frames.
// The files are parsed and decoded here from their bytes, independently of the tools that made
// them.
#include "resources/media.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest-spi.h"
#include "gtest/gtest.h"

namespace {

// Reads two bytes at `at` as an unsigned little-endian value; each byte is cast to `uint8_t` first
// so a negative `char` cannot sign-extend into the high bits.
uint32_t le16(std::string_view b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
// Joins two little-endian halves, low half first, as RIFF stores its sizes and format fields.
uint32_t le32(std::string_view b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
// Big-endian read, most significant byte first, as PNG chunk fields and MPEG frame headers are
// laid out.
uint32_t be32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint8_t(b[at + 1]) << 16 | uint8_t(b[at + 2]) << 8 |
         uint8_t(b[at + 3]);
}

// ---------------------------------------------------------------------------------------------
// WAV

struct Wav {
  // Values copied straight from the fmt chunk; they stay 0 until a fmt chunk is parsed.
  uint32_t format_tag = 0, channels = 0, rate = 0, byte_rate = 0, block_align = 0, bits = 0;
  // A view into the bytes given to `parse_wav`, so it is only valid while those bytes live.
  std::string_view data;
};

// Walks the RIFF chunks; fails the test on any size that does not add up.
std::optional<Wav> parse_wav(std::string_view b) {
  // The 12-byte RIFF header is the tag "RIFF", a 32-bit size and the form type "WAVE"; anything
  // shorter is rejected before `le32` can read past the end.
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
    ADD_FAILURE() << "no RIFF/WAVE header";
    return std::nullopt;
  }
  // The RIFF size counts everything after its own 8 bytes, so a file of 1000 bytes must declare
  // 992; one byte more or less fails here.
  if (le32(b, 4) != b.size() - 8) {
    ADD_FAILURE() << "RIFF size " << le32(b, 4) << " does not match the file (" << b.size() << ")";
    return std::nullopt;
  }
  Wav wav;
  bool have_fmt = false, have_data = false;
  // Chunks start right after the 12-byte header and must tile the file exactly; the loop ends only
  // when `at` lands on or beyond the end.
  for (size_t at = 12; at < b.size();) {
    // Needs the 4-byte id and 4-byte size before reading either.
    if (b.size() - at < 8) {
      ADD_FAILURE() << "truncated chunk header at " << at;
      return std::nullopt;
    }
    const std::string_view id = b.substr(at, 4);
    const size_t size = le32(b, at + 4);
    // Compared by subtraction so that a huge declared size cannot overflow `at + 8 + size`; the
    // check above guarantees `b.size() - at >= 8`.
    if (size > b.size() - at - 8) {
      ADD_FAILURE() << "chunk " << id << " runs past the end";
      return std::nullopt;
    }
    // The fmt id ends in a space; 16 bytes are the minimum holding every PCM field read below.
    if (id == "fmt ") {
      if (size < 16) {
        ADD_FAILURE() << "short fmt chunk";
        return std::nullopt;
      }
      // Offsets are relative to the chunk start: 8 skips id and size, then tag, channels, rate,
      // byte rate, block align and bits follow in that order.
      wav.format_tag = le16(b, at + 8);
      wav.channels = le16(b, at + 10);
      wav.rate = le32(b, at + 12);
      wav.byte_rate = le32(b, at + 16);
      wav.block_align = le16(b, at + 20);
      wav.bits = le16(b, at + 22);
      have_fmt = true;
    } else if (id == "data") {
      // If a second data chunk appears it replaces the first.
      wav.data = b.substr(at + 8, size);
      have_data = true;
    }
    // RIFF pads odd-sized chunks to an even length, so a 5-byte chunk advances 8 + 5 + 1 = 14
    // bytes.
    at += 8 + size + (size & 1);
  }
  // Both chunks must be present; other chunk ids are skipped without being checked.
  if (!have_fmt || !have_data) {
    ADD_FAILURE() << "fmt or data chunk missing";
    return std::nullopt;
  }
  return wav;
}

// Sample n (all channels interleaved) scaled to [-1, 1).
double sample(const Wav& w, size_t n) {
  // 8-bit WAV samples are unsigned with silence at 128, so 0 maps to -1 and 255 to 0.9921875.
  if (w.bits == 8) return (uint8_t(w.data[n]) - 128) / 128.0;
  // Any width other than 8 is read as signed 16-bit little-endian at byte offset `n * 2`; callers
  // check the width first.
  return int16_t(le16(w.data, n * 2)) / 32768.0;
}

// One built-in sound and the exact format the test demands of it.
struct SoundCase {
  const char* name;
  std::string_view bytes;
  uint32_t channels, rate, bits;
  // Inclusive bounds on the playing time computed from data size and byte rate.
  double min_seconds, max_seconds;
};
// Lets gtest print a parameter as its name only instead of a byte dump of the sound.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class Sound : public testing::TestWithParam<SoundCase> {};

TEST_P(Sound, HasExactSampleFormatAndLength) {
  const SoundCase& c = GetParam();
  const auto wav = parse_wav(c.bytes);
  ASSERT_TRUE(wav);
  // Format tag 1 means uncompressed integer PCM, the only form `sample` can read.
  EXPECT_EQ(wav->format_tag, 1u) << "plain PCM";
  EXPECT_EQ(wav->channels, c.channels);
  EXPECT_EQ(wav->rate, c.rate);
  EXPECT_EQ(wav->bits, c.bits);
  // Bytes per interleaved frame: stereo 16-bit gives 2 * 16 / 8 = 4.
  EXPECT_EQ(wav->block_align, c.channels * c.bits / 8);
  // For SOUND_WELCOME this is 44100 * 4 = 176400 bytes per second.
  EXPECT_EQ(wav->byte_rate, c.rate * c.channels * c.bits / 8);
  // Asserted before the modulo below so a zero block align stops the test instead of dividing by
  // zero.
  ASSERT_GT(wav->block_align, 0u);
  // The data must hold whole frames only, no stray partial sample.
  EXPECT_EQ(wav->data.size() % wav->block_align, 0u);
  // Example: 352800 data bytes at 176400 bytes per second give 2.0 seconds, inside 1.6 to 2.4.
  const double seconds = double(wav->data.size()) / wav->byte_rate;
  EXPECT_GE(seconds, c.min_seconds);
  EXPECT_LE(seconds, c.max_seconds);
}

// A sound heard every day must not clip, sit off centre or click at its ends.
TEST_P(Sound, IsCleanNoClippingNoOffsetNoClicks) {
  const SoundCase& c = GetParam();
  const auto wav = parse_wav(c.bytes);
  ASSERT_TRUE(wav);
  // `sample` understands only these two widths; asserted first so the loop reads only the widths
  // it decodes.
  ASSERT_TRUE(wav->bits == 8 || wav->bits == 16);
  // Counts single channel values, not frames: both channels of a stereo frame are counted.
  const size_t samples = wav->data.size() / (wav->bits / 8);
  ASSERT_GT(samples, 0u);
  double peak = 0, sum = 0;
  for (size_t n = 0; n < samples; ++n) {
    const double s = sample(*wav, n);
    peak = std::max(peak, std::abs(s));
    sum += s;
  }
  // Peak is the largest absolute value over every channel and position.
  EXPECT_LT(peak, 0.95) << "too close to full scale";
  EXPECT_GT(peak, 0.25) << "far too quiet";
  // The mean of all values must stay within 1% of full scale of zero.
  EXPECT_LT(std::abs(sum / samples), 0.01) << "DC offset";
  // The first and last quarter millisecond are near silence (faded in and out).
  const size_t edge = (wav->rate + 3999) / 4000 * wav->channels;
  // `std::min` keeps both indices inside the data when the sound is shorter than the edge.
  for (size_t n = 0; n < std::min(edge, samples); ++n) {
    EXPECT_LT(std::abs(sample(*wav, n)), 0.05) << "start, sample " << n;
    EXPECT_LT(std::abs(sample(*wav, samples - 1 - n)), 0.05) << "end, sample " << samples - 1 - n;
  }
}

// The name generator turns each case name into the test name, so failures point at the resource.
INSTANTIATE_TEST_SUITE_P(
    Media, Sound,
    testing::Values(SoundCase{"SOUND_WELCOME", resources::SOUND_WELCOME, 2, 44100, 16, 1.6, 2.4},
                    SoundCase{"SOUND_PERIOD_START", resources::SOUND_PERIOD_START, 1, 8000, 16, 0.4,
                              0.6},
                    SoundCase{"SOUND_CONFIRM", resources::SOUND_CONFIRM, 1, 22050, 8, 0.28, 0.42}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// PNG

struct Rgba {
  // Straight 8-bit channels; `a` of 255 is fully opaque and 0 fully transparent.
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "rgba(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}
// Splits 0xRRGGBB into channels with full alpha, for example 0xE7F3F0 gives rgba(231,243,240,255).
Rgba rgb(uint32_t hex) { return {uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), 255}; }

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<Rgba> pixels;
  // Row-major lookup; the `size_t` cast keeps `y * width` from wrapping in 32 bits.
  Rgba at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// PNG's Paeth predictor: returns whichever of left, up and upper-left is closest to left + up -
// upper-left, ties going to left and then up; for a=10, b=20, c=15 the estimate 15 equals c
// exactly, so c wins.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A small decoder for non-interlaced PNG of every colour type and bit depth; every chunk's CRC is
// checked. Fails the test and gives nothing on anything it cannot read.
std::optional<Image> decode_png(std::string_view b) {
  // The signature is the fixed 8 bytes every PNG begins with.
  if (b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    ADD_FAILURE() << "no PNG signature";
    return std::nullopt;
  }
  Image img;
  uint32_t depth = 0, type = 0;
  std::string idat, palette, transparency;
  bool first = true, ended = false;
  // Stops at IEND; bytes after IEND are never read.
  for (size_t at = 8; at < b.size() && !ended;) {
    // A chunk is a 4-byte length, 4-byte type, the data and a 4-byte CRC, so 12 bytes plus the
    // declared length must remain; written as a subtraction to avoid overflow.
    if (b.size() - at < 12 || be32(b, at) > b.size() - at - 12) {
      ADD_FAILURE() << "truncated chunk at " << at;
      return std::nullopt;
    }
    const uint32_t size = be32(b, at);
    const std::string_view type_and_data = b.substr(at + 4, 4 + size);
    const std::string_view id = type_and_data.substr(0, 4), data = type_and_data.substr(4);
    // The CRC covers the type and data but not the length field, as zlib's `crc32` seeded with 0
    // computes it.
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(type_and_data.data()), uInt(type_and_data.size()));
    if (crc != be32(b, at + 8 + size)) {
      ADD_FAILURE() << "bad CRC in chunk " << id;
      return std::nullopt;
    }
    // Fails both when the first chunk is not IHDR and when an IHDR appears again later.
    if (first != (id == "IHDR")) {
      ADD_FAILURE() << "IHDR must come first, once";
      return std::nullopt;
    }
    first = false;
    if (id == "IHDR") {
      // IHDR data holds width and height as big-endian 32-bit values, then bit depth at byte 8 and
      // colour type at byte 9.
      img.width = be32(data, 0);
      img.height = be32(data, 4);
      depth = uint8_t(data[8]);
      type = uint8_t(data[9]);
      // Only compression 0, filter method 0 and no interlacing are decoded, so rows arrive in
      // plain top-to-bottom order.
      if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
        ADD_FAILURE() << "unexpected compression, filter or interlace method";
        return std::nullopt;
      }
    } else if (id == "PLTE") {
      palette = data;
    } else if (id == "tRNS") {
      transparency = data;
    } else if (id == "IDAT") {
      // The zlib stream may be split over several IDAT chunks, so their data is joined before
      // inflating.
      idat += data;
    } else if (id == "IEND") {
      ended = true;
    }
    at += 12 + size;
  }
  if (!ended) {
    ADD_FAILURE() << "no IEND";
    return std::nullopt;
  }
  // Colour type 0 is grey, 2 RGB, 3 palette index, 4 grey plus alpha; every other value is treated
  // as RGBA, type 6.
  const uint32_t channels = type == 0 ? 1 : type == 2 ? 3 : type == 3 ? 1 : type == 4 ? 2 : 4;
  const size_t bits_per_pixel = size_t(channels) * depth;
  // Rows are rounded up to whole bytes: 39 pixels of a 4-bit palette take (156 + 7) / 8 = 20
  // bytes.
  const size_t row_bytes = (img.width * bits_per_pixel + 7) / 8;
  // Filters compare a byte with the same byte of the previous pixel; below 8 bits per pixel that
  // is the previous byte, hence at least 1. RGBA at 8 bits gives 4.
  const size_t step = std::max<size_t>(1, bits_per_pixel / 8);
  // Each inflated row is its filter-type byte followed by `row_bytes` of filtered data.
  std::string raw(img.height * (row_bytes + 1), '\0');
  uLongf raw_size = raw.size();
  // The inflated size must match exactly; zlib reports an error when the data is longer than the
  // buffer, and the size check catches data that is shorter.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      raw_size != raw.size()) {
    ADD_FAILURE() << "image data does not inflate to " << raw.size() << " bytes";
    return std::nullopt;
  }
  // Undo the per-row filters in place.
  std::vector<uint8_t> rows(img.height * row_bytes);
  for (size_t y = 0; y < img.height; ++y) {
    // The first byte of each raw row selects the filter used for that row.
    const uint8_t filter = raw[y * (row_bytes + 1)];
    const uint8_t* in = reinterpret_cast<const uint8_t*>(raw.data()) + y * (row_bytes + 1) + 1;
    uint8_t* out = rows.data() + y * row_bytes;
    // The row above is the already unfiltered output; for the top row it is absent and read as
    // zeros.
    const uint8_t* up = y ? out - row_bytes : nullptr;
    for (size_t i = 0; i < row_bytes; ++i) {
      // a is the byte one pixel to the left, u the byte above, c the byte above-left; each is 0
      // where that neighbour lies outside the image.
      const int a = i >= step ? out[i - step] : 0, u = up ? up[i] : 0,
                c = up && i >= step ? up[i - step] : 0;
      // Filters 0 to 4 are None, Sub, Up, Average (rounded down) and Paeth.
      const int predictor = filter == 0   ? 0
                            : filter == 1 ? a
                            : filter == 2 ? u
                            : filter == 3 ? (a + u) / 2
                                          : paeth(a, u, c);
      if (filter > 4) {
        ADD_FAILURE() << "bad filter " << int(filter);
        return std::nullopt;
      }
      // Reconstruction adds modulo 256, which the `uint8_t` cast performs.
      out[i] = uint8_t(in[i] + predictor);
    }
  }
  // Sample c of pixel x in row y, scaled to 8 bits.
  auto value = [&](size_t y, size_t x, size_t c) -> uint32_t {
    // Sample positions are counted in bits so that packed depths of 1, 2 and 4 work the same way.
    const uint8_t* row = rows.data() + y * row_bytes;
    const size_t bit = (x * channels + c) * depth;
    // A 16-bit sample is big-endian, so its first byte is the high byte and serves as the 8-bit
    // value.
    if (depth == 16) return row[bit / 8];
    if (depth == 8) return row[bit / 8];
    // Packed samples sit most significant bit first: depth 2, pixel 1, one channel gives bit 2, a
    // right shift of 4 and mask 3.
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
  };
  // Stretches packed values to 0..255, so at depth 4 the value 15 becomes 255 and 7 becomes 119.
  auto scale = [&](uint32_t v) { return uint8_t(depth >= 8 ? v : v * 255 / ((1u << depth) - 1)); };
  img.pixels.resize(size_t(img.width) * img.height);
  for (size_t y = 0; y < img.height; ++y) {
    for (size_t x = 0; x < img.width; ++x) {
      Rgba& p = img.pixels[y * img.width + x];
      if (type == 3) {
        const uint32_t i = value(y, x, 0);
        // Each palette entry is three bytes; index i needs bytes 3i to 3i+2.
        if (3 * i + 2 >= palette.size()) {
          ADD_FAILURE() << "palette index out of range";
          return std::nullopt;
        }
        // tRNS gives alpha for the first palette entries only; entries past its end are opaque.
        // Other colour types ignore tRNS.
        p = {uint8_t(palette[3 * i]), uint8_t(palette[3 * i + 1]), uint8_t(palette[3 * i + 2]),
             uint8_t(i < transparency.size() ? uint8_t(transparency[i]) : 255)};
      } else if (type == 0 || type == 4) {
        const uint8_t g = scale(value(y, x, 0));
        p = {g, g, g, type == 4 ? scale(value(y, x, 1)) : uint8_t(255)};
      } else {
        p = {scale(value(y, x, 0)), scale(value(y, x, 1)), scale(value(y, x, 2)),
             type == 6 ? scale(value(y, x, 3)) : uint8_t(255)};
      }
    }
  }
  return img;
}

// True for an empty image as well, since no pixel breaks the rule.
bool all_opaque(const Image& img) {
  return std::all_of(img.pixels.begin(), img.pixels.end(), [](Rgba p) { return p.a == 255; });
}

struct PictureCase {
  const char* name;
  std::string_view bytes;
  uint32_t width, height;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class Icon : public testing::TestWithParam<PictureCase> {};

// Icons are drawn over the widgets' own backgrounds: transparent around the glyph, solid inside.
TEST_P(Icon, HasExactSizeAndTransparentSurround) {
  const PictureCase& c = GetParam();
  const auto img = decode_png(c.bytes);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, c.width);
  EXPECT_EQ(img->height, c.height);
  ASSERT_EQ(img->pixels.size(), size_t(c.width) * c.height);
  // Opposite corners must be fully transparent so the widget background shows around the glyph.
  EXPECT_EQ(img->at(0, 0).a, 0) << "top left corner";
  EXPECT_EQ(img->at(c.width - 1, c.height - 1).a, 0) << "bottom right corner";
  const size_t solid =
      std::count_if(img->pixels.begin(), img->pixels.end(), [](Rgba p) { return p.a == 255; });
  // More than an eighth must be fully opaque: 39 by 39 has 1521 pixels, so at least 191 must be
  // solid.
  EXPECT_GT(solid, img->pixels.size() / 8) << "hardly anything drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Media, Icon,
    testing::Values(
        PictureCase{"PICTURE_READY_TO_WORK", resources::PICTURE_READY_TO_WORK, 39, 39},
        PictureCase{"PICTURE_WORKING", resources::PICTURE_WORKING, 39, 39},
        PictureCase{"PICTURE_READY_TO_REST", resources::PICTURE_READY_TO_REST, 39, 39},
        PictureCase{"PICTURE_RESTING", resources::PICTURE_RESTING, 40, 40},
        PictureCase{"PICTURE_MESSAGE_BOX", resources::PICTURE_MESSAGE_BOX, 41, 40},
        PictureCase{"WINDOW_ICON", resources::WINDOW_ICON, 64, 64},
        PictureCase{"PICTURE_SHARE_HOME", resources::PICTURE_SHARE_HOME, 20, 20},
        PictureCase{"PICTURE_SHARE_QQ", resources::PICTURE_SHARE_QQ, 20, 20},
        PictureCase{"PICTURE_SHARE_WEIBO", resources::PICTURE_SHARE_WEIBO, 20, 20},
        PictureCase{"PICTURE_SHARE_QZONE", resources::PICTURE_SHARE_QZONE, 20, 20},
        PictureCase{"PICTURE_SHARE_DOUBAN", resources::PICTURE_SHARE_DOUBAN, 20, 20},
        PictureCase{"PICTURE_PANEL_TOGGLE_OPEN", resources::PICTURE_PANEL_TOGGLE_OPEN, 39, 24},
        PictureCase{"PICTURE_PANEL_TOGGLE_CLOSED", resources::PICTURE_PANEL_TOGGLE_CLOSED, 39, 24}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares contents, not addresses, for each of the 45 pairs of these ten resources, so two names
// sharing identical bytes fail.
TEST(Media, DistinctPicturesForEveryStateAndToggle) {
  const std::vector<std::string_view> all = {
      resources::PICTURE_READY_TO_WORK,     resources::PICTURE_WORKING,
      resources::PICTURE_READY_TO_REST,     resources::PICTURE_RESTING,
      resources::PICTURE_PANEL_TOGGLE_OPEN, resources::PICTURE_PANEL_TOGGLE_CLOSED,
      resources::SKIN_LIGHT_BLUE,           resources::SKIN_BRIGHT_PURPLE,
      resources::RINGTONE_WORK_END_DEFAULT, resources::RINGTONE_REST_END_DEFAULT};
  // Indices go into the message so a duplicate pair can be traced back to its resources.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << i << " and " << j;
}

struct SwatchCase {
  const char* name;
  std::string_view bytes;
  uint32_t colour;
};
void PrintTo(const SwatchCase& c, std::ostream* os) { *os << c.name; }

class Swatch : public testing::TestWithParam<SwatchCase> {};

TEST_P(Swatch, IsOneOpaquePixelOfExactColour) {
  const auto img = decode_png(GetParam().bytes);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 1u);
  ASSERT_EQ(img->height, 1u);
  // The defaulted `==` also compares alpha, so the single pixel must be opaque as well as the
  // exact colour.
  EXPECT_EQ(img->at(0, 0), rgb(GetParam().colour));
}

INSTANTIATE_TEST_SUITE_P(
    Media, Swatch,
    testing::Values(SwatchCase{"SWATCH_LIGHT_BLUE", resources::SWATCH_LIGHT_BLUE, 0xE7F3F0},
                    SwatchCase{"SWATCH_BRIGHT_PURPLE", resources::SWATCH_BRIGHT_PURPLE, 0xEDEDF6}),
    [](const auto& info) { return std::string(info.param.name); });

// The skin is a frame picture that the window runtime stretches like a nine-patch; the layout and
// colours below are the ones resources/README.md promises it.
constexpr uint32_t SKIN_WIDTH = 233, SKIN_HEIGHT = 100, TITLE_BAND = 28, BORDER = 4;

struct SkinCase {
  const char* name;
  std::string_view bytes;
  uint32_t outline, frame, inner_line, body;
};
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

class Skin : public testing::TestWithParam<SkinCase> {};

TEST_P(Skin, IsOpaqueNinePatchWithDocumentedColours) {
  const SkinCase& c = GetParam();
  const auto img = decode_png(c.bytes);
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, SKIN_WIDTH);
  ASSERT_EQ(img->height, SKIN_HEIGHT);
  EXPECT_TRUE(all_opaque(*img));
  // With the constants this is x 229 and y 96; the body spans x 4 to 228 and y 28 to 95.
  const uint32_t right = SKIN_WIDTH - BORDER, bottom = SKIN_HEIGHT - BORDER;
  // The centre is one flat body colour, so it can be filled at any size.
  for (uint32_t y = TITLE_BAND; y < bottom; ++y)
    for (uint32_t x = BORDER; x < right; ++x)
      ASSERT_EQ(img->at(x, y), rgb(c.body)) << "body at " << x << "," << y;
  // The side borders do not change down their length, and the title band and the bottom border
  // do not change along theirs, so stretching them loses nothing.
  for (uint32_t y = TITLE_BAND; y < bottom; ++y)
    for (uint32_t x : {0u, 1u, 2u, 3u, right, right + 1, right + 2, right + 3})
      ASSERT_EQ(img->at(x, y), img->at(x, TITLE_BAND)) << "side border at " << x << "," << y;
  // Covers rows outside the body span, that is the title band 0 to 27 and the bottom border 96 to
  // 99.
  for (uint32_t y = 0; y < SKIN_HEIGHT; ++y) {
    if (y >= TITLE_BAND && y < bottom) continue;
    for (uint32_t x = BORDER; x < right; ++x)
      ASSERT_EQ(img->at(x, y), img->at(BORDER, y)) << "band or bottom at " << x << "," << y;
  }
  // Border rings, outside in: outline, frame colour, a soft inner line next to the body.
  const std::pair<uint32_t, uint32_t> columns[] = {{0, c.outline},
                                                   {1, c.frame},
                                                   {2, c.frame},
                                                   {3, c.inner_line},
                                                   {SKIN_WIDTH - 4, c.inner_line},
                                                   {SKIN_WIDTH - 2, c.frame},
                                                   {SKIN_WIDTH - 1, c.outline}};
  // Sampled at y 38, inside the side borders, which the loop above already showed are the same
  // down their length.
  for (auto [x, colour] : columns)
    EXPECT_EQ(img->at(x, TITLE_BAND + 10), rgb(colour)) << "column " << x;
  const std::pair<uint32_t, uint32_t> rows[] = {{0, c.outline},
                                                {SKIN_HEIGHT - 4, c.inner_line},
                                                {SKIN_HEIGHT - 2, c.frame},
                                                {SKIN_HEIGHT - 1, c.outline}};
  // Sampled at the middle column, x 116.
  for (auto [y, colour] : rows) EXPECT_EQ(img->at(SKIN_WIDTH / 2, y), rgb(colour)) << "row " << y;
  // The title band runs from light at the top to the frame colour at its foot.
  const Rgba top = img->at(SKIN_WIDTH / 2, 2), foot = img->at(SKIN_WIDTH / 2, TITLE_BAND - 1);
  // Brightness here is the plain sum of the three channels.
  EXPECT_GT(top.r + top.g + top.b, foot.r + foot.g + foot.b);
  // The foot of the title band must match the frame colour exactly, so it joins the side borders
  // without a seam.
  EXPECT_EQ(foot, rgb(c.frame));
}

// The four colours per skin are, in order, outline, frame, inner line and body.
INSTANTIATE_TEST_SUITE_P(Media, Skin,
                         testing::Values(SkinCase{"SKIN_LIGHT_BLUE", resources::SKIN_LIGHT_BLUE,
                                                  0x1B6FAE, 0x2A93D8, 0xBFDDF2, 0xF0F7FB},
                                         SkinCase{"SKIN_BRIGHT_PURPLE",
                                                  resources::SKIN_BRIGHT_PURPLE, 0x5E16A8, 0x8A35E0,
                                                  0xDCC8F3, 0xF7F2FD}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// MP3

struct FrameWalk {
  // Number of frames walked; on success every byte between the tags belongs to one of them.
  size_t frames = 0;
  // Playing time summed frame by frame from samples per frame over the sample rate.
  double seconds = 0;
  // 0 until the first frame sets it; later frames must repeat it.
  uint32_t rate = 0;
};

// Walks MPEG audio frames from the first (after an ID3v2 tag, if any) to the end of the data
// (an ID3v1 tag may close it). Every byte must belong to a frame: the walk fails on a lost sync.
std::optional<FrameWalk> walk_mpeg_frames(std::string_view b) {
  size_t at = 0;
  // An ID3v2 header is 10 bytes starting with "ID3"; its size sits in bytes 6 to 9.
  if (b.size() >= 10 && b.substr(0, 3) == "ID3") {
    // The tag size is stored seven bits per byte with the top bit unused, so each byte is masked
    // to 7 bits.
    const size_t tag = (size_t(b[6] & 0x7f) << 21) | (size_t(b[7] & 0x7f) << 14) |
                       (size_t(b[8] & 0x7f) << 7) | size_t(b[9] & 0x7f);
    // Flag 0x10 in byte 5 marks a 10-byte footer after the tag body.
    at = 10 + tag + ((b[5] & 0x10) ? 10 : 0);
  }
  size_t end = b.size();
  // An ID3v1 tag is the last 128 bytes beginning "TAG"; it is cut off only if it does not overlap
  // the ID3v2 tag.
  if (end >= at + 128 && b.substr(end - 128, 3) == "TAG") end -= 128;
  // Layer III bit rates in kbps for MPEG-1; indices 0 and 15 carry no usable rate and are rejected
  // below.
  static constexpr int BITRATES_V1_L3[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                             112, 128, 160, 192, 224, 256, 320, 0};
  // Layer III bit rates in kbps for MPEG-2 and MPEG-2.5.
  static constexpr int BITRATES_V2_L3[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                             64, 80, 96, 112, 128, 144, 160, 0};
  // MPEG-1 sample rates; MPEG-2 halves them and MPEG-2.5 quarters them.
  static constexpr uint32_t RATES_V1[3] = {44100, 48000, 32000};
  FrameWalk walk;
  while (at < end) {
    if (end - at < 4) {
      ADD_FAILURE() << "truncated frame header at " << at;
      return std::nullopt;
    }
    // Each frame opens with a 4-byte big-endian header.
    const uint32_t h = be32(b, at);
    // Sync is the top 11 bits and must all be set; version and layer are 2-bit fields.
    const uint32_t sync = h >> 21, version = (h >> 19) & 3, layer = (h >> 17) & 3,
                   bitrate_index = (h >> 12) & 15, rate_index = (h >> 10) & 3,
                   padding = (h >> 9) & 1;
    // Version 1 is reserved, layer field 1 means Layer III, and rate index 3 is reserved; any of
    // these means the walk lost sync.
    if (sync != 0x7ff || version == 1 || layer != 1 || bitrate_index == 0 || bitrate_index == 15 ||
        rate_index == 3) {
      ADD_FAILURE() << "no valid layer III frame header at " << at << " (frame " << walk.frames
                    << ")";
      return std::nullopt;
    }
    const bool mpeg1 = version == 3;
    // Version 3 is MPEG-1, 2 MPEG-2 and 0 MPEG-2.5, shifting 44100 to 22050 or 11025.
    const uint32_t rate = RATES_V1[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int kbps = (mpeg1 ? BITRATES_V1_L3 : BITRATES_V2_L3)[bitrate_index];
    // Layer III frame size in bytes: at MPEG-1, 128 kbps and 44100 Hz, 144 * 128000 / 44100 rounds
    // down to 417, plus one when the padding bit is set.
    const size_t length = (mpeg1 ? 144 : 72) * 1000 * kbps / rate + padding;
    // Stream properties must not change partway; a jump here also shows a broken chain.
    if (walk.rate && walk.rate != rate) {
      ADD_FAILURE() << "sample rate changes at frame " << walk.frames;
      return std::nullopt;
    }
    // A frame running past the data end, or into an ID3v1 tag, fails the walk.
    if (length > end - at) {
      ADD_FAILURE() << "last frame cut short at " << at;
      return std::nullopt;
    }
    walk.rate = rate;
    // A Layer III frame holds 1152 samples at MPEG-1 and 576 otherwise; at 44100 Hz each frame
    // lasts about 26 ms.
    walk.seconds += double(mpeg1 ? 1152 : 576) / rate;
    ++walk.frames;
    at += length;
  }
  // Data with no frames at all returns a walk with 0 frames and rate 0.
  return walk;
}

struct RingtoneCase {
  const char* name;
  std::string_view bytes;
  double min_seconds, max_seconds;
};
void PrintTo(const RingtoneCase& c, std::ostream* os) { *os << c.name; }

class Ringtone : public testing::TestWithParam<RingtoneCase> {};

TEST_P(Ringtone, IsWholeMpegAudioOfTheRightLength) {
  const RingtoneCase& c = GetParam();
  const auto walk = walk_mpeg_frames(c.bytes);
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->rate, 44100u);
  // At 26 ms per frame, 50 frames is about 1.3 seconds.
  EXPECT_GE(walk->frames, 50u);
  EXPECT_GE(walk->seconds, c.min_seconds);
  EXPECT_LE(walk->seconds, c.max_seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Media, Ringtone,
    testing::Values(
        RingtoneCase{"RINGTONE_WORK_END_DEFAULT", resources::RINGTONE_WORK_END_DEFAULT, 3.0, 8.0},
        // Played five times in a row, so kept short.
        RingtoneCase{"RINGTONE_REST_END_DEFAULT", resources::RINGTONE_REST_END_DEFAULT, 2.0, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The checkers above must themselves reject broken data, or the checks prove nothing.
TEST(MediaCheckers, RejectDamagedFiles) {
  std::string mp3(resources::RINGTONE_REST_END_DEFAULT);
  // Removing a byte shifts every later frame start, so the walk meets a header that is not valid.
  mp3.erase(mp3.size() / 2, 1);  // one byte lost mid-stream: the frame chain breaks
  std::string png(resources::SWATCH_LIGHT_BLUE);
  // Twenty bytes from the end lies in the chunk before the final 12-byte IEND, so that chunk's
  // stored CRC no longer matches.
  png[png.size() - 20] ^= 0x01;  // a flipped bit in the image data: its CRC no longer matches
  std::string wav(resources::SOUND_CONFIRM);
  // The declared RIFF size is now one more than the file size less 8.
  wav.resize(wav.size() - 1);  // truncated: the RIFF size no longer adds up
  // Collects the failures that the checkers report while the fake reporter is active.
  testing::TestPartResultArray failures;
  bool mp3_accepted = true, png_accepted = true, wav_accepted = true;
  {
    // Redirects this thread's failures into `failures` instead of failing this test, until the
    // reporter goes out of scope at the closing brace.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    mp3_accepted = walk_mpeg_frames(mp3).has_value();
    png_accepted = decode_png(png).has_value();
    wav_accepted = parse_wav(wav).has_value();
  }
  EXPECT_FALSE(mp3_accepted);
  EXPECT_FALSE(png_accepted);
  EXPECT_FALSE(wav_accepted);
  // Each checker reports exactly one failure before giving up, so three damaged files give three
  // failures; more would mean one file was rejected for a reason other than the planted damage.
  EXPECT_EQ(failures.size(), 3);
}

}  // namespace
