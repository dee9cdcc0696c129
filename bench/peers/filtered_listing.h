// The store's filtered listing (keys holding a value, within one section) on one section of
// growing size: the project alone, with the growth from one size to the next.
#pragma once

#include <string>

namespace peers {

void run_filtered_listing(const std::string& work_dir, int repetitions);

}  // namespace peers
