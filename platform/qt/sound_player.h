// Sound playback for the runtime: WAV data from memory (each play in the background, several may
// overlap), one MP3 file played a number of times in a row (starting another stops it), and
// stopping everything.
//
// Every request is queued to a sound thread of its own and returns at once, from any thread: the
// window never waits on the audio server, the codecs or a cold plugin cache. The thread starts once
// the first window is on screen and loads the sound module then, so neither the start nor a
// period's end is delayed by it. Without the module or an audio output nothing plays and nothing
// waits.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

class QThread;

namespace platform::qt {

class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  // `module_path` names the sound module to load; empty: the one built with the program.
  explicit SoundPlayer(QObject* parent = nullptr, QString module_path = QString());
  ~SoundPlayer() override;

  void play_wav(const QByteArray& wav);
  // A missing file, a count below 1 or no audio output play nothing (the MP3 playing stops).
  void play_mp3(const QString& path, int count);
  void stop_all();

  // What the sound thread has reported so far (any thread).
  bool audio_output_available() const;
  int wav_playing() const;      // asked for and not yet over
  bool mp3_playing() const;     // an MP3 asked for is waiting, loading or playing
  int mp3_plays_begun() const;  // plays of the latest MP3 started from its beginning
  bool module_loaded() const;
  // Starts the sound thread now and waits up to `timeout_ms` until its module has looked for an
  // audio output; true when it has (tests and probes).
  bool wait_until_ready(int timeout_ms);

  // The module built with the program: beside the program, else where the build put it.
  static QString default_module_path();

 private:
  void start_soon();
  void start_when_window_shown(int attempt);
  void start_now();
  template <typename F>
  void post(F&& f);

  // What the sound thread works with. It outlives this object when the thread cannot be
  // stopped at the end.
  struct ThreadSide;
  ThreadSide* side_;
  std::mutex request_mutex_;
  std::atomic<bool> start_requested_{false};
  std::atomic<bool> started_{false};
  QThread* thread_ = nullptr;
  QObject* worker_ = nullptr;  // lives on the sound thread
};

}  // namespace platform::qt
