// Named timers on the virtual clock.
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace sim_test {
namespace {

class TimerTest : public SimFixture {
 protected:
  // Every timer test starts with load(), so handle() refers to a loaded window.
  void SetUp() override { load(); }
  // A procedure that logs "<name>@<now>".
  std::function<void()> tick(const std::string& name) {
    // Each call returns a new procedure that logs its name with the virtual time at which it runs.
    return [this, name] { log.push_back(name + "@" + std::to_string(rt->now())); };
  }
};

// 999 + 2501 = 3500, so the timer fires at 1000, 2000 and 3000, and it is still running
// afterwards.
TEST_F(TimerTest, FiresFirstAfterOnePeriodThenEveryPeriod) {
  rt->set_timer(handle(), "gzzt", 1000, tick("w"));
  rt->advance(999);
  EXPECT_TRUE(log.empty());
  rt->advance(2501);
  EXPECT_EQ(log, (std::vector<std::string>{"w@1000", "w@2000", "w@3000"}));
  EXPECT_TRUE(rt->timer_running("gzzt"));
}

// Resetting at 600 drops procedure a and restarts the period, so b fires at 1600 and 2600 within
// the 2600 ms advanced.
TEST_F(TimerTest, SettingARunningTimerRestartsIt) {
  rt->set_timer(handle(), "pkjm", 1000, tick("a"));
  rt->advance(600);
  rt->set_timer(handle(), "pkjm", 1000, tick("b"));  // same name: replaces and restarts
  rt->advance(2000);
  EXPECT_EQ(log, (std::vector<std::string>{"b@1600", "b@2600"}));
}

// Each name keeps its own schedule: g at 300, 600 and 900, and x at 500 and 1000.
TEST_F(TimerTest, NamesAreIndependent) {
  rt->set_timer(handle(), "gzzt", 300, tick("g"));
  rt->set_timer(handle(), "xxzt", 500, tick("x"));
  rt->advance(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"g@300", "x@500", "g@600", "g@900", "x@1000"}));
}

// The timer fires once at 1000 and is killed at 1500. Killing an unknown name changes nothing.
TEST_F(TimerTest, KillStopsItAndKillingAnUnknownNameIsHarmless) {
  rt->set_timer(handle(), "gzzt", 1000, tick("w"));
  rt->advance(1500);
  rt->kill_timer(handle(), "gzzt");
  rt->kill_timer(handle(), "nothing");
  EXPECT_FALSE(rt->timer_running("gzzt"));
  rt->advance(5000);
  EXPECT_EQ(log, (std::vector<std::string>{"w@1000"}));
}

// g kills itself on its third tick at 300. x at 250 replaces itself with period 400, so x2 fires
// at 650, and its next tick at 1050 is past the end. It also starts pkjm, which fires at 260 and
// kills itself.
TEST_F(TimerTest, AProcedureMayKillItselfOrRestartItselfOrStartAnother) {
  int ticks = 0;
  rt->set_timer(handle(), "gzzt", 100, [&] {
    log.push_back("g@" + std::to_string(rt->now()));
    if (++ticks == 3) rt->kill_timer(handle(), "gzzt");
  });
  rt->set_timer(handle(), "xxzt", 250, [&] {
    log.push_back("x@" + std::to_string(rt->now()));
    rt->set_timer(handle(), "xxzt", 400, tick("x2"));  // restart itself with another procedure
    rt->set_timer(handle(), "pkjm", 10, [&] {
      log.push_back("p@" + std::to_string(rt->now()));
      rt->kill_timer(handle(), "pkjm");
    });
  });
  rt->advance(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"g@100", "g@200", "x@250", "p@260", "g@300", "x2@650"}));
  EXPECT_FALSE(rt->timer_running("gzzt"));
  EXPECT_FALSE(rt->timer_running("pkjm"));
  EXPECT_TRUE(rt->timer_running("xxzt"));
}

// p fires at 50 on its own. At 100 all three are due, and they fire in the order they were set: x,
// g, then p.
TEST_F(TimerTest, TimersDueTogetherFireInTheOrderTheyWereSet) {
  rt->set_timer(handle(), "xxzt", 100, tick("x"));
  rt->set_timer(handle(), "gzzt", 100, tick("g"));
  rt->set_timer(handle(), "pkjm", 50, tick("p"));
  rt->advance(100);
  EXPECT_EQ(log, (std::vector<std::string>{"p@50", "x@100", "g@100", "p@100"}));
}

// A procedure that waits (on the UI thread, so the wait is itself an advance) lets other timers
// fire meanwhile, but not itself again; once it returns it fires again if it is due.
TEST_F(TimerTest, AProcedureThatWaitsIsNotReenteredButOthersFire) {
  // g pauses 250 ms on its first tick, from 100 to 350. Meanwhile x fires at 120 and 240, but g's
  // ticks due at 200 and 300 are not re-entered. After returning, g fires again at 350 and then
  // keeps a 100 ms period from there, so its next tick is at 450. max_depth stays 1.
  int depth = 0;
  int max_depth = 0;
  rt->set_timer(handle(), "gzzt", 100, [&] {
    ++depth;
    max_depth = std::max(max_depth, depth);
    log.push_back("g@" + std::to_string(rt->now()));
    if (rt->now() == 100) rt->pause_thread(250);
    --depth;
  });
  rt->set_timer(handle(), "xxzt", 120, tick("x"));
  rt->advance(500);
  EXPECT_EQ(max_depth, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"g@100", "x@120", "x@240", "g@350", "x@360", "g@450",
                                           "x@480"}));
}

TEST_F(TimerTest, TimersDieWithTheirWindow) {
  const intptr_t h = handle();
  rt->set_timer(h, "gzzt", 100, tick("w"));
  // A timer with handle 0 is tied to no window, so it survives the close and keeps firing at 100,
  // 200 and 300.
  rt->set_timer(0, "xxzt", 100, tick("thread"));  // a timer of no window
  rt->advance(100);
  rt->close_design_window(WINDOW);
  EXPECT_FALSE(rt->timer_running("gzzt"));
  EXPECT_EQ(rt->native_window_handle(WINDOW), 0);
  // Once the window is gone, setting a timer on its old handle starts nothing.
  rt->set_timer(h, "gzzt", 100, tick("late"));  // the window is gone: nothing happens
  rt->advance(200);
  EXPECT_FALSE(rt->timer_running("gzzt"));
  EXPECT_EQ(log, (std::vector<std::string>{"w@100", "thread@100", "thread@200", "thread@300"}));
}

// handle() is nonzero and differs from WINDOW. Asking for the native handle of window 2, which
// does not exist, gives 0.
TEST_F(TimerTest, TheNativeHandleIsNotTheWindowNumber) {
  EXPECT_NE(handle(), 0);
  EXPECT_NE(handle(), WINDOW);
  EXPECT_EQ(rt->native_window_handle(2), 0);  // no such window
}

}  // namespace
}  // namespace sim_test
