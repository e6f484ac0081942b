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

// The pieces every stream class is made of; each class picks them with
// its own weights from a generator seeded the same on every run.
class Writer {
 public:
  explicit Writer(std::string& out, std::uint32_t seed) : out_(out), rng_(seed) {}

  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // SGR: ESC[p;...m with `count` parameters.
  void Sgr(int count) {
    out_ += "\x1b[";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out_ += ';';
      out_ += std::to_string(kSgrParams[Between(0, kSgrCount - 1)]);
    }
    out_ += 'm';
  }

  // A colour as art pages set it: ESC[0;1;3Xm or ESC[3X;4Ym.
  void ArtColour() {
    if (Between(0, 1) == 0) {
      out_ += "\x1b[0;" + std::string(Between(0, 1) ? "1;" : "") + "3" +
              std::to_string(Between(0, 7)) + 'm';
    } else {
      out_ += "\x1b[3" + std::to_string(Between(0, 7)) + ";4" + std::to_string(Between(0, 7)) + 'm';
    }
  }

  // Printable ASCII, one block or shade glyph in `shade_odds`.
  void Text(int length, int shade_odds) {
    for (int i = 0; i < length; ++i) {
      out_ += Between(1, shade_odds) == 1 ? Block() : static_cast<char>(Between(0x20, 0x7E));
    }
  }

  // A word of lower-case letters.
  void Word(int length) {
    for (int i = 0; i < length; ++i) out_ += static_cast<char>(Between('a', 'z'));
  }

  // The CP437 shades, blocks and half blocks of art pages.
  char Block() {
    static constexpr char kBlocks[] = {'\xB0', '\xB1', '\xB2', '\xDB',
                                       '\xDC', '\xDD', '\xDE', '\xDF'};
    return kBlocks[Between(0, 7)];
  }

  // CUP: ESC[row;colH
  void Position() {
    out_ += "\x1b[" + std::to_string(Between(1, 25)) + ';' + std::to_string(Between(1, 80)) + 'H';
  }

  // CUP with zero-padded values, or values beyond the screen.
  void OddPosition() {
    if (Between(0, 1) == 0) {
      out_ += "\x1b[" + Padded(Between(1, 25), 4) + ';' + Padded(Between(1, 80), 4) + 'H';
    } else {
      out_ += "\x1b[" + std::to_string(Between(26, 9999)) + ';' +
              std::to_string(Between(81, 9999)) + 'H';
    }
  }

  // CUU, CUD, CUF, CUB: ESC[nA to ESC[nD
  void Relative() { out_ += "\x1b[" + std::to_string(Between(1, 12)) + "ABCD"[Between(0, 3)]; }

  // CUF: ESC[nC, the gaps of art pages.
  void Forward(int n) { out_ += "\x1b[" + std::to_string(n) + 'C'; }

  void Append(std::string_view s) { out_ += s; }

 private:
  static std::string Padded(int v, int width) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(s.size(), width),
                       '0') +
           s;
  }

  std::string& out_;
  std::mt19937 rng_;
};

// Pieces from `piece`, written by a writer of kind `W` seeded with `seed`,
// until there are `size` bytes; cut to `size`.
template <typename W = Writer, typename Piece>
std::string Generate(std::size_t size, std::uint32_t seed, Piece piece) {
  std::string out;
  out.reserve(size + 256);
  W w(out, seed);
  while (out.size() < size) piece(w);
  out.resize(size);
  return out;
}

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

std::string SparseArt(std::size_t size) {
  return Generate(size, 11, [](Writer& w) {
    const int pick = w.Between(0, 99);
    if (pick < 10) {
      w.ArtColour();
    } else if (pick < 70) {
      w.Word(w.Between(2, 9));
      w.Append(" ");
    } else if (pick < 80) {
      w.Forward(w.Between(1, 30));
    } else if (pick < 90) {
      w.Text(w.Between(1, 6), 1);
    } else {
      w.Append("\r\n");
    }
  });
}

std::string DenseArt(std::size_t size) {
  return Generate(size, 12, [](Writer& w) {
    const int pick = w.Between(0, 99);
    if (pick < 80) {
      w.ArtColour();
      w.Text(w.Between(1, 2), 2);
    } else if (pick < 95) {
      w.Forward(w.Between(1, 8));
    } else {
      w.Append("\r\n");
    }
  });
}

std::string PlainText(std::size_t size) {
  return Generate(size, 13, [](Writer& w) {
    if (w.Between(0, 11) == 0) {
      w.Append("\r\n");
    } else {
      w.Word(w.Between(1, 10));
      w.Append(w.Between(0, 5) == 0 ? ", " : " ");
    }
  });
}

