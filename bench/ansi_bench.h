// Throughput of kov's ANSI driver beside libvterm's parser and screen, on
// the same bytes in the same run, and of standard output as the art player
// drives it (a byte at a time, a key check after each).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kov::bench {

struct NamedStream {
  std::string name;
  std::string bytes;
  // Bytes handed over per call, to both sides alike; 0: the whole stream.
  std::size_t chunk = 0;
};

// One pass over the stream from a blank 80x25 screen in the state at load.
std::function<void()> KovPass(const NamedStream& s);
std::function<void()> LibvtermPass(const NamedStream& s);
// The art player's way: fputc of each byte to standard output, then kbhit,
// on the console with no terminal under it (no pace, no input). Standard
// output must be attached (AttachStdout) while it runs.
std::function<void()> ProgramPathPass(const NamedStream& s);

// Registers "ansi/kov/NAME" and "ansi/libvterm/NAME" for each stream; the
// streams must outlive the benchmark run.
void RegisterAnsiBenchmarks(const std::vector<NamedStream>& streams);

}  // namespace kov::bench
