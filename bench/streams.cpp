#include "bench/streams.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "reader/textoff.h"

namespace kov::bench {

namespace {

// SGR parameters the ANSI.SYS driver takes: resets, attributes on and
// off, the eight foregrounds and backgrounds.
constexpr int kSgrParams[] = {0,  1,  5,  7,  22, 25, 27, 30, 31, 32, 33, 34, 35,
                              36, 37, 40, 41, 42, 43, 44, 45, 46, 47, 39, 49};
constexpr int kSgrCount = static_cast<int>(std::size(kSgrParams));

class StressWriter {
 public:
  explicit StressWriter(std::string& out) : out_(out) {}

  // One piece, chosen with the weights of a busy art page: mostly colour
  // changes and runs of text, some cursor moves and line ends.
  void Piece() {
    const int pick = Between(0, 99);
    if (pick < 35) {
      Sgr();
    } else if (pick < 75) {
      Text();
    } else if (pick < 85) {
      Position();
    } else if (pick < 95) {
      Relative();
    } else {
      out_ += "\r\n";
    }
  }

 private:
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // SGR: ESC[p;...m with one to three parameters.
  void Sgr() {
    out_ += "\x1b[";
    const int count = Between(1, 3);
    for (int i = 0; i < count; ++i) {
      if (i > 0) out_ += ';';
      out_ += std::to_string(kSgrParams[Between(0, kSgrCount - 1)]);
    }
    out_ += 'm';
  }

  // Printable ASCII and the CP437 shade and block characters.
  void Text() {
    const int length = Between(1, 16);
    for (int i = 0; i < length; ++i) {
      out_ += Between(0, 3) == 0 ? static_cast<char>(Between(0xB0, 0xDF))
                                 : static_cast<char>(Between(0x20, 0x7E));
    }
  }

  // CUP: ESC[row;colH
  void Position() {
    out_ += "\x1b[" + std::to_string(Between(1, 25)) + ';' + std::to_string(Between(1, 80)) + 'H';
  }

  // CUU, CUD, CUF, CUB: ESC[nA to ESC[nD
  void Relative() { out_ += "\x1b[" + std::to_string(Between(1, 12)) + "ABCD"[Between(0, 3)]; }

  std::string& out_;
  std::mt19937 rng_{20240611};
};

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ArtPage(std::string_view dat, int entry) {
  const auto begin = static_cast<std::size_t>(TextOff[entry - 1]) + 1;
  const auto end = dat.find(static_cast<char>(kSeparator), begin);
  if (TextOff[entry - 1] == 0 || end == std::string_view::npos) {
    throw std::runtime_error("no art entry " + std::to_string(entry) + " in the data file");
  }
  return std::string(dat.substr(begin, end - begin));
}

std::string StressStream(std::size_t size) {
  std::string out;
  out.reserve(size + 64);
  StressWriter writer(out);
  while (out.size() < size) writer.Piece();
  out.resize(size);
  return out;
}

}  // namespace kov::bench
