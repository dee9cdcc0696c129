// The sound player: requests from any thread return at once; no helper process starts before the
// window being made is shown; every request is settled even when nothing can play; the helper gets
// the sound's data and arguments as they are; stopping ends every helper and what it started; a
// new MP3 ends only the previous MP3; nothing is left running or unreaped.
#include "platform/qt/sound_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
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

// The state letter of a process (R, S, Z, ...), or 0 when there is no such process.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

bool running(pid_t pid) {
  const char state = process_state(pid);
  return state != 0 && state != 'Z' && state != 'X';
}

// A stand-in for the sound helper: a script that records what it was given (its arguments, its
// standard input in wav mode) and then either holds its "sound" forever with a child of its own,
// or, when the file "finish" exists, reports the MP3 plays it was asked for and ends.
class FakeHelper {
 public:
  FakeHelper() {
    path_ = dir_.filePath(QStringLiteral("helper"));
    QFile script(path_);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral(R"(#!/bin/sh
dir='%1'
printf '%s\n' "$@" > "$dir/args.$$.tmp" && mv "$dir/args.$$.tmp" "$dir/args.$$"
echo 'output 1' >&3
[ "$1" = wav ] && cat > "$dir/wav.$$"
if [ -e "$dir/finish" ]; then
  i=0
  while [ "$i" -lt "${4:-0}" ]; do echo begun >&3; i=$((i + 1)); done
  exit 0
fi
sleep 600 >/dev/null 2>&1 &
echo $! > "$dir/child.$$.tmp" && mv "$dir/child.$$.tmp" "$dir/child.$$"
wait
)")
                     .arg(dir_.path())
                     .toUtf8());
    script.close();
    chmod(path_.toLocal8Bit().constData(), 0700);
  }
  ~FakeHelper() {
    // Whatever a failed test left running.
    for (pid_t pid : children()) kill(pid, SIGKILL);
    for (pid_t pid : helpers()) kill(pid, SIGKILL);
  }

  QString path() const { return path_; }
  void finish_at_once() {
    QFile(dir_.filePath(QStringLiteral("finish"))).open(QIODevice::WriteOnly);
  }

  // The helpers started so far, and the children they started, by process id.
  std::vector<pid_t> helpers() const { return ids(QStringLiteral("args.*")); }
  std::vector<pid_t> children() const { return ids(QStringLiteral("child.*")); }
  // What the helper with that id was given.
  std::vector<std::string> args_of(pid_t pid) const {
    std::vector<std::string> lines;
    std::ifstream file(dir_.filePath(QStringLiteral("args.%1").arg(pid)).toStdString());
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  QByteArray input_of(pid_t pid) const {
    QFile file(dir_.filePath(QStringLiteral("wav.%1").arg(pid)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  pid_t helper_in_mode(const std::string& mode) const {
    for (pid_t pid : helpers()) {
      if (!args_of(pid).empty() && args_of(pid)[0] == mode) return pid;
    }
    return -1;
  }
  pid_t child_of(pid_t helper) const {
    std::ifstream file(dir_.filePath(QStringLiteral("child.%1").arg(helper)).toStdString());
    pid_t pid = -1;
    file >> pid;
    return pid;
  }

 private:
  std::vector<pid_t> ids(const QString& pattern) const {
    std::vector<pid_t> pids;
    for (const QString& name : QDir(dir_.path()).entryList({pattern}, QDir::Files)) {
      if (!name.endsWith(QStringLiteral(".tmp"))) pids.push_back(name.section('.', 1, 1).toInt());
    }
    return pids;
  }

  QTemporaryDir dir_;
  QString path_;
};

TEST(SoundPlayerTest, NoHelperStartsBeforeTheWindowBeingMadeIsShown) {
  QWidget window;
  SoundPlayer sounds;
  // Asked for while the window is being made, before the UI thread is back in its loop.
  sounds.play_wav(welcome());
  window.resize(200, 100);
  window.show();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(sounds.helper_started()) << "sound work began before the window was shown";
  EXPECT_EQ(sounds.wav_playing(), 1);  // the request waits, it is not lost
  ASSERT_TRUE(wait_until([&] { return sounds.helper_started(); }, 20'000));
  EXPECT_TRUE(window.windowHandle()->isExposed());
  EXPECT_TRUE(wait_until([&] { return sounds.wav_playing() == 0; }, 20'000));
}

TEST(SoundPlayerTest, RequestsFromWorkersNeverWaitForTheUiThread) {
  SoundPlayer sounds;
  // The UI thread does not run its loop while the workers ask, so nothing has been carried out:
  // a request that waited for it would never return.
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
      ADD_FAILURE() << "a sound request waited for the UI thread";
      std::_Exit(1);  // the worker is stuck for good
    }
  }
  EXPECT_EQ(sounds.wav_playing(), 100);
  EXPECT_TRUE(sounds.mp3_playing());
  sounds.stop_all();
  EXPECT_TRUE(wait_until(
      [&] {
        return sounds.wav_playing() == 0 && !sounds.mp3_playing() && sounds.helpers_running() == 0;
      },
      20'000));
}

// Whatever can or cannot play, each request is settled, nothing is left "playing" and a missing
// file never counts as a play.
TEST(SoundPlayerTest, EveryRequestIsSettledWhenNothingCanPlay) {
  struct Case {
    const char* name;
    QString helper;
    QString mp3;
    int count;
  };
  const std::vector<Case> cases = {
      {"no such file", {}, QStringLiteral("/nonexistent/铃音.mp3"), 5},
      {"no path", {}, QString(), 1},
      {"count below one", {}, QStringLiteral("/nonexistent/铃音.mp3"), 0},
      {"no sound helper", QStringLiteral("/nonexistent/duty_pause_sound"), QString(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundPlayer sounds(nullptr, c.helper);
    sounds.play_mp3(c.mp3, c.count);
    sounds.play_wav(welcome());
    sounds.play_wav(QByteArray());
    EXPECT_TRUE(wait_until([&] { return !sounds.mp3_playing(); }, 20'000));
    EXPECT_TRUE(wait_until([&] { return sounds.wav_playing() == 0; }, 20'000));
    EXPECT_EQ(sounds.mp3_plays_begun(), 0);
    EXPECT_TRUE(wait_until([&] { return sounds.helpers_running() == 0; }, 20'000));
    if (!c.helper.isEmpty()) {
      EXPECT_FALSE(sounds.helper_started());
      EXPECT_FALSE(sounds.audio_output_available());
    }
  }
}

TEST(SoundPlayerTest, TheBuiltHelperIsFoundAndLooksForAnOutput) {
  SoundPlayer sounds;
  ASSERT_TRUE(sounds.wait_until_ready(20'000)) << SoundPlayer::default_helper_path().toStdString();
  EXPECT_TRUE(sounds.helper_started());
  EXPECT_TRUE(wait_until([&] { return sounds.helpers_running() == 0; }, 20'000));
}

// The WAV data reaches the helper byte for byte; a file name reaches it as one argument, never
// read by a shell; the helper knows its parent.
TEST(SoundPlayerTest, TheHelperGetsTheDataAndTheFileNameAsTheyAre) {
  FakeHelper helper;
  helper.finish_at_once();
  QTemporaryDir dir;
  const QString mp3 = dir.filePath(QStringLiteral("a 'b' \"c\" $(touch x) `d`; 铃音.mp3"));
  QFile(mp3).open(QIODevice::WriteOnly);
  SoundPlayer sounds(nullptr, helper.path());
  sounds.play_wav(welcome());
  sounds.play_mp3(mp3, 3);
  ASSERT_TRUE(sounds.wait_until_ready(20'000));
  ASSERT_TRUE(wait_until(
      [&] {
        return sounds.wav_playing() == 0 && !sounds.mp3_playing() && sounds.helpers_running() == 0;
      },
      20'000));
  EXPECT_TRUE(sounds.audio_output_available());
  EXPECT_EQ(sounds.mp3_plays_begun(), 3);
  const std::string parent = std::to_string(getpid());
  const pid_t wav = helper.helper_in_mode("wav");
  ASSERT_GT(wav, 0);
  EXPECT_EQ(helper.args_of(wav), (std::vector<std::string>{"wav", parent}));
  EXPECT_TRUE(helper.input_of(wav) == welcome()) << "the WAV data reached the helper changed";
  const pid_t mp3_helper = helper.helper_in_mode("mp3");
  ASSERT_GT(mp3_helper, 0);
  EXPECT_EQ(helper.args_of(mp3_helper),
            (std::vector<std::string>{"mp3", parent, QFile::encodeName(mp3).toStdString(), "3"}));
  EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
}

// Stopping all sound ends every helper at once, with what each started; a new MP3 ends only the
// MP3 before it; and when the player goes (the program ends), every helper goes with it. No helper
// is left unreaped.
TEST(SoundPlayerTest, HelpersEndWithTheirSoundAndNoneIsLeftBehind) {
  struct Case {
    const char* name;
    // What ends the sounds; true: the player itself is gone afterwards.
    std::function<bool(SoundPlayer&)> end;
  };
  const std::vector<Case> cases = {
      {"stop all",
       [](SoundPlayer& sounds) {
         sounds.stop_all();
         return false;
       }},
      {"the player ends", [](SoundPlayer&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHelper helper;
    auto sounds = std::make_unique<SoundPlayer>(nullptr, helper.path());
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("铃音.mp3"));
    QFile(mp3).open(QIODevice::WriteOnly);
    sounds->play_mp3(mp3, 5);
    sounds->play_wav(welcome());
    ASSERT_TRUE(sounds->wait_until_ready(20'000));
    ASSERT_TRUE(wait_until([&] { return helper.children().size() == 2; }, 20'000));
    const pid_t first_mp3 = helper.helper_in_mode("mp3");
    const pid_t wav = helper.helper_in_mode("wav");

    // A new MP3: the one before ends, the WAV plays on.
    sounds->play_mp3(mp3, 2);
    ASSERT_TRUE(wait_until([&] { return helper.children().size() == 3; }, 20'000));
    EXPECT_TRUE(wait_until([&] { return !running(first_mp3); }, 20'000));
    EXPECT_TRUE(wait_until([&] { return !running(helper.child_of(first_mp3)); }, 20'000));
    EXPECT_TRUE(running(wav));
    EXPECT_TRUE(sounds->mp3_playing());
    EXPECT_EQ(sounds->wav_playing(), 1);

    const bool gone = c.end(*sounds);
    if (gone) {
      sounds.reset();
    } else {
      EXPECT_TRUE(wait_until(
          [&] {
            return sounds->wav_playing() == 0 && !sounds->mp3_playing() &&
                   sounds->helpers_running() == 0;
          },
          20'000));
    }
    for (pid_t pid : helper.helpers()) {
      EXPECT_TRUE(wait_until([&] { return process_state(pid) == 0; }, 20'000))
          << "helper " << pid << " is left " << process_state(pid);
    }
    for (pid_t pid : helper.children()) {
      EXPECT_TRUE(wait_until([&] { return !running(pid); }, 20'000))
          << "a helper's child " << pid << " is left running";
    }
  }
}

}  // namespace
}  // namespace qt_test
