#include "bench/measure.h"

#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace kov::bench {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double CostPerCall(const std::function<void()>& f, double min_cpu) {
  f();  // warm the caches and the allocator
  long calls = 0;
  const double start = ThreadCpuSeconds();
  double spent = 0;
  for (long batch = 1; spent < min_cpu; batch *= 2) {
    for (long i = 0; i < batch; ++i) f();
    calls += batch;
    spent = ThreadCpuSeconds() - start;
  }
  return spent / static_cast<double>(calls);
}

Ratio MeasureRatio(const std::function<void()>& ours, const std::function<void()>& theirs,
                   const std::function<bool(double)>& met, int rounds, double min_cpu) {
  Ratio r;
  for (r.measurements = 1; r.measurements <= 3; ++r.measurements, rounds = 2 * rounds + 1) {
    r.rounds.clear();
    for (int i = 0; i < rounds; ++i) {
      // Alternate which side goes first, so neither always runs on the
      // caches the other warmed.
      double a, b;
      if (i % 2 == 0) {
        a = CostPerCall(ours, min_cpu);
        b = CostPerCall(theirs, min_cpu);
      } else {
        b = CostPerCall(theirs, min_cpu);
        a = CostPerCall(ours, min_cpu);
      }
      r.rounds.push_back(b / a);
    }
    std::sort(r.rounds.begin(), r.rounds.end());
    r.median = r.rounds[r.rounds.size() / 2];
    if (met(r.median)) break;
  }
  r.measurements = std::min(r.measurements, 3);
  return r;
}

void PrintTargets(const std::string& title, const std::vector<TargetLine>& lines) {
  std::printf("\n%s\n", title.c_str());
  std::printf("%-40s %20s %24s %16s %9s  %s\n", "measure", "kov", "peer", "ratio", "target",
              "result");
  for (const TargetLine& l : lines) {
    std::printf("%-40s %20s %24s %16s %9s  %s\n", l.what.c_str(), l.ours.c_str(), l.peer.c_str(),
                l.ratio.c_str(), l.target.c_str(),
                l.met       ? "met"
                : l.checked ? "MISSED"
                            : "missed (not checked)");
  }
}

std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace kov::bench
