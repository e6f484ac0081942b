// What the terminal renderer sends for each kind of change, in bytes per
// frame and in each colour mode, and how long it takes to compose a frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bench/frames.h"

namespace kov::bench {

struct FrameFigure {
  std::string change;
  std::size_t truecolor = 0, c256 = 0, c16 = 0;  // bytes in each colour mode
  std::optional<std::size_t> most;               // the target, where there is one
  std::string peer;                              // what it is set beside, if anything
  std::size_t peer_bytes = 0;                    // ... and what that sends
  // The target holds the 16-colour figure, and --check holds the run to
  // it (a target beside a peer is otherwise printed only).
  bool in_16 = false;
  // False: printed beside the target, never held to it by --check.
  bool checked = true;
};

// The bytes of each change of `screens`, the targets beside them.
std::vector<FrameFigure> FrameFigures(const Screens& screens);

// Registers "render/..." timings over the same changes; `screens` must
// outlive the benchmark run.
void RegisterRenderBenchmarks(const Screens& screens);

}  // namespace kov::bench
