// Plays one sound through Qt Multimedia: WAV data from a file through a sound effect, or an MP3
// file a number of times in a row. The MP3 player's own loop count cannot be trusted: with the
// GStreamer back end it keeps reporting "playing" while the repeats are silent or cut short, so
// the repeats are made here, by loading the file afresh when it reaches its end.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;

namespace platform::qt {

class MultimediaEngine : public QObject {
 public:
  // `play_begun` runs each time an MP3 play starts from the file's beginning; `over` once, when
  // the sound has ended (true) or cannot play (false).
  MultimediaEngine(std::function<void()> play_begun, std::function<void(bool played)> over);
  // Stops what plays and takes the player apart before its audio output.
  ~MultimediaEngine() override;

  static bool has_output();

  // Plays the WAV file at `path`, a sound `length_ms` long. Should it not be over well after that
  // (a sound server that stopped taking samples), it counts as one that cannot play.
  void play_wav(const QString& path, int64_t length_ms);
  void play_mp3(const QString& path, int count);

 private:
  void begin_play();
  void end(bool played);

  std::function<void()> play_begun_;
  std::function<void(bool)> over_;
  QSoundEffect* effect_ = nullptr;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  QUrl source_;
  int plays_left_ = 0;
  bool ended_ = false;
};

}  // namespace platform::qt
