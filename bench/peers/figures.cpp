/*
 * Reduces timing samples to medians and formats them for printing. CellTable keeps one row per
 * cell in first-named order, each row holding one sample list per library; print takes each list's
 * median and compares column 0, the project, with the quickest peer through format_ratio. The
 * number formatters keep every printed figure to about three significant digits.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace peers {

// Taken by value, so sorting leaves the caller's samples in their order; an even count averages
// the two middle values: {1, 3, 5, 7} gives 4.
double median(std::vector<double> samples) {
  if (samples.empty()) return NAN;
  std::sort(samples.begin(), samples.end());
  size_t middle = samples.size() / 2;
  if (samples.size() % 2) return samples[middle];
  return (samples[middle - 1] + samples[middle]) / 2;
}

namespace {

// Decimals shrink as the value grows: 123.4 gives "123", 12.34 gives "12.3", 1.234 gives "1.23".
std::string three_digits(double value, const char* unit) {
  char text[32];
  if (value >= 100)
    std::snprintf(text, sizeof text, "%.0f %s", value, unit);
  else if (value >= 10)
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
  else
    std::snprintf(text, sizeof text, "%.2f %s", value, unit);
  return text;
}

// Three significant digits, then whole numbers with separators.
std::string ratio_number(double ratio) {
  char text[32];
  if (ratio < 10) {
    std::snprintf(text, sizeof text, "%.1f", ratio);
    return text;
  }
  if (ratio < 100) {
    std::snprintf(text, sizeof text, "%.0f", ratio);
    return text;
  }
  // The scale keeps three leading digits: 4217 has floor(log10) = 3, so the scale is 10 and the
  // result is 422 * 10 = 4,220.
  double scale = std::pow(10.0, std::floor(std::log10(ratio)) - 2);
  return with_commas(static_cast<uint64_t>(std::llround(ratio / scale) * scale));
}

}  // namespace

std::string format_duration(double ns) {
  if (std::isnan(ns)) return "-";
  if (ns < 1e3) return three_digits(ns, "ns");
  if (ns < 1e6) return three_digits(ns / 1e3, "us");
  if (ns < 1e9) return three_digits(ns / 1e6, "ms");
  return three_digits(ns / 1e9, "s");
}

std::string format_ratio(double project_ns, double peer_ns) {
  // A missing or non-positive time gives "-" instead of a ratio that would divide by zero or mean
  // nothing.
  if (std::isnan(project_ns) || std::isnan(peer_ns) || project_ns <= 0 || peer_ns <= 0) return "-";
  if (project_ns <= peer_ns) return ratio_number(peer_ns / project_ns) + "x faster";
  return ratio_number(project_ns / peer_ns) + "x slower";
}

std::string with_commas(uint64_t number) {
  std::string digits = std::to_string(number), grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit with a multiple of three digits left after it: "1234567" gets
    // one at i = 1 and one at i = 4, giving "1,234,567".
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

CellTable::CellTable(std::vector<std::string> libraries) : libraries_(std::move(libraries)) {}

CellTable::Row& CellTable::row(const std::string& cell) {
  // A linear search; the returned reference is used at once, as a later push_back may move the
  // rows.
  for (Row& r : rows_)
    if (r.cell == cell) return r;
  // A new row gets one empty sample list per library, so any library index below that count can be
  // added to.
  rows_.push_back(Row{cell, std::vector<std::vector<double>>(libraries_.size())});
  return rows_.back();
}

void CellTable::add(const std::string& cell, size_t library, double ns) {
  row(cell).samples[library].push_back(ns);
}

double CellTable::median_of(const std::string& cell, size_t library) const {
  // A cell never named, or a library index past the row's lists, gives NaN.
  for (const Row& r : rows_)
    if (r.cell == cell && library < r.samples.size()) return median(r.samples[library]);
  return NAN;
}

double CellTable::fastest_peer(const std::string& cell, size_t& library) const {
  double best = NAN;
  library = 0;
  // Starts at 1 to leave the project out; with strict less-than, a tie keeps the lower index, and
  // with no peer medians the result is NaN with library 0.
  for (size_t i = 1; i < libraries_.size(); ++i) {
    double m = median_of(cell, i);
    if (!std::isnan(m) && (std::isnan(best) || m < best)) {
      best = m;
      library = i;
    }
  }
  return best;
}

void CellTable::print() const {
  // At least 4 wide, so the "cell" heading fits.
  size_t label_width = 4;
  for (const Row& r : rows_) label_width = std::max(label_width, r.cell.size());
  std::printf("%-*s", static_cast<int>(label_width), "cell");
  for (const std::string& library : libraries_) std::printf(" %11s", library.c_str());
  std::printf("   project vs fastest peer\n");
  for (const Row& r : rows_) {
    std::printf("%-*s", static_cast<int>(label_width), r.cell.c_str());
    std::vector<double> medians;
    for (const auto& samples : r.samples) medians.push_back(median(samples));
    for (double m : medians) std::printf(" %11s", format_duration(m).c_str());
    size_t fastest = 0;
    for (size_t i = 1; i < medians.size(); ++i)
      if (!std::isnan(medians[i]) && (fastest == 0 || medians[i] < medians[fastest])) fastest = i;
    // The comparison is printed only when both the project and some peer have a median.
    if (fastest && !std::isnan(medians[0]))
      std::printf("   %s than %s", format_ratio(medians[0], medians[fastest]).c_str(),
                  libraries_[fastest].c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace peers
