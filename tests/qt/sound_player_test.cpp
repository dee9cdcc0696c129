// The sound player's thread: requests from any thread return at once, the sound module is loaded
// only once the UI thread is back in its loop (after the window being made is shown), and every
// request is settled even when nothing can play.
#include "platform/qt/sound_player.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "fixture.h"
#include "resources/media.h"

namespace qt_test {
namespace {

using platform::qt::SoundPlayer;

QByteArray welcome() {
  return QByteArray(reinterpret_cast<const char*>(resources::SOUND_WELCOME.data()),
                    qsizetype(resources::SOUND_WELCOME.size()));
}

TEST(SoundPlayerTest, TheModuleLoadsOnlyAfterTheWindowBeingMadeIsShown) {
  QWidget window;
  SoundPlayer sounds;
  // Asked for while the window is being made, before the UI thread is back in its loop.
  sounds.play_wav(welcome());
  window.resize(200, 100);
  window.show();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(sounds.module_loaded()) << "sound work began before the window was shown";
  EXPECT_EQ(sounds.wav_playing(), 1);  // the request waits, it is not lost
  ASSERT_TRUE(wait_until([&] { return sounds.module_loaded(); }, 20'000));
  EXPECT_TRUE(window.windowHandle()->isExposed());
  EXPECT_TRUE(wait_until([&] { return sounds.wav_playing() == 0; }, 20'000));
}

TEST(SoundPlayerTest, RequestsFromWorkersNeverWaitForTheSoundThread) {
  SoundPlayer sounds;
  // The UI thread does not run its loop while the workers ask, so the sound thread has not even
  // started: a request that waited for it would never return.
  std::vector<std::future<void>> workers;
  for (int i = 0; i < 4; ++i) {
    workers.push_back(std::async(std::launch::async, [&sounds] {
      for (int j = 0; j < 25; ++j) {
        sounds.play_wav(welcome());
        sounds.play_mp3(QStringLiteral("/nonexistent/铃音.mp3"), 5);
        sounds.stop_all();
      }
    }));
  }
  for (std::future<void>& worker : workers) {
    if (worker.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "a sound request waited for the sound thread";
      std::_Exit(1);  // the worker is stuck for good
    }
  }
  EXPECT_EQ(sounds.wav_playing(), 100);
  EXPECT_TRUE(sounds.mp3_playing());
  sounds.stop_all();
  EXPECT_TRUE(
      wait_until([&] { return sounds.wav_playing() == 0 && !sounds.mp3_playing(); }, 20'000));
}

// Whatever can or cannot play, each request is settled, nothing is left "playing" and a missing
// file never counts as a play.
TEST(SoundPlayerTest, EveryRequestIsSettledWhenNothingCanPlay) {
  struct Case {
    const char* name;
    QString module;
    QString mp3;
    int count;
  };
  const std::vector<Case> cases = {
      {"no such file", {}, QStringLiteral("/nonexistent/铃音.mp3"), 5},
      {"no path", {}, QString(), 1},
      {"count below one", {}, QStringLiteral("/nonexistent/铃音.mp3"), 0},
      {"no sound module", QStringLiteral("/nonexistent/duty_pause_sound.so"), QString(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundPlayer sounds(nullptr, c.module);
    sounds.play_mp3(c.mp3, c.count);
    sounds.play_wav(welcome());
    sounds.play_wav(QByteArray());
    EXPECT_TRUE(wait_until([&] { return !sounds.mp3_playing(); }, 20'000));
    EXPECT_TRUE(wait_until([&] { return sounds.wav_playing() == 0; }, 20'000));
    EXPECT_EQ(sounds.mp3_plays_begun(), 0);
    if (!c.module.isEmpty()) {
      EXPECT_FALSE(sounds.module_loaded());
      EXPECT_FALSE(sounds.audio_output_available());
    }
  }
}

TEST(SoundPlayerTest, TheBuiltModuleIsFound) {
  SoundPlayer sounds;
  ASSERT_TRUE(sounds.wait_until_ready(20'000));
  EXPECT_TRUE(sounds.module_loaded()) << SoundPlayer::default_module_path().toStdString();
}

}  // namespace
}  // namespace qt_test
