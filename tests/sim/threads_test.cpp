// Workers on the virtual clock: one thread runs at a time, sleeps end in virtual time, shutdown
// joins everything.
#include <atomic>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace sim_test {
namespace {

class ThreadTest : public SimFixture {
 protected:
  void stamp(const std::string& what) { log.push_back(what + "@" + std::to_string(rt->now())); }

  // The assistant's waiting loop: 10 ms steps, each followed by running pending events.
  void wait_unless_flag(int32_t milliseconds, const std::atomic<int32_t>* flag = nullptr) {
    int32_t waited = 0;
    while (waited < milliseconds && (flag == nullptr || flag->load() == 0)) {
      rt->pause_thread(10);
      waited += 10;
      rt->pump_pending_events();
    }
  }
};

// start_thread runs the worker on the spot until its first pause, so "begin@0" is logged before
// start_thread returns. The 100 ms pause ends only when the clock reaches 100: advancing 99 wakes
// nothing, and the 100th millisecond does.
TEST_F(ThreadTest, StartThreadRunsTheWorkerUntilItFirstBlocks) {
  rt->start_thread([this] {
    stamp("begin");
    rt->pause_thread(100);
    stamp("after 100");
    rt->pause_thread(250);
    stamp("end");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"begin@0"}));
  EXPECT_EQ(rt->live_workers(), 1);
  rt->advance(99);
  EXPECT_EQ(log.size(), 1u);
  rt->advance(1);
  EXPECT_EQ(log.back(), "after 100@100");
  rt->advance(250);
  EXPECT_EQ(log.back(), "end@350");
  // At 100 + 250 = 350 the worker returns, so it is no longer counted as live.
  EXPECT_EQ(rt->live_workers(), 0);
}

// With no pause the worker runs to completion inside start_thread and is never counted as live
// afterwards.
TEST_F(ThreadTest, AWorkerThatNeverSleepsHasFinishedWhenStartThreadReturns) {
  rt->start_thread([this] { stamp("all"); });
  EXPECT_EQ(log, (std::vector<std::string>{"all@0"}));
  EXPECT_EQ(rt->live_workers(), 0);
}

// c's deadline of 50 comes first. At 100 the timer and both sleepers are due: the timer runs
// first, then a before b in the order they were started.
TEST_F(ThreadTest, SleepersWakeByDeadlineThenByStartOrderAndAfterTheTimers) {
  rt->set_timer(handle(), "gzzt", 100, [this] { stamp("timer"); });
  for (const char* name : {"a", "b"}) {
    rt->start_thread([this, name] {
      rt->pause_thread(100);
      stamp(name);
    });
  }
  rt->start_thread([this] {
    rt->pause_thread(50);
    stamp("c");
  });
  rt->advance(100);
  EXPECT_EQ(log, (std::vector<std::string>{"c@50", "timer@100", "a@100", "b@100"}));
}

// A worker started from a worker runs until its own first pause before its starter resumes, which
// puts "inner@0" between "outer@0" and "outer after start@0".
TEST_F(ThreadTest, AWorkerMayStartAWorker) {
  rt->start_thread([this] {
    stamp("outer");
    rt->start_thread([this] {
      stamp("inner");
      rt->pause_thread(10);
      stamp("inner end");
    });
    stamp("outer after start");
    rt->pause_thread(20);
    stamp("outer end");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"outer@0", "inner@0", "outer after start@0"}));
  // Both workers are now asleep, inner until 10 and outer until 20.
  EXPECT_EQ(rt->live_workers(), 2);
  rt->advance(20);
  EXPECT_EQ(log, (std::vector<std::string>{"outer@0", "inner@0", "outer after start@0",
                                           "inner end@10", "outer end@20"}));
}

// A zero or negative pause neither moves the clock nor yields, on the test's thread and in a
// worker alike, so the worker finishes within start_thread.
TEST_F(ThreadTest, PauseOfZeroOrLessReturnsAtOnceEverywhere) {
  rt->pause_thread(0);
  rt->pause_thread(-5);
  EXPECT_EQ(rt->now(), 0);
  rt->start_thread([this] {
    rt->pause_thread(0);
    rt->pause_thread(-1);
    stamp("worker");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"worker@0"}));
  EXPECT_EQ(rt->live_workers(), 0);
}

// A pause on the UI thread advances the clock like advance does. Timers and workers due up to and
// including 200 run inside it: the timer at 100 and 200, and the worker at 150.
TEST_F(ThreadTest, PauseOnTheUiThreadAdvancesTheClock) {
  rt->set_timer(handle(), "gzzt", 100, [this] { stamp("timer"); });
  rt->start_thread([this] {
    rt->pause_thread(150);
    stamp("worker");
  });
  rt->pause_thread(200);
  EXPECT_EQ(rt->now(), 200);
  EXPECT_EQ(log, (std::vector<std::string>{"timer@100", "worker@150", "timer@200"}));
}

