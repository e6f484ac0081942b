// kov_bench: the ANSI driver beside libvterm on the issue's art pages and a
// stress stream, and the renderer's bytes and time per frame. After the
// benchmarks it prints the ratios and figures measured in this run; with
// --check it exits 1 when one misses its target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ansi_bench.h"
#include "bench/frames.h"
#include "bench/render_bench.h"
#include "bench/streams.h"

namespace kov::bench {

namespace {

constexpr double kLeastRatio = 3.0;  // kov's bytes per second over libvterm's
constexpr std::size_t kStressBytes = std::size_t{1} << 20;

// The console reporter, keeping each benchmark's bytes per second.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && rate != run.counters.end()) {
        rates_[run.benchmark_name()].push_back(rate->second.value);
      }
    }
  }
  // The best over repetitions: other work on the machine only ever slows a
  // run, so the fastest is the truest; 0 when the benchmark did not run.
  double Rate(const std::string& name) const {
    const auto it = rates_.find(name);
    if (it == rates_.end()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v.back();
  }

 private:
  std::map<std::string, std::vector<double>> rates_;
};

std::vector<NamedStream> Streams(const std::string& dat) {
  std::vector<NamedStream> streams;
  for (int entry = 1; entry <= 3; ++entry) {
    streams.push_back({"art" + std::to_string(entry), ArtPage(dat, entry)});
  }
  streams.push_back({"stress", StressStream(kStressBytes)});
  for (const NamedStream& s : streams) {
    // libvterm would read a C1 byte as a control where a DOS driver draws a glyph.
    if (std::any_of(s.bytes.begin(), s.bytes.end(), [](char c) { return (c & 0xE0) == 0x80; })) {
      throw std::runtime_error(s.name + " holds a C1 byte; the two sides would differ");
    }
  }
  return streams;
}

// The side-by-side table; false when a ratio misses its target.
bool PrintThroughput(const Collector& c, const std::vector<NamedStream>& streams) {
  bool ok = true;
  std::printf("\nANSI interpretation, same run (MB/s = 10^6 bytes a second)\n");
  std::printf("%-8s %9s %12s %14s %7s\n", "stream", "bytes", "kov MB/s", "libvterm MB/s", "ratio");
  for (const NamedStream& s : streams) {
    const double ours = c.Rate("ansi/kov/" + s.name);
    const double theirs = c.Rate("ansi/libvterm/" + s.name);
    if (ours == 0 || theirs == 0) continue;  // filtered out
    const double ratio = ours / theirs;
    ok = ok && ratio >= kLeastRatio;
    std::printf("%-8s %9zu %12.1f %14.1f %6.1fx%s\n", s.name.c_str(), s.bytes.size(), ours / 1e6,
                theirs / 1e6, ratio, ratio >= kLeastRatio ? "" : "  < 3x: missed");
  }
  return ok;
}

// The bytes table; false when a frame is over its target.
bool PrintFrames(const std::vector<FrameFigure>& figures) {
  bool ok = true;
  std::printf("\nRenderer bytes per frame, 80x50 terminal\n");
  std::printf("%-40s %9s %6s %6s %7s\n", "change", "truecolor", "256", "16", "target");
  for (const FrameFigure& f : figures) {
    const bool met = !f.most || f.truecolor <= *f.most;
    ok = ok && met;
    const std::string target = f.most ? "<= " + std::to_string(*f.most) : "";
    std::printf("%-40s %9zu %6zu %6zu %7s%s\n", f.change.c_str(), f.truecolor, f.c256, f.c16,
                target.c_str(), met ? "" : "  missed");
  }
  return ok;
}

}  // namespace

}  // namespace kov::bench

int main(int argc, char** argv) {
  using namespace kov::bench;
  benchmark::Initialize(&argc, argv);
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else {
      std::fprintf(stderr, "kov_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  const std::string dat = ReadWholeFile(KOV_ISSUE_DIR "/KOV1.DAT");
  const std::vector<NamedStream> streams = Streams(dat);
  // Drawn before any output: the scripted console holds stdout meanwhile.
  const Screens screens = DrawScreens(KOV_ISSUE_DIR "/KOV1.DAT");
  RegisterAnsiBenchmarks(streams);
  RegisterRenderBenchmarks(screens);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  const bool fast = PrintThroughput(collector, streams);
  const bool small = PrintFrames(FrameFigures(screens));
  benchmark::Shutdown();
  return check && !(fast && small) ? 1 : 0;
}
