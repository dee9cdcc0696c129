/*
 * Counts failed checks in one file-wide counter and prints each failure with its library to
 * stderr.
 */
#include "checks.h"

#include <cstdio>

namespace peers {

namespace {
int failures = 0;
}

void check(bool ok, const std::string& library, const std::string& what) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "CHECK FAILED: %s: %s\n", library.c_str(), what.c_str());
}

int check_failures() { return failures; }

}  // namespace peers
