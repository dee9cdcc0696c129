// Sound playback for the runtime: WAV data from memory (each play in the background, several may
// overlap), one MP3 file played a number of times in a row (starting another stops it), and
// stopping everything.
//
// Every sound plays in a short-lived helper process (sound_helper_protocol.h), so the program
// never loads the sound stack and stopping a sound is ending its process. Requests return at once,
// from any thread; they are carried out on the thread this object lives on (the UI thread), which
// starts the helpers, reads their reports and reaps them. No helper starts before the first window
// is on screen, so the start is not delayed by one. Without the helper or an audio output nothing
// plays and nothing waits.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::qt {

class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  // `helper_path` names the sound helper; empty: the one built with the program.
  explicit SoundPlayer(QObject* parent = nullptr, QString helper_path = QString());
  // Ends every helper still playing.
  ~SoundPlayer() override;

  void play_wav(const QByteArray& wav);
  // A missing file, a count below 1 or no audio output play nothing (the MP3 playing stops).
  void play_mp3(const QString& path, int count);
  void stop_all();

  // What the helpers have reported so far (any thread).
  bool audio_output_available() const;
  int wav_playing() const;      // asked for and not yet over
  bool mp3_playing() const;     // an MP3 asked for is waiting, loading or playing
  int mp3_plays_begun() const;  // plays of the latest MP3 started from its beginning
  bool helper_started() const;  // a helper process has been started
  int helpers_running() const;  // helper processes not yet ended and reaped
  // Lets helpers start now, and waits up to `timeout_ms` (running this thread's events) until one
  // has looked for an audio output; true when one has (tests and probes).
  bool wait_until_ready(int timeout_ms);

  // The helper built with the program: beside the program, else where the build put it.
  static QString default_helper_path();

 private:
  enum class Kind { wav, mp3, probe };
  struct Request {
    Kind kind;
    QByteArray wav;
    QString path;
    int count = 0;
    uint64_t number = 0;  // MP3 requests only
  };
  struct Helper;

  void carry_out(Request request);
  void start_helper(Request request);
  void settle(const Request& request);
  void read_reports(Helper* helper);
  void reap(Helper* helper, int attempt);
  void stop_everything();
  void start_soon();
  void start_now();
  template <typename F>
  void post(F&& f);

  QString helper_path_;
  // Counters, read from any thread.
  std::atomic<int> output_available_{-1};  // -1 until a helper has looked
  std::atomic<int> wav_outstanding_{0};
  std::atomic<uint64_t> mp3_requested_{0};
  std::atomic<uint64_t> mp3_over_{0};
  std::atomic<int> mp3_plays_begun_{0};
  std::atomic<bool> helper_started_{false};
  std::atomic<int> helpers_running_{0};
  std::mutex request_mutex_;
  std::atomic<bool> start_requested_{false};
  // This object's thread only.
  bool started_ = false;
  std::vector<Request> waiting_;  // asked for before helpers may start
  std::vector<std::unique_ptr<Helper>> helpers_;
};

}  // namespace platform::qt
