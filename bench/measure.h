// Ratios of CPU cost that a busy machine cannot fake: each side's cost is
// the CPU time of this thread (time spent waiting for a core is not
// counted), the two sides are measured in alternating rounds so that both
// see the same load, and the ratio is the median over the rounds.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kov::bench {

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds();

// CPU seconds per call of `f`, from as many calls as fill `min_cpu`.
double CostPerCall(const std::function<void()>& f, double min_cpu);

struct Ratio {
  double median = 0;           // over the rounds of the last measurement
  std::vector<double> rounds;  // of that measurement, sorted
  int measurements = 0;        // 1, or more when a miss was measured again
};

// The ratio cost(theirs) / cost(ours), median of `rounds` alternating
// rounds. When `met` says the median misses, it is measured again, up to
// three times in all, each over twice the rounds of the one before and
// one more (7, 15, 31), so that a spell of load that spoilt a measurement
// is outlasted by the next; the last figure stands.
Ratio MeasureRatio(const std::function<void()>& ours, const std::function<void()>& theirs,
                   const std::function<bool(double)>& met, int rounds = 7, double min_cpu = 0.02);

// One line of a targets table: what, kov's figure, the peer's, the ratio
// and the target, then "met" or "MISSED".
struct TargetLine {
  std::string what;
  std::string ours;
  std::string peer;
  std::string ratio;
  std::string target;
  bool met = true;
  // Whether --check holds the run to it; a target still out of reach is
  // printed, met or missed, without failing the check.
  bool checked = true;
};
void PrintTargets(const std::string& title, const std::vector<TargetLine>& lines);

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kov::bench
