// The small services: waiting with event processing, and testing that a file exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "assistant/services.h"
#include "platform/files.h"
#include "platform/sim/sim_runtime.h"

namespace assistant {
namespace {

class Services : public ::testing::Test {
 protected:
  // The simulated runtime is rooted at the system temp directory and lives as long as each test.
  Services() : sim_(std::filesystem::temp_directory_path().string()) {}
  platform::sim::SimRuntime sim_;
};

TEST_F(Services, WaitWithoutAFlagTakesTheWholeTime) {
  const struct {
    int32_t milliseconds;
    int64_t waited;
  } cases[] = {{1000, 1000}, {15, 20}, {0, 0}, {-5, 0}};
  for (const auto& c : cases) {
    const int64_t before = sim_.now();
    wait_unless_flag(c.milliseconds);
    EXPECT_EQ(sim_.now() - before, c.waited) << c.milliseconds;
  }
}

TEST_F(Services, WaitEndsWithinOneStepOfTheFlagBeingSet) {
  std::atomic<int32_t> flag{0};
  sim_.start_thread([&flag] {
    // The other thread sets the flag 305 ms into the wait.
    platform::runtime().pause_thread(305);
    flag.store(1);
  });
  const int64_t before = sim_.now();
  wait_unless_flag(1000, &flag);
  EXPECT_GE(sim_.now() - before, 305);
  // The wait notices the flag at its next step, between 305 and 315 ms.
  EXPECT_LE(sim_.now() - before, 315);

  const int64_t again = sim_.now();
  wait_unless_flag(1000, &flag);
  EXPECT_EQ(sim_.now(), again) << "a flag already set returns at once";
}

TEST_F(Services, FileExists) {
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::string file =
      folder + "/assistant_services_file_exists_" + std::to_string(getpid()) + ".mp3";
  ASSERT_TRUE(platform::write_whole_file(file, "x"));
  EXPECT_TRUE(file_exists(file));
  ASSERT_TRUE(platform::delete_file(file));
  EXPECT_FALSE(file_exists(file));
  // An empty path is reported as missing.
  EXPECT_FALSE(file_exists(""));
}

}  // namespace
}  // namespace assistant