// The worker's loop takes 100 steps of 10 ms and finishes at exactly 1000, not at 999. The timer
// with a 10 ms period fires 100 times during advance to 1000 and 100 more inside the UI-thread
// loop, for 200 in all.
TEST_F(ThreadTest, WaitingLoopTakesExactlyItsTimeOnAWorkerAndOnTheUiThread) {
  int32_t steps = 0;
  rt->set_timer(handle(), "gzzt", 10, [&] { ++steps; });
  rt->start_thread([this] {
    wait_unless_flag(1000);
    stamp("worker");
  });
  rt->advance(999);
  EXPECT_TRUE(log.empty());
  rt->advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"worker@1000"}));

  wait_unless_flag(1000);  // on the UI thread: timers run inside it
  EXPECT_EQ(rt->now(), 2000);
  EXPECT_EQ(steps, 200);
}

// The timer sets the flag at 255 while the worker sleeps until 260. The worker wakes at 260,
// pumps, then sees the flag at the loop check, so it stamps at 260 rather than at 1000.
TEST_F(ThreadTest, WaitingLoopReturnsWithinOneStepOfTheFlag) {
  std::atomic<int32_t> flag{0};
  rt->set_timer(handle(), "gzzt", 255, [&] { flag = 1; });
  rt->start_thread([&] {
    wait_unless_flag(1000, &flag);
    stamp("worker");
  });
  rt->advance(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"worker@260"}));
  flag = 1;
  const int64_t before = rt->now();
  // The flag is checked before the first step, so a set flag returns without touching the clock.
  wait_unless_flag(1000, &flag);  // already set: returns at once
  EXPECT_EQ(rt->now(), before);
}

// Quiet stretches are skipped, but never past an action a worker posted or a timer it set.
TEST_F(ThreadTest, WhatAWorkerQueuesRunsOnTheTestsThreadAtTheNextStep) {
  // The posted action runs on the test's thread when the clock is at 50. The timer, set at 50 with
  // a 70 ms period, fires once at 120 and kills itself there. The worker wakes at 50 + 500 = 550.
  rt->start_thread([this] {
    rt->pause_thread(50);
    rt->post(
        [this] { stamp(rt->on_ui_thread() ? "posted on the UI thread" : "posted elsewhere"); });
    rt->set_timer(handle(), "xxzt", 70, [this] {
      stamp("timer");
      rt->kill_timer(handle(), "xxzt");
    });
    rt->pause_thread(500);
    stamp("worker");
  });
  rt->advance(10'000);
  EXPECT_EQ(log,
            (std::vector<std::string>{"posted on the UI thread@50", "timer@120", "worker@550"}));
}

// advance_until stops at 1234, the first millisecond at which done is set. With a condition that
// never holds, it spends its full 100 ms limit and returns false, leaving the clock at 1334.
TEST_F(ThreadTest, AdvanceUntilStopsAtTheFirstMillisecondTheConditionHolds) {
  std::atomic<int32_t> done{0};
  rt->start_thread([&] {
    rt->pause_thread(1234);
    done = 1;
  });
  EXPECT_TRUE(rt->advance_until([&] { return done.load() != 0; }, 5000));
  EXPECT_EQ(rt->now(), 1234);
  EXPECT_FALSE(rt->advance_until([] { return false; }, 100));
  EXPECT_EQ(rt->now(), 1334);
}

TEST_F(ThreadTest, AWorkersWritesReachTheObserverInOrder) {
  load();
  std::vector<Text> seen;
  // The observer keeps only content writes to EDIT, so each set from the worker shows up once and
  // in order.
  rt->add_write_observer([&](ComponentAddress address, Prop prop, const Value& value) {
    if (address == at(EDIT) && prop == Prop::content) {
      seen.push_back(platform::value_as_text_bytes(value));
    }
  });
  rt->start_thread([this] {
    Text content;
    for (char c : std::string("abcd")) {
      content += c;
      rt->model().set(at(EDIT), Prop::content, content);
      // In the last round content has 4 characters, so the second argument is 3, the value then
      // expected in selection_start.
      rt->exui_zhixuanzhongxinxi_EditboxEx(at(EDIT), static_cast<int32_t>(content.size()) - 1, 1);
      rt->pause_thread(100);
    }
  });
  rt->advance(1000);
  EXPECT_EQ(seen, (std::vector<Text>{"a", "ab", "abc", "abcd"}));
  EXPECT_EQ(get_int(EDIT, Prop::selection_start), 3);
}

// The worker keeps writing for 50 rounds, 10 ms apart. The window is closed partway through. Every
// write after that must be dropped without reaching the observer, and the window's properties must
// read as unset or empty.
TEST_F(ThreadTest, WritesAfterTheWindowIsDestroyedAreDropped) {
  load();
  int writes_seen = 0;
  rt->add_write_observer([&](ComponentAddress, Prop, const Value&) { ++writes_seen; });
  std::atomic<int32_t> rounds{0};
  rt->start_thread([&] {
    for (int i = 0; i < 50; ++i) {
      rt->model().set(at(BUTTON), Prop::caption, Text("step ") + std::to_string(i));
      rt->exui_charuwenben_EditboxEx(at(EDIT), -1, "x");
      rt->exui_jiaruxiangmu_ComboboxEx(at(COMBO), "item");
      rounds = i + 1;
      rt->pause_thread(10);
    }
  });
  rt->advance(100);
  rt->close_design_window(WINDOW);
  const int before = writes_seen;
  rt->advance(1000);
  // Closing the window does not stop the worker. It still finishes all 50 rounds by the second
  // advance.
  EXPECT_EQ(rounds.load(), 50);  // the worker ran to its end
  EXPECT_EQ(rt->live_workers(), 0);
  EXPECT_EQ(writes_seen, before);
  EXPECT_FALSE(rt->model().window_exists(WINDOW));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(get(BUTTON, Prop::caption)));
  EXPECT_EQ(get_text(EDIT, Prop::content), "");
}

