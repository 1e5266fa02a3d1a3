// Benchmarks that judge themselves: each figure a benchmark measures is recorded with its budget and a
// reference measured in the same run, printed once every benchmark has run, and the program exits 1 when a
// budget is missed.
//
//   Judge("tone render, square wave, p99", p99_us, "us", Bound::AtMost, 20.0,
//         {"a plain square wave, p99", plain_us});
//
// `--budget-scale X` (or `--budget-scale=X`) on the command line scales every budget: an upper bound is
// multiplied by X, a lower bound divided by it, an exact one (a count that must be 0) stays. A figure
// recorded again under the same name replaces the earlier one (Google Benchmark runs a benchmark more than
// once while it settles on an iteration count; the last run is the one it reports).
//
// The verdict lines start with "[ok]", "[MISSED]" or "[n/a]" (a figure this machine cannot make, which
// misses nothing); scripts/bench.sh collects them. bench_judge judges lines from a script the same way.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vorlune::bench {

// Microseconds on the steady clock since `start`.
inline double MicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

class Samples;
// Runs `step` once per benchmark iteration (State: benchmark::State), each timed on its own, in
// microseconds; the first kMaxTimedSamples are kept.
template <typename State, typename Step>
Samples TimeIterations(State& state, Step step);
inline constexpr std::size_t kMaxTimedSamples = std::size_t{1} << 20;

// The samples of one figure (the times of single frames, single presses), for their quantiles, their
// largest and the share of them over a budget.
class Samples {
 public:
  void Reserve(std::size_t n) { values_.reserve(n); }
  void Add(double value) {
    values_.push_back(value);
    sorted_ = false;
  }
  std::size_t Count() const { return values_.size(); }
  // The nearest-rank quantile: the least sample that at least `share` of the samples do not exceed (0.5:
  // the median, 0.99: the p99). 0 without samples.
  double Quantile(double share) const {
    if (values_.empty()) return 0.0;
    Sort();
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values_.size())));
    return values_[std::clamp<std::size_t>(rank, 1, values_.size()) - 1];
  }
  double Max() const { return Quantile(1.0); }
  // The percentage of the samples above `limit`.
  double PercentAbove(double limit) const {
    if (values_.empty()) return 0.0;
    Sort();
    const auto over = values_.end() - std::upper_bound(values_.begin(), values_.end(), limit);
    return 100.0 * static_cast<double>(over) / static_cast<double>(values_.size());
  }
  // Counters PREFIX_n, PREFIX_p50_UNIT, PREFIX_p99_UNIT and PREFIX_max_UNIT on a Google Benchmark state.
  template <typename State>
  void Report(State& state, const std::string& prefix, const std::string& unit) const {
    if (values_.empty()) return;
    state.counters[prefix + "_n"] = static_cast<double>(Count());
    state.counters[prefix + "_p50_" + unit] = Quantile(0.5);
    state.counters[prefix + "_p99_" + unit] = Quantile(0.99);
    state.counters[prefix + "_max_" + unit] = Max();
  }

 private:
  void Sort() const {
    if (!sorted_) std::sort(values_.begin(), values_.end());
    sorted_ = true;
  }
  mutable std::vector<double> values_;
  mutable bool sorted_ = true;
};

enum class Bound { AtMost, AtLeast, Exactly };

struct Reference {
  Reference() = default;
  Reference(std::string what_, double value_, std::string unit_ = {})
      : what(std::move(what_)), value(value_), unit(std::move(unit_)) {}
  // A reference that another benchmark of the run measures and notes (Note) under this name.
  static Reference Noted(std::string what_, std::string unit_ = {}) {
    return Reference(std::move(what_), std::nan(""), std::move(unit_));
  }
  std::string what;  // what was measured beside the figure, in the same run
  double value = 0.0;
  std::string unit;  // empty: the figure's
};

// Notes a value measured as the reference of figures that other benchmarks judge (Reference::Noted).
void Note(const std::string& what, double value);

template <typename State, typename Step>
Samples TimeIterations(State& state, Step step) {
  Samples us;
  us.Reserve(std::min<std::size_t>(static_cast<std::size_t>(state.max_iterations), kMaxTimedSamples));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const double elapsed = MicrosecondsSince(start);
    if (us.Count() < kMaxTimedSamples) us.Add(elapsed);
  }
  return us;
}

// Records a figure with its budget and reference; the unit is the figure's, the budget's and the reference's.
void Judge(const std::string& figure, double value, const std::string& unit, Bound bound, double budget,
           const Reference& reference);
// A figure that could not be made on this machine (no display, a library not built in): shown, not missed.
void NotMeasured(const std::string& figure, const std::string& why);
// A figure that should have been made and was not (the program under test did not start): missed, whatever
// is recorded under its name afterwards.
void Failed(const std::string& figure, const std::string& why);

// Reads and removes --budget-scale from the command line. False (with a message) for a bad value.
bool TakeBudgetScale(int& argc, char** argv);
double BudgetScale();

// Prints every recorded figure with its verdict; 1 when a budget was missed, else 0.
int PrintVerdicts();

}  // namespace vorlune::bench
