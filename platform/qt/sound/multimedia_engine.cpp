// The sound module: WAV data through sound effects (several may overlap) and one MP3 player whose
// repeats are made here, by starting the file again when it reaches its end and counting the plays.
// The player's own loop count cannot be trusted: with the GStreamer back end it keeps reporting
// "playing" while the repeats are silent or cut short. Without an audio output nothing plays and
// nothing waits.
#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QObject>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "platform/qt/sound_engine.h"

namespace platform::qt {
namespace {

constexpr int GENTLE_NICE = 10;

// GStreamer's first start on a machine (or with an empty cache) rebuilds its plugin registry in
// helper processes that load every plugin: seconds of processor time. It runs at a lower priority,
// which the helpers inherit, so that the window shown at the same moment keeps the processor.
void start_gstreamer_gently() {
  if (gst_is_initialized()) return;
  std::thread([] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), GENTLE_NICE);
    gst_init(nullptr, nullptr);
  }).join();
}

// GStreamer's FFmpeg plugin brings the whole of FFmpeg and its dependencies (some 30 MiB resident)
// into the program to decode an MP3 that the mpg123 decoder handles as well. Where that decoder is
// installed, FFmpeg's MP3 decoders are left out of the automatic choice; elsewhere nothing changes.
void prefer_light_mp3_decoder() {
  start_gstreamer_gently();
  GstRegistry* registry = gst_registry_get();
  GstPluginFeature* light = gst_registry_lookup_feature(registry, "mpg123audiodec");
  if (light == nullptr) return;
  const bool usable = gst_plugin_feature_get_rank(light) >= GST_RANK_MARGINAL;
  gst_object_unref(light);
  if (!usable) return;
  for (const char* name : {"avdec_mp3", "avdec_mp3float", "avdec_mp3adu", "avdec_mp3adufloat",
                           "avdec_mp2float", "avdec_mp1float"}) {
    if (GstPluginFeature* heavy = gst_registry_lookup_feature(registry, name)) {
      gst_plugin_feature_set_rank(heavy, GST_RANK_NONE);
      gst_object_unref(heavy);
    }
  }
}

class MultimediaEngine : public QObject, public SoundEngine {
 public:
  explicit MultimediaEngine(SoundCounters* counters) : counters_(counters) {
    counters_->output_available = has_output() ? 1 : 0;
  }

  ~MultimediaEngine() override {
    stop_all();
    delete player_;
    delete output_;
  }

  void play_wav(const QByteArray& wav) override {
    const QString path = wav.isEmpty() || !has_output() ? QString() : wav_file(wav);
    if (path.isEmpty()) {
      --counters_->wav_outstanding;
      return;
    }
    auto* effect = new QSoundEffect(this);
    effects_.push_back(effect);
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect] {
      if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading) end_wav(effect);
    });
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
      if (effect->status() == QSoundEffect::Error) end_wav(effect);
    });
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
  }

  void play_mp3(const QString& path, int count, uint64_t request) override {
    end_mp3();
    request_ = request;
    if (count < 1 || path.isEmpty() || !QFileInfo(path).isFile() || !has_output()) {
      end_mp3();
      return;
    }
    if (player_ == nullptr) make_player();
    plays_left_ = count;
    counters_->mp3_plays_begun = 0;
    source_ = QUrl::fromLocalFile(path);
    begin_play();
  }

  void stop_all() override {
    for (QSoundEffect* effect : effects_) {
      effect->disconnect(this);
      effect->stop();
      effect->deleteLater();
      --counters_->wav_outstanding;
    }
    effects_.clear();
    end_mp3();
  }

 private:
  static bool has_output() { return !QMediaDevices::audioOutputs().isEmpty(); }

  // The sound effect plays from a file: each distinct sound is written once into a private folder.
  QString wav_file(const QByteArray& wav) {
    const QByteArray digest = QCryptographicHash::hash(wav, QCryptographicHash::Sha1);
    auto it = wav_files_.find(digest);
    if (it != wav_files_.end()) return it->second;
    if (!folder_.isValid()) return QString();
    const QString path = folder_.filePath(QString::fromLatin1(digest.toHex()) + ".wav");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size()) return QString();
    file.close();
    wav_files_.emplace(digest, path);
    return path;
  }

  void end_wav(QSoundEffect* effect) {
    auto it = std::find(effects_.begin(), effects_.end(), effect);
    if (it == effects_.end()) return;
    effects_.erase(it);
    effect->deleteLater();
    --counters_->wav_outstanding;
  }

  void make_player() {
    prefer_light_mp3_decoder();
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
      if (plays_left_ <= 0) return;
      if (s == QMediaPlayer::EndOfMedia) {
        if (--plays_left_ > 0) {
          begin_play();
        } else {
          end_mp3();
        }
      } else if (s == QMediaPlayer::InvalidMedia) {
        end_mp3();
      }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
      if (error != QMediaPlayer::NoError && plays_left_ > 0) end_mp3();
    });
  }

  // Starts the file from its beginning: the first play and each repeat. The file is loaded afresh
  // each time, since seeking back to the start after its end plays on in silence with this back
  // end, as its loop count does.
  void begin_play() {
    ++counters_->mp3_plays_begun;
    player_->setSource(QUrl());
    player_->setSource(source_);
    player_->play();
  }

  // The current request is over: nothing more of it is heard.
  void end_mp3() {
    plays_left_ = 0;
    if (player_ != nullptr && player_->playbackState() != QMediaPlayer::StoppedState) {
      player_->stop();
    }
    if (counters_->mp3_over < request_) counters_->mp3_over = request_;
  }

  SoundCounters* counters_;
  QTemporaryDir folder_;
  std::map<QByteArray, QString> wav_files_;  // keyed by a digest of the data
  std::vector<QSoundEffect*> effects_;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* output_ = nullptr;
  QUrl source_;
  uint64_t request_ = 0;
  int plays_left_ = 0;
};

}  // namespace
}  // namespace platform::qt

extern "C" Q_DECL_EXPORT platform::qt::SoundEngine* duty_pause_make_sound_engine(
    platform::qt::SoundCounters* counters) {
  return new platform::qt::MultimediaEngine(counters);
}
