// The benchmark checks every library's answers once (values read, names listed, files written):
// a fast wrong answer is no figure. Failures are printed as they are found and counted.
#pragma once

#include <string>

namespace peers {

void check(bool ok, const std::string& library, const std::string& what);
int check_failures();

}  // namespace peers
