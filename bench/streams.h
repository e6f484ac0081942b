// The byte streams the ANSI benchmarks feed: the art pages as its
// data file holds them, and generated streams of each class a console
// driver meets (sparse and dense art, plain text, escape-heavy control,
// relative moves, 24-bit colour).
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

// The generated classes, `size` bytes each, the same on every run. None
// holds a C1 byte (0x80-0x9F) or a CSI of more than 16 parameters, which
// libvterm takes differently or not at all.
//
// Sparse art: text in a few colours, cursor-forward gaps, line ends.
std::string SparseArt(std::size_t size);
// Dense art: an SGR before nearly every cell, CP437 blocks and shades,
// cursor-forward runs.
std::string DenseArt(std::size_t size);
// Plain text: printable ASCII words and line ends, no escape at all.
std::string PlainText(std::size_t size);
// Escape-heavy: SGR lists of 8 to 16 parameters, CUP with zero-padded and
// out-of-range values, runs of relative moves, save and restore, erases.
std::string EscapeHeavy(std::size_t size);
// A mix of short SGR changes, cursor moves, CP437 text and line ends.
std::string StressStream(std::size_t size);

// Classes as another author would write them, from an engine of another
// kind and seeds of their own (nothing in the tests draws from them), so
// that the driver is not measured only on streams it was tuned on:
//
// Relative moves: runs of CUU, CUD, CUF and CUB with counts of 1 to 3
// digits, between single glyphs and short SGR changes.
std::string RelativeMoves(std::size_t size);
// 24-bit SGR (38;2;r;g;b and 48;2;r;g;b) before every cell or two.
std::string TrueColour(std::size_t size);
// The two, text and line ends mixed, for feeding a byte a call.
std::string Mixed(std::size_t size);

}  // namespace kov::bench
