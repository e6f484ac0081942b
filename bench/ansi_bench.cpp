#include "bench/ansi_bench.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <memory>

#include "screen/ansi_driver.h"
#include "screen/textscreen.h"

namespace kov::bench {

namespace {

// Both sides start every pass from a blank 80x25 screen in its state at
// load, so each pass interprets the whole stream the same way.
void KovDriver(benchmark::State& state, const std::string* bytes) {
  TextScreen screen;
  AnsiDriver driver;
  for (auto _ : state) {
    screen = TextScreen{};
    driver.Reset();
    driver.Write(screen, *bytes);
    benchmark::DoNotOptimize(screen.cells.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes->size()));
}

struct VTermFree {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

// libvterm as a terminal uses it: the parser, the state layer and the
// screen layer that stores the cells. Eight-bit mode, since the streams
// are CP437 bytes; none of them holds a C1 byte (0x80-0x9F).
void Libvterm(benchmark::State& state, const std::string* bytes) {
  std::unique_ptr<VTerm, VTermFree> vt(vterm_new(25, 80));
  vterm_set_utf8(vt.get(), 0);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt.get(), bytes->data(), bytes->size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes->size()));
}

}  // namespace

void RegisterAnsiBenchmarks(const std::vector<NamedStream>& streams) {
  for (const NamedStream& s : streams) {
    benchmark::RegisterBenchmark(("ansi/kov/" + s.name).c_str(), KovDriver, &s.bytes);
    benchmark::RegisterBenchmark(("ansi/libvterm/" + s.name).c_str(), Libvterm, &s.bytes);
  }
}

}  // namespace kov::bench
