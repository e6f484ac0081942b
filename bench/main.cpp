// kov_bench: the ANSI driver beside libvterm on the issue's art pages and
// generated streams of each class, standard output as the art player
// drives it beside the driver alone, and the renderer's bytes per frame.
// The Google Benchmark runs come first (unless --targets-only); then each
// target is measured on its own, as CPU-time ratios over alternating
// rounds, and printed beside its peer. With --check it exits 1 when one
// is missed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ansi_bench.h"
#include "bench/frames.h"
#include "bench/measure.h"
#include "bench/render_bench.h"
#include "bench/streams.h"
#include "dos/conio.h"
#include "term/stdout.h"

namespace kov::bench {

namespace {

constexpr double kLeastDriverRatio = 4.0;  // kov's bytes a second over libvterm's
constexpr double kMostProgramPath = 2.0;   // the art player's way over the driver alone
constexpr std::size_t kGenerated = std::size_t{256} << 10;
constexpr std::size_t kBytewise = std::size_t{16} << 10;
// libvterm 0.1.4 fails on single writes of many megabytes: the generated
// streams reach both sides in pieces of this size.
constexpr std::size_t kChunk = 4096;

std::vector<NamedStream> Streams(const std::string& dat) {
  std::vector<NamedStream> streams;
  for (int entry = 1; entry <= 3; ++entry) {
    streams.push_back({"art" + std::to_string(entry), ArtPage(dat, entry)});
  }
  streams.push_back({"sparse", SparseArt(kGenerated), kChunk});
  streams.push_back({"dense", DenseArt(kGenerated), kChunk});
  streams.push_back({"dense_bytewise", DenseArt(kBytewise), 1});
  streams.push_back({"plain", PlainText(kGenerated), kChunk});
  streams.push_back({"escapes", EscapeHeavy(kGenerated), kChunk});
  streams.push_back({"stress", StressStream(kGenerated), kChunk});
  streams.push_back({"relative", RelativeMoves(kGenerated), kChunk});
  streams.push_back({"truecolor", TrueColour(kGenerated), kChunk});
  streams.push_back({"mixed_bytewise", Mixed(kBytewise), 1});
  for (const NamedStream& s : streams) {
    // libvterm would read a C1 byte as a control where a DOS driver draws a glyph.
    if (std::any_of(s.bytes.begin(), s.bytes.end(), [](char c) { return (c & 0xE0) == 0x80; })) {
      throw std::runtime_error(s.name + " holds a C1 byte; the two sides would differ");
    }
  }
  return streams;
}

double MBps(const NamedStream& s, const std::function<void()>& pass) {
  return static_cast<double>(s.bytes.size()) / CostPerCall(pass, 0.02) / 1e6;
}

std::vector<TargetLine> DriverTargets(const std::vector<NamedStream>& streams) {
  std::vector<TargetLine> lines;
  for (const NamedStream& s : streams) {
    const auto kov = KovPass(s), vterm = LibvtermPass(s);
    const Ratio r = MeasureRatio(kov, vterm, [](double x) { return x >= kLeastDriverRatio; });
    const std::string fed = s.chunk == 1 ? " (a byte a call)" : "";
    lines.push_back({"ANSI, " + s.name + fed, Format("%.0f MB/s", MBps(s, kov)),
                     Format("libvterm %.0f MB/s", MBps(s, vterm)), Format("%.1fx", r.median),
                     Format(">= %.0fx", kLeastDriverRatio), r.median >= kLeastDriverRatio});
  }
  return lines;
}

// The stream repeated to at least 64 KB, so that the reset before each
// pass weighs the same on both sides.
NamedStream Repeated(const NamedStream& s) {
  NamedStream r{s.name, ""};
  while (r.bytes.size() < (std::size_t{64} << 10)) r.bytes += s.bytes;
  return r;
}

// Standard output goes to the console while this runs: nothing is printed.
std::vector<TargetLine> ProgramPathTargets(const std::vector<NamedStream>& streams) {
  std::vector<NamedStream> repeated;
  for (const NamedStream& s : streams) {
    if (s.chunk == 0 || s.name == "dense") repeated.push_back(Repeated(s));  // art pages, dense art
  }
  std::vector<TargetLine> lines;
  ResetConsole();
  AttachStdout();
  for (const NamedStream& s : repeated) {
    const auto driver = KovPass(s), program = ProgramPathPass(s);
    const Ratio r = MeasureRatio(driver, program, [](double x) { return x <= kMostProgramPath; });
    lines.push_back({"stdout a byte at a time, " + s.name, Format("%.0f MB/s", MBps(s, program)),
                     Format("driver alone %.0f MB/s", MBps(s, driver)), Format("%.2fx", r.median),
                     Format("<= %.0fx", kMostProgramPath), r.median <= kMostProgramPath});
  }
  DetachStdout();
  ResetConsole();
  return lines;
}

std::vector<TargetLine> FrameTargets(const std::vector<FrameFigure>& figures) {
  std::vector<TargetLine> lines;
  for (const FrameFigure& f : figures) {
    const bool met = !f.most || (f.in_16 ? f.c16 : f.truecolor) <= *f.most;
    lines.push_back({f.change, Format("%zu / %zu / %zu", f.truecolor, f.c256, f.c16), f.peer,
                     f.peer_bytes
                         ? Format("%.2fx (16: %.2fx)", double(f.truecolor) / double(f.peer_bytes),
                                  double(f.c16) / double(f.peer_bytes))
                         : "",
                     f.most ? Format(f.in_16 ? "<= %zu in 16" : "<= %zu", *f.most) : "", met,
                     f.checked && (f.peer_bytes == 0 || f.in_16)});
  }
  return lines;
}

}  // namespace

}  // namespace kov::bench

int main(int argc, char** argv) {
  using namespace kov::bench;
  benchmark::Initialize(&argc, argv);
  bool check = false, targets_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--targets-only") == 0) {
      targets_only = true;
    } else {
      std::fprintf(stderr, "kov_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  const std::string dat = ReadWholeFile(KOV_ISSUE_DIR "/KOV1.DAT");
  const std::vector<NamedStream> streams = Streams(dat);
  // Drawn before any output: the scripted console holds stdout meanwhile.
  const Screens screens = DrawScreens(KOV_ISSUE_DIR "/KOV1.DAT");
  if (!targets_only) {
    RegisterAnsiBenchmarks(streams);
    RegisterRenderBenchmarks(screens);
    benchmark::RunSpecifiedBenchmarks();
  }
  std::vector<TargetLine> lines = ProgramPathTargets(streams);
  const std::vector<TargetLine> driver = DriverTargets(streams);
  lines.insert(lines.begin(), driver.begin(), driver.end());
  PrintTargets("CPU cost, same run (median of 7 alternating rounds of thread CPU time)", lines);
  const std::vector<TargetLine> frames = FrameTargets(FrameFigures(screens));
  PrintTargets(
      "Renderer bytes per frame, 80x50 terminal, no REP unless said (truecolor / 256 / 16 colours)",
      frames);
  benchmark::Shutdown();
  bool ok = true;
  int unchecked_misses = 0;
  const std::vector<TargetLine>* tables[] = {&lines, &frames};
  for (const std::vector<TargetLine>* table : tables) {
    for (const TargetLine& l : *table) {
      ok = ok && (l.met || !l.checked);
      unchecked_misses += !l.met && !l.checked;
    }
  }
  std::printf("\n%s", ok ? "every checked target met" : "a checked target was missed");
  std::printf(unchecked_misses ? "; %d missed, not checked\n" : "\n", unchecked_misses);
  return check && !ok ? 1 : 0;
}