std::string EscapeHeavy(std::size_t size) {
  return Generate(size, 14, [](Writer& w) {
    const int pick = w.Between(0, 99);
    if (pick < 35) {
      w.Sgr(w.Between(8, 16));
    } else if (pick < 55) {
      w.OddPosition();
    } else if (pick < 75) {
      for (int n = w.Between(2, 6); n > 0; --n) w.Relative();
    } else if (pick < 82) {
      w.Append(w.Between(0, 1) ? "\x1b[s" : "\x1b[u");
    } else if (pick < 88) {
      w.Append(w.Between(0, 3) ? "\x1b[K" : "\x1b[2J");
    } else {
      w.Text(w.Between(1, 4), 3);
    }
  });
}

std::string StressStream(std::size_t size) {
  return Generate(size, 20240611, [](Writer& w) {
    const int pick = w.Between(0, 99);
    if (pick < 35) {
      w.Sgr(w.Between(1, 3));
    } else if (pick < 75) {
      w.Text(w.Between(1, 16), 4);
    } else if (pick < 85) {
      w.Position();
    } else if (pick < 95) {
      w.Relative();
    } else {
      w.Append("\r\n");
    }
  });
}

}  // namespace kov::bench

namespace kov::bench {

namespace {

// The independent classes' pieces: their own engine (a linear
// congruential one, not the Writer's Mersenne twister) and seeds.
class OtherWriter {
 public:
  OtherWriter(std::string& out, std::uint32_t seed) : out_(out), rng_(seed) {}

  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  // CUU, CUD, CUF or CUB, the count written out or (one in eight) left out.
  void Move() {
    out_ += "\x1b[";
    if (Between(0, 7) != 0)
      out_ += std::to_string(Between(0, 2) == 0 ? Between(10, 250) : Between(1, 9));
    out_ += "ABCD"[Between(0, 3)];
  }

  // ESC[38;2;r;g;bm, or its background form, one in five both at once.
  void Rgb() {
    const bool both = Between(0, 4) == 0;
    out_ += "\x1b[";
    out_ += Between(0, 2) == 0 ? "48;2;" : "38;2;";
    out_ += Triple();
    if (both) out_ += ";48;2;" + Triple();
    out_ += 'm';
  }

  // One short ANSI.SYS colour change.
  void Colour() { out_ += "\x1b[" + std::to_string(30 + Between(0, 7)) + 'm'; }

  // A glyph: printable ASCII or, one in three, a CP437 block or shade.
  void Glyph() {
    static constexpr char kArt[] = {'\xB0', '\xB1', '\xB2', '\xDB', '\xDC', '\xDF', '\xFE'};
    out_ += Between(0, 2) == 0 ? kArt[Between(0, 6)] : static_cast<char>(Between(0x21, 0x7E));
  }

  void Append(std::string_view s) { out_ += s; }

 private:
  std::string Triple() {
    return std::to_string(Between(0, 255)) + ';' + std::to_string(Between(0, 255)) + ';' +
           std::to_string(Between(0, 255));
  }

  std::string& out_;
  std::minstd_rand rng_;
};

void RelativePiece(OtherWriter& w) {
  const int pick = w.Between(0, 9);
  if (pick < 6) {
    for (int n = w.Between(1, 4); n > 0; --n) w.Move();
    w.Glyph();
  } else if (pick < 8) {
    w.Colour();
    w.Glyph();
  } else if (pick < 9) {
    w.Glyph();
    w.Glyph();
  } else {
    w.Append("\r\n");
  }
}

void TrueColourPiece(OtherWriter& w) {
  w.Rgb();
  for (int n = w.Between(1, 2); n > 0; --n) w.Glyph();
  if (w.Between(0, 39) == 0) w.Append("\r\n");
}

}  // namespace

std::string RelativeMoves(std::size_t size) {
  return Generate<OtherWriter>(size, 0x6d0e5a17, RelativePiece);
}

std::string TrueColour(std::size_t size) {
  return Generate<OtherWriter>(size, 0x2f4c93b1, TrueColourPiece);
}

std::string Mixed(std::size_t size) {
  return Generate<OtherWriter>(size, 0x51a7e08d, [](OtherWriter& w) {
    const int pick = w.Between(0, 2);
    if (pick == 0) {
      RelativePiece(w);
    } else if (pick == 1) {
      TrueColourPiece(w);
    } else {
      for (int n = w.Between(1, 12); n > 0; --n) w.Glyph();
    }
  });
}

}  // namespace kov::bench
