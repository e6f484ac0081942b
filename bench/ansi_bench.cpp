#include "bench/ansi_bench.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "dos/ansi_driver.h"
#include "dos/conio.h"
#include "dos/textscreen.h"
#include "tests/vterm/terminal.h"

namespace kov::bench {

namespace {

// Calls `write` with each chunk of the stream in turn.
template <typename Write>
void InChunks(const NamedStream& s, Write write) {
  const std::size_t step = s.chunk ? s.chunk : s.bytes.size();
  for (std::size_t at = 0; at < s.bytes.size(); at += step) {
    write(s.bytes.data() + at, std::min(step, s.bytes.size() - at));
  }
}

struct KovSide {
  TextScreen screen;
  AnsiDriver driver;
};

// libvterm as a terminal uses it: the parser, the state layer and the
// screen layer that stores the cells. Eight-bit mode, since the streams
// are CP437 bytes; none of them holds a C1 byte (0x80-0x9F).
struct VTermSide {
  VTermSide() : vt(vt::NewTerm(25, 80, {.utf8 = false})), screen(vterm_obtain_screen(vt.get())) {}
  vt::Term vt;
  VTermScreen* screen = nullptr;
};

}  // namespace

// Both sides start every pass from a blank 80x25 screen in its state at
// load, so each pass interprets the whole stream the same way.
std::function<void()> KovPass(const NamedStream& s) {
  auto side = std::make_shared<KovSide>();
  return [side, &s] {
    side->screen = TextScreen{};
    side->driver.Reset();
    InChunks(s, [&](const char* p, std::size_t n) {
      side->driver.Write(side->screen, std::string_view(p, n));
    });
    benchmark::DoNotOptimize(side->screen.cells.data());
    benchmark::ClobberMemory();
  };
}

std::function<void()> LibvtermPass(const NamedStream& s) {
  auto side = std::make_shared<VTermSide>();
  return [side, &s] {
    vterm_screen_reset(side->screen, 1);
    InChunks(s, [&](const char* p, std::size_t n) { vterm_input_write(side->vt.get(), p, n); });
    benchmark::ClobberMemory();
  };
}

std::function<void()> ProgramPathPass(const NamedStream& s) {
  return [&s] {
    ResetConsole();
    for (char ch : s.bytes) {
      putc_unlocked(static_cast<unsigned char>(ch), stdout);
      if (kbhit()) break;
    }
    std::fflush(stdout);
    benchmark::DoNotOptimize(Screen().cells.data());
    benchmark::ClobberMemory();
  };
}

namespace {

void Run(benchmark::State& state, std::function<void()> pass, std::size_t bytes) {
  for (auto _ : state) pass();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

}  // namespace

void RegisterAnsiBenchmarks(const std::vector<NamedStream>& streams) {
  for (const NamedStream& s : streams) {
    benchmark::RegisterBenchmark(("ansi/kov/" + s.name).c_str(), Run, KovPass(s), s.bytes.size());
    benchmark::RegisterBenchmark(("ansi/libvterm/" + s.name).c_str(), Run, LibvtermPass(s),
                                 s.bytes.size());
  }
}

}  // namespace kov::bench