// None of the minute-long pauses is reached by advancing. Resetting the runtime ends every sleep
// at once, so each of the 3 workers loops 1000 times, for 3000 in total. reset also joins them
// before it returns, so finished is 3 right after it.
TEST_F(ThreadTest, DestroyingTheRuntimeEndsEverySleepAndJoinsTheWorkers) {
  std::atomic<int32_t> finished{0};
  std::atomic<int32_t> loops{0};
  SimRuntime* runtime = rt.get();  // rt reads null while it is being reset
  for (int i = 0; i < 3; ++i) {
    rt->start_thread([&, runtime] {
      for (int n = 0; n < 1000; ++n) {
        runtime->pause_thread(60'000);  // a minute each, never reached by the test
        ++loops;
      }
      ++finished;
    });
  }
  rt->advance(10);
  EXPECT_EQ(rt->live_workers(), 3);
  rt.reset();
  EXPECT_EQ(finished.load(), 3);
  EXPECT_EQ(loops.load(), 3000);
}

// Sound records made in a worker carry the virtual time at which it was awake, here 40. Their
// order fields increase across the different record lists in call order.
TEST_F(ThreadTest, RecordsFromWorkersCarryTheVirtualTime) {
  rt->start_thread([this] {
    rt->pause_thread(40);
    rt->play_sound_data("RIFF");
    rt->stop_all_sound();
    rt->play_mp3_files(2, "ring.mp3");
  });
  rt->advance(100);
  ASSERT_EQ(rt->sounds_played().size(), 1u);
  EXPECT_EQ(rt->sounds_played()[0].at, 40);
  ASSERT_EQ(rt->stops().size(), 1u);
  EXPECT_EQ(rt->stops()[0].at, 40);
  ASSERT_EQ(rt->mp3_plays().size(), 1u);
  EXPECT_LT(rt->sounds_played()[0].order, rt->stops()[0].order);
  EXPECT_LT(rt->stops()[0].order, rt->mp3_plays()[0].order);
}

using ThreadDeathTest = ThreadTest;

// The worker blocks on a condition variable that is never signalled, outside any runtime pause.
// With a 200 ms limit the runtime aborts with "worker ran too long". The threadsafe death-test
// style is needed because the statement starts threads.
TEST_F(ThreadDeathTest, AWorkerBlockedOutsideTheRuntimeAbortsTheTestWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SimRuntime local("/tmp");
        local.set_stuck_worker_limit(std::chrono::milliseconds(200));
        std::mutex m;
        std::condition_variable never;
        local.start_thread([&] {
          std::unique_lock<std::mutex> lock(m);
          never.wait(lock, [] { return false; });
        });
      },
      "worker ran too long");
}

// Calling advance from a worker rather than from the test's thread aborts with a message
// containing "off the test's".
TEST_F(ThreadDeathTest, AdvanceOffTheUiThreadAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SimRuntime local("/tmp");
        local.start_thread([&] { local.advance(10); });
      },
      "off the test's");
}

}  // namespace
}  // namespace sim_test
