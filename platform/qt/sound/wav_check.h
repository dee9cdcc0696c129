// What the sound helper makes sure of before WAV data goes to the sound effect. The effect reads
// as many samples as the header promises and waits for the rest when the data ends short, for
// ever; data that does not hold what its header says is refused here instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::qt {

// The length of the sound in milliseconds, or nothing when the data cannot be played: not a RIFF
// WAVE, no format chunk before the samples, a format with no channels, rate or whole bytes per
// sample, no samples, or a chunk up to and including the samples that runs past the end of the
// data. The size of the whole RIFF is not held against the data, since streamed files leave it
// at zero or at its largest value; only the chunks that are really there count.
std::optional<int64_t> playable_wav_length_ms(std::string_view data);

}  // namespace platform::qt
