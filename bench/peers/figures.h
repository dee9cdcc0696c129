// Timing samples, their medians and the printed table: one row per cell, one column per library
// (the project first), and the project's time as a ratio to the fastest peer's.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace peers {

// Nanoseconds the call took.
template <typename Call>
double time_ns(Call&& call) {
  auto start = std::chrono::steady_clock::now();
  call();
  auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count();
}

double median(std::vector<double> samples);
// "6.50 us", "2.72 ms", "1.23 s": three significant digits.
std::string format_duration(double ns);
// "422x faster", "6.3x slower" (an equal time counts as "1.0x faster").
std::string format_ratio(double project_ns, double peer_ns);
// "1,000,000"
std::string with_commas(uint64_t number);

class CellTable {
 public:
  // Column 0 is the project, the others its peers.
  explicit CellTable(std::vector<std::string> libraries);
  // A sample of one repetition; rows appear in the order they were first named.
  void add(const std::string& cell, size_t library, double ns);
  void print() const;
  // The median of one library's samples of a cell; NaN when there are none.
  double median_of(const std::string& cell, size_t library) const;
  // The fastest peer's median of a cell (column 0, the project, left out) and that peer's index.
  double fastest_peer(const std::string& cell, size_t& library) const;

 private:
  struct Row {
    std::string cell;
    std::vector<std::vector<double>> samples;  // per library
  };
  Row& row(const std::string& cell);
  std::vector<std::string> libraries_;
  std::vector<Row> rows_;
};

}  // namespace peers
