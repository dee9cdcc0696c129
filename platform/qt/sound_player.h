// Sound playback: WAV data from memory (each play in the background, several may overlap), one MP3
// file played a number of times in a row (starting another stops it), and stopping everything.
// Without an audio output nothing plays and nothing waits. Call on the UI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <vector>

class QSoundEffect;
class QMediaPlayer;
class QAudioOutput;

namespace platform::qt {

class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  explicit SoundPlayer(QObject* parent = nullptr);
  ~SoundPlayer() override;

  void play_wav(const QByteArray& wav);
  // A missing file, a count below 1 or no audio output play nothing (the MP3 playing stops).
  void play_mp3(const QString& path, int count);
  void stop_all();

  bool audio_output_available() const;
  int wav_playing() const;   // WAV sounds started and not yet finished
  bool mp3_playing() const;  // an MP3 is loading or playing

 private:
  QString wav_file(const QByteArray& wav);
  QTemporaryDir folder_;
  std::map<QByteArray, QString> wav_files_;  // keyed by a digest of the data
  std::vector<QSoundEffect*> effects_;
  QMediaPlayer* mp3_ = nullptr;
  QAudioOutput* mp3_output_ = nullptr;
};

}  // namespace platform::qt
