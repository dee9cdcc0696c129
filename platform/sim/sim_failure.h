// How the simulated runtime stops a test that misuses it: a message on stderr, then abort, so the
// fault shows where it happened rather than as a hang or a wrong record later.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace platform::sim {

[[noreturn]] inline void fail(const char* message) {
  std::fprintf(stderr, "SimRuntime: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform::sim
