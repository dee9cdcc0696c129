#include "platform/qt/sound_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>
#include <algorithm>

namespace platform::qt {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() { stop_all(); }

bool SoundPlayer::audio_output_available() const {
  return !QMediaDevices::audioOutputs().isEmpty();
}

int SoundPlayer::wav_playing() const { return static_cast<int>(effects_.size()); }

bool SoundPlayer::mp3_playing() const {
  return mp3_ != nullptr && mp3_->playbackState() == QMediaPlayer::PlayingState;
}

QString SoundPlayer::wav_file(const QByteArray& wav) {
  // The sound effect plays from a file: each distinct sound is written once into a private folder.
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

void SoundPlayer::play_wav(const QByteArray& wav) {
  if (wav.isEmpty() || !audio_output_available()) return;
  const QString path = wav_file(wav);
  if (path.isEmpty()) return;
  auto* effect = new QSoundEffect(this);
  effects_.push_back(effect);
  auto finish = [this, effect] {
    auto it = std::find(effects_.begin(), effects_.end(), effect);
    if (it == effects_.end()) return;
    effects_.erase(it);
    effect->deleteLater();
  };
  connect(effect, &QSoundEffect::playingChanged, this, [effect, finish] {
    if (!effect->isPlaying() && effect->status() != QSoundEffect::Loading) finish();
  });
  connect(effect, &QSoundEffect::statusChanged, this, [effect, finish] {
    if (effect->status() == QSoundEffect::Error) finish();
  });
  effect->setSource(QUrl::fromLocalFile(path));
  effect->play();
}

void SoundPlayer::play_mp3(const QString& path, int count) {
  if (mp3_ != nullptr) mp3_->stop();
  if (count < 1 || path.isEmpty() || !QFileInfo(path).isFile() || !audio_output_available()) {
    return;
  }
  if (mp3_ == nullptr) {
    mp3_ = new QMediaPlayer(this);
    mp3_output_ = new QAudioOutput(this);
    mp3_->setAudioOutput(mp3_output_);
  }
  mp3_->setSource(QUrl());
  mp3_->setLoops(count);
  mp3_->setSource(QUrl::fromLocalFile(path));
  mp3_->play();
}

void SoundPlayer::stop_all() {
  for (QSoundEffect* effect : effects_) {
    effect->disconnect(this);
    effect->stop();
    effect->deleteLater();
  }
  effects_.clear();
  if (mp3_ != nullptr) mp3_->stop();
}

}  // namespace platform::qt
