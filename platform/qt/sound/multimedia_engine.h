// Plays one sound through Qt Multimedia: WAV data from a file through a sound effect, or an MP3
// file a number of times in a row. The MP3 player's own loop count cannot be trusted: with the
// GStreamer back end it keeps reporting "playing" while the repeats are silent or cut short, so
// the repeats are made here, by loading the file afresh when it reaches its end.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QAudioOutput;
class QMediaPlayer;
class QSoundEffect;

namespace platform::qt {

class MultimediaEngine : public QObject {
 public:
  // `play_begun` runs each time an MP3 play starts from the file's beginning; `over` once, when
  // the sound has ended or cannot play.
  MultimediaEngine(std::function<void()> play_begun, std::function<void()> over);
  ~MultimediaEngine() override;

  static bool has_output();

  void play_wav(const QString& path);
  void play_mp3(const QString& path, int count);

 private:
  void begin_play();
  void end();

  std::function<void()> play_begun_;
  std::function<void()> over_;
  QSoundEffect* effect_ = nullptr;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  QUrl source_;
  int plays_left_ = 0;
  bool ended_ = false;
};

}  // namespace platform::qt
