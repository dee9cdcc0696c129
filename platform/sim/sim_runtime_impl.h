// The parts of the simulated runtime, each with its own lock, and the stepping that moves them in
// virtual time. Shared by the runtime's source files only.
//
// No part calls out while it holds its lock, so no two of these locks are ever held together and
// none is held while a handler, a timer's procedure or a posted action runs. The one taken under
// another's is the observers' lock, under the component model's (the model calls its observer with
// its lock held); nothing takes the model's lock under the observers'.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_effects.h"
#include "platform/sim/sim_events.h"
#include "platform/sim/sim_runtime.h"
#include "platform/sim/sim_workers.h"

namespace platform::sim {

struct SimRuntime::Impl {
  Impl(SimRuntime& owner, Text directory, uint32_t start_uptime)
      : self(owner),
        program_directory(std::move(directory)),
        ui_thread(std::this_thread::get_id()),
        clock(start_uptime),
        timers(clock),
        workers(clock),
        events([this](int32_t window) { destroy_window(window); }),
        effects(clock) {}

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread; }

  // Runs the handler bound to the event as an event being handled.
  void deliver(ComponentAddress address, Event event, int32_t argument = 0) {
    events.as_event([&] { self.deliver_event(address, event, argument); });
  }
  // Drops the window's later writes, unbinds its handlers, kills its timers and removes its tray
  // icon.
  void destroy_window(int32_t window);

  // One step of advance(): posted actions, 1 ms, due timers, due sleepers.
  void step();
  void advance(int64_t milliseconds);
  void advance_to(int64_t target);

  // Sees every component write: the test's observers, then a restored window is centred.
  void on_write(ComponentAddress address, Prop prop, const Value& value);

  SimRuntime& self;
  const Text program_directory;
  const std::thread::id ui_thread;
  VirtualClock clock;
  TimerTable timers;
  WorkerScheduler workers;
  EventQueue events;
  EffectsRecord effects;

  std::mutex observer_mutex;
  std::vector<ComponentModel::Observer> observers;

 private:
  void fire_due_timers();
  int64_t next_due();
};

}  // namespace platform::sim
