#include "bench/render_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include "dos/pointer.h"
#include "term/renderer.h"

namespace kov::bench {

namespace {

// No larger than before scrolling and art were made cheaper.
constexpr std::size_t kMostEntry = 98;
constexpr std::size_t kMostPopUp = 167;

// An 80x50 terminal, as the end-to-end tests use; no pointer drawn. No
// REP, as most terminals get it: REP goes only to one that has named
// itself as repeating any character (xterm 379) and to the web page; the
// art pages are shown with it too.
constexpr RenderView kView{1, 50, 80};
constexpr bool kRepeat = false;

std::size_t Send(Renderer& r, const TextScreen& s) {
  return r.Render(s, PointerView{}, true, kView).size();
}

// The bytes of the frame after `before` (none: a terminal of unknown contents).
std::size_t FrameBytes(const TextScreen* before, const TextScreen& after, ColorMode mode,
                       bool repeat = kRepeat) {
  Renderer r(mode, Glyphs::kUtf8, repeat);
  if (before) Send(r, *before);
  return Send(r, after);
}

using Measure = std::function<std::size_t(ColorMode)>;

FrameFigure Figure(std::string change, const Measure& bytes,
                   std::optional<std::size_t> most = std::nullopt) {
  return {std::move(change),
          bytes(ColorMode::kTrueColor),
          bytes(ColorMode::k256),
          bytes(ColorMode::k16),
          most,
          "",
          0};
}

// The frames of a change of menu, each after the one before it.
std::vector<std::size_t> MenuFrames(const Screens& s, ColorMode mode) {
  Renderer r(mode, Glyphs::kUtf8, kRepeat);
  Send(r, s.main_menu);
  std::vector<std::size_t> bytes;
  for (const TextScreen& frame : s.menu_change) bytes.push_back(Send(r, frame));
  return bytes;
}

// Frames 1 to n-2: the rectangle growing, between the erase and the finished menu.
std::vector<std::size_t> Growth(const Screens& s, ColorMode mode) {
  std::vector<std::size_t> all = MenuFrames(s, mode);
  if (all.size() < 3) return {};
  std::vector<std::size_t> growth(all.begin() + 1, all.end() - 1);
  std::sort(growth.begin(), growth.end());
  return growth;
}

std::size_t Median(const std::vector<std::size_t>& sorted) {
  return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

// Renders `a`, then `b`, then `a` again and so on: each pass is one frame.
void BackAndForth(benchmark::State& state, const TextScreen* a, const TextScreen* b) {
  Renderer r(ColorMode::kTrueColor);
  Send(r, *a);
  bool at_a = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Send(r, at_a ? *b : *a));
    at_a = !at_a;
  }
}

void Full(benchmark::State& state, const TextScreen* s) {
  Renderer r(ColorMode::kTrueColor);
  for (auto _ : state) {
    r.Invalidate();
    benchmark::DoNotOptimize(Send(r, *s));
  }
}

// An art page drawn whole, from a terminal of unknown contents, beside
// `cat` of the page; at most 1.3 times its bytes.
FrameFigure ArtFigure(const Screens& s, std::size_t i, bool repeat) {
  const Screens::Art& art = s.art[i];
  FrameFigure f = Figure(
      "art page " + std::to_string(i + 1) + " drawn whole" + (repeat ? ", REP" : ""),
      [&](ColorMode m) { return FrameBytes(nullptr, art.screen, m, repeat); },
      art.cat_bytes * 13 / 10);
  f.peer = "cat " + std::to_string(art.cat_bytes);
  f.peer_bytes = art.cat_bytes;
  return f;
}

// The same, the target held in 16 colours, where it can be met: in 24-bit
// colour each exact VGA colour costs at least 14 bytes. `checked`: --check
// holds the run to it. Pages 1 and 2 meet it with REP and are checked;
// without REP they miss it (each CP437 block a 3-byte glyph), and page 3,
// a picture that changes colour every few cells, misses it even with REP:
// those are printed, not checked.
FrameFigure ArtFigureIn16(const Screens& s, std::size_t i, bool repeat, bool checked) {
  FrameFigure f = ArtFigure(s, i, repeat);
  f.change += ", 16 colours";
  f.in_16 = true;
  f.checked = checked;
  return f;
}

}  // namespace

std::vector<FrameFigure> FrameFigures(const Screens& s) {
  const auto last = [&](ColorMode m) { return MenuFrames(s, m).back(); };
  const auto total = [&](ColorMode m) {
    std::size_t sum = 0;
    for (std::size_t b : MenuFrames(s, m)) sum += b;
    return sum;
  };
  return {
      Figure("full screen (main menu)",
             [&](ColorMode m) { return FrameBytes(nullptr, s.main_menu, m); }),
      Figure("full screen, no erase in colour (GNU screen)",
             [&](ColorMode m) {
               Renderer r(m, Glyphs::kUtf8, false, false);
               return Send(r, s.main_menu);
             }),
      Figure(
          "nothing changed", [&](ColorMode m) { return FrameBytes(&s.main_menu, s.main_menu, m); },
          0),
      Figure(
          "change of entry (Down)",
          [&](ColorMode m) { return FrameBytes(&s.main_menu, s.next_entry, m); }, kMostEntry),
      Figure(
          "one-line scroll (article, Down)",
          [&](ColorMode m) { return FrameBytes(&s.article, s.article_down, m); }, 160),
      Figure("change of menu: erase frame", [&](ColorMode m) { return MenuFrames(s, m).front(); }),
      Figure("change of menu: pop-up frame, median",
             [&](ColorMode m) { return Median(Growth(s, m)); }),
      Figure(
          "change of menu: pop-up frame, largest",
          [&](ColorMode m) {
            const auto g = Growth(s, m);
            return g.empty() ? 0 : g.back();
          },
          kMostPopUp),
      Figure("change of menu: finished-menu frame", last),
      Figure("change of menu: all " + std::to_string(s.menu_change.size()) + " frames", total),
      ArtFigure(s, 0, false),
      ArtFigure(s, 1, false),
      ArtFigure(s, 2, false),
      ArtFigureIn16(s, 0, false, false),
      ArtFigureIn16(s, 1, false, false),
      ArtFigureIn16(s, 2, false, false),
      ArtFigure(s, 0, true),
      ArtFigure(s, 1, true),
      ArtFigure(s, 2, true),
      ArtFigureIn16(s, 0, true, true),
      ArtFigureIn16(s, 1, true, true),
      ArtFigureIn16(s, 2, true, false),
  };
}

void RegisterRenderBenchmarks(const Screens& s) {
  benchmark::RegisterBenchmark("render/full_screen", Full, &s.main_menu);
  benchmark::RegisterBenchmark("render/nothing_changed", BackAndForth, &s.main_menu, &s.main_menu);
  benchmark::RegisterBenchmark("render/change_of_entry", BackAndForth, &s.main_menu, &s.next_entry);
  benchmark::RegisterBenchmark("render/one_line_scroll", BackAndForth, &s.article, &s.article_down);
}

}  // namespace kov::bench
