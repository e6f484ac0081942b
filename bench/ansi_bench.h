// Throughput of kov's ANSI driver beside libvterm's parser and screen, on
// the same bytes in the same run.
#pragma once

#include <string>
#include <vector>

namespace kov::bench {

struct NamedStream {
  std::string name;
  std::string bytes;
};

// Registers "ansi/kov/NAME" and "ansi/libvterm/NAME" for each stream; the
// streams must outlive the benchmark run.
void RegisterAnsiBenchmarks(const std::vector<NamedStream>& streams);

}  // namespace kov::bench
