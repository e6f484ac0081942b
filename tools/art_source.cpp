#include "tools/art_source.h"

#include <cstring>

#include "dos/ansi_driver.h"
#include "dos/textscreen.h"
#include "reader/datafile.h"
#include "tools/ansi_compile.h"
#include "tools/kimg.h"

namespace kov {

namespace {

constexpr int kCols = 80;
constexpr std::uint16_t kBlank = ' ' | 7 << 8;

bool HasExtension(const std::string& path, const char* ext) {
  const std::size_t n = std::strlen(ext);
  if (path.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = path[path.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ext[i]) return false;
  }
  return true;
}

// Reports every byte of the art that would end its entry in the data file.
void CheckReserved(std::string_view art, const std::string& shown, Problems& problems) {
  int line = 1, col = 0;
  for (char c : art) {
    ++col;
    const auto b = static_cast<std::uint8_t>(c);
    if (b == kSeparator) {
      problems.Add(shown, line, col,
                   "byte 250, the middle dot, separates the entries of the data file; draw "
                   "the dot as byte 249 (the small dot) instead");
    } else if (b == kEntryEnd) {
      problems.Add(shown, line, col,
                   "byte 255, the no-break space, ends an entry in the data file; use a "
                   "space (byte 32) instead");
    }
    if (c == '\n') line += 1, col = 0;
  }
}

bool LoadAns(const std::string& file, const std::string& shown, std::string& bytes,
             std::optional<Sauce>& sauce, Problems& problems) {
  const SauceSplit split = SplitSauce(file);
  sauce = split.sauce;
  if (sauce && sauce->width > kCols) {
    problems.Add(shown, 0, 0,
                 "the art is " + std::to_string(sauce->width) +
                     " columns wide (its SAUCE record says so); the screen has 80");
    return false;
  }
  const std::size_t before = problems.list().size();
  CheckReserved(split.content, shown, problems);
  if (problems.list().size() != before) return false;
  bytes = sauce && sauce->ice ? "\x1b[?33h" : "";
  bytes += split.content;
  return true;
}

void FromKimg(const Kimg& image, ScreenCellsOut& cells) {
  cells.fill(kBlank);
  for (int row = 1; row <= image.rows; ++row) {
    for (int col = 1; col <= kCols; ++col) cells[(row - 1) * kCols + col - 1] = image.At(col, row);
  }
}

bool FromBin(std::string_view file, const std::string& shown, ScreenCellsOut& cells,
             Problems& problems) {
  const SauceSplit split = SplitSauce(file, true);
  if (split.sauce && split.sauce->width != 0 && split.sauce->width != kCols) {
    problems.Add(shown, 0, 0,
                 "the screen is " + std::to_string(split.sauce->width) +
                     " columns wide (its SAUCE record says so); a screen has 80");
    return false;
  }
  const std::size_t size = split.content.size();
  if (size % (2 * kCols) != 0 || size == 0 || size > 2 * kCols * 50) {
    problems.Add(shown, 0, 0,
                 std::to_string(size) +
                     " bytes of cells; a .BIN screen is 80 columns of two "
                     "bytes each, 25 rows (4000 bytes) or 50 (8000)");
    return false;
  }
  cells.fill(kBlank);
  for (std::size_t i = 0; i < size / 2; ++i) {
    cells[i] = static_cast<std::uint8_t>(split.content[2 * i]) |
               static_cast<std::uint8_t>(split.content[2 * i + 1]) << 8;
  }
  return true;
}

// An .ANS screen as the console's driver draws it on a cleared screen.
bool FromAns(std::string_view file, const std::string& shown, int rows, ScreenCellsOut& cells,
             Problems& problems) {
  const SauceSplit split = SplitSauce(file);
  if (split.sauce && split.sauce->ice) {
    problems.Add(shown, 0, 0,
                 "the screen asks for iCE colours, but the reader shows its screens with blinking "
                 "on; save it without iCE colours");
    return false;
  }
  if (split.sauce && split.sauce->width > kCols) {
    problems.Add(shown, 0, 0,
                 "the screen is " + std::to_string(split.sauce->width) +
                     " columns wide (its SAUCE record says so); a screen has 80");
    return false;
  }
  // A line end after the last row adds nothing but a scroll.
  std::string_view content = split.content;
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
    content.remove_suffix(1);
  }
  int line = 1;
  for (char c : content) {
    // A line feed on the last row would scroll the screen's top away.
    if (c == '\n' && ++line > rows) {
      problems.Add(shown, line, 0,
                   "the screen goes on past its " + std::to_string(rows) +
                       " rows, and would scroll; a screen is one screenful");
      return false;
    }
  }
  // Drawn on the taller mode, so that the last cell of a 25-row screen,
  // which wraps the cursor past the bottom, scrolls nothing away.
  TextScreen screen;
  screen.SetMode(50);
  AnsiDriver driver;
  driver.Write(screen, content);
  for (int row = rows + 1; row <= 50; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      if (CellChar(screen.At(col, row)) != ' ') {
        problems.Add(shown, 0, 0,
                     "the screen draws below its " + std::to_string(rows) + " rows (row " +
                         std::to_string(row) + "); a screen is one screenful");
        return false;
      }
    }
  }
  cells.fill(kBlank);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= kCols; ++col) cells[(row - 1) * kCols + col - 1] = screen.At(col, row);
  }
  return true;
}

}  // namespace

bool LoadArt(const std::string& path, const std::string& shown, std::string& bytes,
             std::optional<Sauce>& sauce, Problems& problems) {
  try {
    if (HasExtension(path, ".kimg")) {
      bytes = CompileAnsi(ParseKimg(ReadContentFile(path), shown));
      return true;
    }
    if (HasExtension(path, ".ans"))
      return LoadAns(ReadContentFile(path), shown, bytes, sauce, problems);
    problems.Add(shown, 0, 0, "an art page is an .ans or a .kimg file");
  } catch (const ContentError& e) {
    problems.Add(e);
  }
  return false;
}

bool LoadScreen(const std::string& path, const std::string& shown, int rows, ScreenCellsOut& cells,
                Problems& problems) {
  try {
    if (HasExtension(path, ".kimg")) {
      FromKimg(ParseKimg(ReadContentFile(path), shown), cells);
      return true;
    }
    if (HasExtension(path, ".bin")) return FromBin(ReadContentFile(path), shown, cells, problems);
    if (HasExtension(path, ".ans")) {
      return FromAns(ReadContentFile(path), shown, rows, cells, problems);
    }
    problems.Add(shown, 0, 0, "a screen is an .ans, a .bin or a .kimg file");
  } catch (const ContentError& e) {
    problems.Add(e);
  }
  return false;
}

}  // namespace kov
