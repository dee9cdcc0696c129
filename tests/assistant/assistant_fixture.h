// A fixture for the assistant on the simulated runtime: a temporary program directory, an optional
// settings file written before start, the program's entry run on a SimRuntime, and helpers that
// move virtual time through the introduction and the growth and read the settings file from disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assistant/globals.h"
#include "assistant/main_window_design.h"
#include "assistant/program.h"
#include "common/temp_folder.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/sim/sim_runtime.h"
#include "platform/text.h"

namespace assistant::testing {

class AssistantFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = test_support::make_temp_folder("assistant_test");
    ASSERT_FALSE(directory_.empty());
    reset_globals();
  }

  void TearDown() override {
    stop();
    test_support::remove_temp_folder(directory_);
  }

  // Every global back to its value when the program loads.
  static void reset_globals() {
    settings = nullptr;
    window_closing.store(0);
    cycle_state = STATE_READY_TO_WORK;
    period_start_tick = 0;
    typing_requested.store(0);
    typing_active.store(0);
    strip_hover.store(0);
    strip_expanded.store(0);
  }

  // The program's directory (ASCII, so the same in GBK and in the file system).
  const std::string& directory() const { return directory_; }

  // The settings file's path as the system names it (GBK).
  platform::Text settings_path() const {
    return directory_ + "/" + platform::gbk(SETTINGS_FILE_NAME);
  }

  // Writes the settings file before start; the contents are given in UTF-8 and stored as GBK.
  void write_settings_file(const std::string& utf8_contents) {
    ASSERT_TRUE(platform::write_whole_file(settings_path(), platform::gbk(utf8_contents)));
  }

  // The settings file as it is on disk now, converted to UTF-8.
  std::string settings_file_utf8() const {
    return platform::utf8(platform::read_whole_file(settings_path()));
  }

  // The value of a "key=value" line of the settings file on disk (UTF-8), or nullopt when no line
  // has that key. Sections are not told apart: the assistant keeps one.
  std::optional<std::string> stored_value(const std::string& utf8_key) const {
    const std::string file = settings_file_utf8();
    size_t start = 0;
    while (start < file.size()) {
      size_t end = file.find('\n', start);
      if (end == std::string::npos) end = file.size();
      std::string line = file.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.compare(0, utf8_key.size() + 1, utf8_key + "=") == 0) {
        return line.substr(utf8_key.size() + 1);
      }
      start = end + 1;
    }
    return std::nullopt;
  }

  // Makes and installs the simulated runtime and runs the program's entry: the store is created,
  // the settings file opened, the window loaded and created. The simulated message loop returns
  // at once; from then on the test is the user and the clock.
  void start(uint32_t start_uptime = 1'000'000) {
    sim_ = std::make_unique<platform::sim::SimRuntime>(directory_, start_uptime);
    platform::install_runtime(sim_.get());
    ASSERT_EQ(program_entry(), 0);
  }

  // Runs the exit routines (destroys the store), joins the workers and removes the runtime.
  void stop() {
    if (!sim_) return;
    sim_->run_exit_routines();
    sim_.reset();
    platform::install_runtime(nullptr);
  }

  platform::sim::SimRuntime& sim() { return *sim_; }

  void advance(int64_t milliseconds) { sim_->advance(milliseconds); }

  // Advances in steps of `step` ms until the condition holds; false when it did not within
  // `limit` ms.
  bool advance_until(const std::function<bool()>& condition, int64_t limit = 600'000,
                     int64_t step = 10) {
    for (int64_t waited = 0; !condition(); waited += step) {
      if (waited >= limit) return false;
      sim_->advance(step);
    }
    return true;
  }

  // Component properties, read through the runtime.
  static bool flag(platform::ComponentAddress address, platform::Prop prop) {
    return platform::get_bool(address, prop);
  }
  static int32_t number(platform::ComponentAddress address, platform::Prop prop) {
    return platform::get_int(address, prop);
  }
  // A text property converted to UTF-8, for readable comparisons.
  static std::string text_utf8(platform::ComponentAddress address, platform::Prop prop) {
    return platform::utf8(platform::get_text(address, prop));
  }

  // Waits for the introduction to be typed and its controls to appear, then clicks the enter
  // button. False when the controls did not appear.
  bool finish_intro() {
    if (!advance_until(
            [] { return platform::get_bool(enter_button, platform::Prop::element_shown); },
            60'000)) {
      return false;
    }
    sim_->click(enter_button);
    return true;
  }

  // Waits for the growth to end (the window at its full height and the timer stopped).
  bool finish_growth() {
    return advance_until(
        [this] {
          return !sim_->timer_running("pkjm") &&
                 platform::get_int(main_window, platform::Prop::height) >= GROW_TARGET_HEIGHT;
        },
        10'000);
  }

  // From start to the ready state with the ready text typed, whichever way the start went.
  bool reach_ready() {
    if (!sim_->timer_running("pkjm") &&
        platform::get_int(main_window, platform::Prop::height) < GROW_TARGET_HEIGHT &&
        !finish_intro()) {
      return false;
    }
    if (!finish_growth()) return false;
    return wait_for_typing();
  }

  // Waits until no typing run is active (the prompt text typed out). Meant for one run at a time:
  // while a newer run waits for an older one to stop, no run is active for a moment either.
  bool wait_for_typing(int64_t limit = 60'000) {
    return advance_until([] { return typing_active.load() == 0; }, limit);
  }

 private:
  std::string directory_;
  std::unique_ptr<platform::sim::SimRuntime> sim_;
};

}  // namespace assistant::testing
