#include "platform/qt/sound/multimedia_engine.h"

#include <gst/gst.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTimer>
#include <chrono>
#include <thread>
#include <utility>

namespace platform::qt {
namespace {

constexpr int GENTLE_NICE = 10;
// How long past its length a WAV play may run before it is given up.
constexpr int64_t WAV_GRACE_MS = 30'000;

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
// to decode an MP3 that the mpg123 decoder handles as well. Where that decoder is installed,
// FFmpeg's MP3 decoders are left out of the automatic choice; elsewhere nothing changes.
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

}  // namespace

MultimediaEngine::MultimediaEngine(std::function<void()> play_begun, std::function<void(bool)> over)
    : play_begun_(std::move(play_begun)), over_(std::move(over)) {}

MultimediaEngine::~MultimediaEngine() {
  ended_ = true;  // the stops below are not the sound ending: nothing is reported from here on
  if (player_ != nullptr) player_->stop();
  if (effect_ != nullptr) effect_->stop();
  delete player_;
  delete output_;
  delete effect_;
}

bool MultimediaEngine::has_output() { return !QMediaDevices::audioOutputs().isEmpty(); }

void MultimediaEngine::play_wav(const QString& path, int64_t length_ms) {
  effect_ = new QSoundEffect(this);
  connect(effect_, &QSoundEffect::playingChanged, this, [this] {
    if (effect_->isPlaying() || effect_->status() == QSoundEffect::Loading) return;
    end(effect_->status() != QSoundEffect::Error);
  });
  connect(effect_, &QSoundEffect::statusChanged, this, [this] {
    if (effect_->status() == QSoundEffect::Error) end(false);
  });
  effect_->setSource(QUrl::fromLocalFile(path));
  effect_->play();
  QTimer::singleShot(std::chrono::milliseconds(length_ms + WAV_GRACE_MS), this,
                     [this] { end(false); });
}

void MultimediaEngine::play_mp3(const QString& path, int count) {
  if (count < 1) {
    end(true);  // nothing asked for
    return;
  }
  prefer_light_mp3_decoder();
  player_ = new QMediaPlayer(this);
  output_ = new QAudioOutput(this);
  player_->setAudioOutput(output_);
  connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::EndOfMedia) {
      if (--plays_left_ > 0) {
        begin_play();
      } else {
        end(true);
      }
    } else if (s == QMediaPlayer::InvalidMedia) {
      end(false);
    }
  });
  connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
    if (error != QMediaPlayer::NoError) end(false);
  });
  plays_left_ = count;
  source_ = QUrl::fromLocalFile(path);
  begin_play();
}

// Starts the file from its beginning: the first play and each repeat. The file is loaded afresh
// each time, since seeking back to the start after its end plays on in silence with this back
// end, as its loop count does.
void MultimediaEngine::begin_play() {
  play_begun_();
  player_->setSource(QUrl());
  player_->setSource(source_);
  player_->play();
}

void MultimediaEngine::end(bool played) {
  if (ended_) return;
  ended_ = true;
  plays_left_ = 0;
  over_(played);
}

}  // namespace platform::qt
