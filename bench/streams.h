// The byte streams the ANSI benchmarks feed: the art pages as its
// data file holds them, and a generated stress stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kov::bench {

// The whole file at `path`; throws std::runtime_error when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Art entry `entry` (1 to 3) of data file `dat`: from the byte after its
// separator up to the next separator, as the art player copies it out.
std::string ArtPage(std::string_view dat, int entry);

// `size` bytes of dense SGR changes, cursor moves, CP437 text and line
// ends, the same on every run.
std::string StressStream(std::size_t size);

}  // namespace kov::bench
