// Writes the starting corpora of the fuzz targets, one folder per target:
// the issue's art pages compiled to ANSI streams, every entry of the built
// KOV1.DAT cut out with its offset, small GIF pictures of our own, and a
// few hand-made inputs for what the issue does not show.
//
//   make_seeds OUT_DIR ISSUE_SOURCE_DIR KOV1.DAT

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/textoff.h"
#include "tests/gif_writer.h"
#include "tools/ansi_compile.h"
#include "tools/content_text.h"
#include "tools/kimg.h"

namespace {

namespace fs = std::filesystem;

fs::path g_out;

void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path dir = g_out / target;
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string Le32(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i)
    s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

// The loaders' header: entry number, table value; the art player adds the
// time of a key press.
std::string DataHeader(int entry, std::int32_t value) {
  return std::string(1, static_cast<char>(entry)) + Le32(value);
}
std::string ArtHeader(int entry, std::int32_t value, std::uint16_t key_ms) {
  return DataHeader(entry, value) + static_cast<char>(key_ms & 0xFF) +
         static_cast<char>(key_ms >> 8);
}

// The ANSI driver's header: start column, start row, split point.
std::string DriverHeader(std::uint8_t col, std::uint8_t row, std::uint16_t split) {
  return {static_cast<char>(col), static_cast<char>(row), static_cast<char>(split & 0xFF),
          static_cast<char>(split >> 8)};
}

void AnsiDriverSeeds(const fs::path& issue) {
  std::vector<fs::path> pages;
  if (fs::is_directory(issue / "art")) {
    for (const auto& e : fs::directory_iterator(issue / "art")) {
      if (e.path().extension() == ".kimg") pages.push_back(e.path());
    }
  }
  std::sort(pages.begin(), pages.end());
  for (const fs::path& p : pages) {
    try {
      const std::string stream = kov::CompileAnsi(kov::LoadKimg(p.string()));
      Write("ansi_driver", "art-" + p.stem().string(), DriverHeader(0, 0, 700) + stream);
    } catch (const kov::ContentError& e) {
      std::fprintf(stderr, "make_seeds: %s skipped: %s\n", p.c_str(), e.what());
    }
  }
  const struct {
    const char* name;
    std::string bytes;
  } kHand[] = {
      // name, bytes
      {"colours", "\033[2J\033[1;33;44mKov\033[0;5;7;31m!\033[8mhidden\033[28;22;25;27;39;49m."},
      {"moves", "\033[12;40H*\033[3A\033[5C\033[9B\033[2D\033[s\033[1;1H\033[u#\033[K"},
      {"wrap", "\033[25;75Hwrapping past the corner\033[=7lheld\033[=7hfree\r\n\tTab\b\a"},
      {"overlong",
       "\033[" + std::string(80, '1') + "m\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17H"},
      {"private", "\033[?25l\033[=3h\033[>1J\033[2J\033(B\033\033[m"},
  };
  for (const auto& h : kHand) Write("ansi_driver", h.name, DriverHeader(3, 7, 9) + h.bytes);
}

// A decoder record: time step index, then the bytes fed (or an Expire).
std::string Rec(int step, const std::string& bytes) {
  if (bytes.size() < 14) return static_cast<char>(step << 4 | int(bytes.size())) + bytes;
  return std::string{static_cast<char>(step << 4 | 15), static_cast<char>(bytes.size())} + bytes;
}
std::string Expire(int step) {
  return std::string(1, static_cast<char>(step << 4));
}
// The last bytes again, 16 times `count`.
std::string Repeat(int step, int count) {
  return std::string{static_cast<char>(step << 4 | 14), static_cast<char>(count)};
}

void InputDecoderSeeds() {
  const struct {
    const char* name;
    std::string records;
  } kSeeds[] = {
      // name, records
      {"keys", Rec(0, "ab\r\n\x7f\t\x01") + Rec(2, "\033[A\033OB\033[1;5C\033[3~")},
      {"fkeys", Rec(0, "\033OP\033[15;2~\033[[A\033[24~\033[23$\033[11^\033[Z")},
      {"escape-timeout", Rec(0, "\033") + Rec(5, "") + Expire(6) + Rec(1, "\033") + Rec(6, "[B")},
      {"alt", Rec(0, "\033x\033Q\033\033") + Rec(7, "\033O") + Expire(7)},
      {"split",
       Rec(0, "\033[") + Rec(1, "1;") + Rec(1, "3") + Rec(1, "D\033[<0;1") + Rec(0, "2;7M")},
      {"sgr-mouse", Rec(0, "\033[<0;10;5M\033[<32;11;5M\033[<0;11;5m\033[<2;1;1M\033[<35;3;3M")},
      {"x10-mouse", Rec(0, std::string("\033[M !!\033[M\"++\033[M#++")) + Rec(3, "\033[M`!!")},
      {"utf8", Rec(0, "\xc3\xa9\xe2\x96\x91\xe2\x82\xac\xf0\x9f\x98") + Rec(2, "\x80\xc3(")},
      {"strings", Rec(0, "\033]11;rgb:0/0/0\a\033P1$r0m\033\\") + Rec(0, "\033_Gi=1;OK\033\\x")},
      {"focus", Rec(0, "\033[I\033[O\033[?1;2c\033[8;50;80t")},
      {"overlong", Rec(0, "\033[") + Rec(0, std::string(200, '9')) + Rec(0, std::string(100, ';')) +
                       Rec(1, "Az")},
      {"burst", Rec(0, "\033[") + Rec(0, "1;") + Repeat(0, 40) + Rec(0, "A\033]0;") +
                    Rec(1, "title") + Repeat(1, 30) + Rec(2, "\a\033[B")},
  };
  for (const auto& s : kSeeds) Write("input_decoder", s.name, s.records);
}

// Every entry of the data file, cut out from its separator up to the next
// entry, so that its table value is 0.
void DataFileSeeds(const fs::path& dat) {
  std::ifstream f(dat, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::int32_t> starts;
  for (std::int32_t v : TextOff) {
    if (v > 0) starts.push_back(v);
  }
  std::sort(starts.begin(), starts.end());
  for (int slot = 0; slot < kTextOffSlots && !file.empty(); ++slot) {
    const std::int32_t v = TextOff[slot];
    if (v <= 0 || static_cast<std::size_t>(v) >= file.size()) continue;
    const auto next = std::upper_bound(starts.begin(), starts.end(), v);
    const std::size_t end = next == starts.end() ? file.size() : static_cast<std::size_t>(*next);
    const std::string entry = file.substr(v, end - v);
    const std::string name = "entry" + std::to_string(slot + 1);
    Write("article", name, DataHeader(slot + 1, 0) + entry);
    Write("ansiart", name, ArtHeader(slot + 1, 0, 0) + entry);
  }
  const std::string small =
      "\xFATitle\tof\rit\xFA"
      "Author\xFAline one\r\nline two\n\tand\r\n\xFF";
  Write("article", "small", DataHeader(2, 3) + "pad" + small);
  Write("ansiart", "small-key",
        ArtHeader(1, 0, 3) + "\xFA\033[2J\033[5;5H\033[1;36m" + std::string(300, '\xDB') + "\xFA");
}

std::string MakeGif(const kov::testgif::Layout& g) {
  return kov::testgif::Write(g, [](int x, int y) { return x + 3 * y; });
}

void PictureSeeds() {
  const struct {
    const char* name;
    kov::testgif::Layout image;
  } kPictures[] = {
      // name         screen   place  size    interlace local transparent background
      {"plain", {4, 3, 0, 0, 4, 3, false, false, -1, 0}},
      {"interlaced", {9, 11, 0, 0, 9, 11, true, true, -1, 0}},
      {"transparent", {12, 8, 3, 2, 5, 5, false, false, 6, 0}},
      {"clipped", {6, 6, 4, 4, 5, 5, false, true, 0, 0}},
  };
  for (const auto& p : kPictures) Write("picture", p.name, MakeGif(p.image));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR ISSUE_SOURCE_DIR KOV1.DAT\n");
    return 2;
  }
  g_out = argv[1];
  AnsiDriverSeeds(argv[2]);
  InputDecoderSeeds();
  DataFileSeeds(argv[3]);
  PictureSeeds();
  return 0;
}
