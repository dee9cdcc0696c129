// The boundary between the program and its sound module. The module (Qt Multimedia, the audio
// server's client and the codecs) is loaded on the sound thread the first time a sound is wanted,
// so the program starts, maps its window and counts without it. Everything here is called on the
// sound thread only; the counters are read from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>

namespace platform::qt {

// What the sound thread reports, for whoever asks from another thread.
struct SoundCounters {
  // -1 until the module has looked for an audio output, then 0 (none, or no module) or 1.
  std::atomic<int> output_available{-1};
  // WAV sounds asked for and not yet over (finished, failed, stopped or refused).
  std::atomic<int> wav_outstanding{0};
  // MP3 requests are numbered from 1; one is playing (or loading) while the last number asked
  // for has not been reported over.
  std::atomic<uint64_t> mp3_requested{0};
  std::atomic<uint64_t> mp3_over{0};
  // How many times the latest MP3 request has started its file from the beginning.
  std::atomic<int> mp3_plays_begun{0};
};

class SoundEngine {
 public:
  virtual ~SoundEngine() = default;
  // Plays WAV data once; counts one `wav_outstanding` down when it is over.
  virtual void play_wav(const QByteArray& wav) = 0;
  // Stops the MP3 playing, then plays `path` `count` times in a row; reports `request` over when
  // the last play ends, at once when nothing can play.
  virtual void play_mp3(const QString& path, int count, uint64_t request) = 0;
  // Cuts every sound short at once.
  virtual void stop_all() = 0;
};

// The module's one exported entry: a new engine living on the calling thread.
using MakeSoundEngine = SoundEngine* (*)(SoundCounters* counters);
inline constexpr char MAKE_SOUND_ENGINE[] = "duty_pause_make_sound_engine";

}  // namespace platform::qt
