#include "tools/ansi_compile.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "dos/vga.h"
#include "tools/content_text.h"

namespace kov {

namespace {

constexpr int kArtRows = 24;  // row 25 belongs to the player
constexpr int kCols = kKimgCols;
constexpr int kCells = kArtRows * kCols;
constexpr std::uint16_t kBlank = ' ' | 7 << 8;  // a cleared screen's cell
constexpr int kUnknown = 256;                   // the colour before the first SGR
constexpr int kStates = 257;
constexpr int kInfinite = std::numeric_limits<int>::max();

struct Colour {
  int fg;  // 0-7, brightness apart
  bool bold;
  int bg;
  bool blink;
};

Colour Split(int attr) {
  return {attr & 7, (attr & 8) != 0, (attr >> 4) & 7, (attr & 0x80) != 0};
}

void AddParam(std::string& params, int p) {
  if (!params.empty()) params += ';';
  params += std::to_string(p);
}

// The SGR that turns colour `from` into `to`: either only the changed parts,
// when nothing has to be switched off, or a reset followed by what `to` needs.
std::string Sgr(int from, int to) {
  if (from == to) return "";
  const Colour t = Split(to);
  std::string reset = "0";
  if (t.bold) AddParam(reset, 1);
  if (t.blink) AddParam(reset, 5);
  if (t.fg != 7) AddParam(reset, 30 + kVgaToAnsi[t.fg]);
  if (t.bg != 0) AddParam(reset, 40 + kVgaToAnsi[t.bg]);
  std::string best = reset;
  if (from != kUnknown) {
    const Colour f = Split(from);
    if (!(f.bold && !t.bold) && !(f.blink && !t.blink)) {
      std::string changes;
      if (t.bold && !f.bold) AddParam(changes, 1);
      if (t.blink && !f.blink) AddParam(changes, 5);
      if (t.fg != f.fg) AddParam(changes, 30 + kVgaToAnsi[t.fg]);
      if (t.bg != f.bg) AddParam(changes, 40 + kVgaToAnsi[t.bg]);
      if (changes.size() < best.size()) best = changes;
    }
  }
  return "\x1b[" + best + "m";
}

// A cursor move by n (CUF 'C' or CUD 'B'); the count 1 is left out.
std::string Move(int n, char final) {
  return "\x1b[" + (n > 1 ? std::to_string(n) : std::string()) + final;
}

enum class Step : std::uint8_t { kNone, kWrite, kSkip, kRowEnd, kDown };

// The cheapest way found so far to reach a cell with the driver in a colour.
struct Node {
  int cost = kInfinite;
  Step step = Step::kNone;
  int from_cell = 0;
  int from_state = 0;
};

// A shortest-path search over (cell, driver colour): every step moves the
// cursor forward, so one pass in cell order settles each node before use.
class AnsiCompiler {
 public:
  explicit AnsiCompiler(const Kimg& page);
  std::string Compile();

 private:
  void Relax(int cell, int state, int cost, Step step, int from_cell, int from_state);
  void Expand(int cell, int state);
  std::string Emit(int cell, int state) const;
  bool BlankRun(int cell, int end) const { return blank_until_[cell] >= end; }
  int Attr(int cell) const { return cells_[cell] >> 8; }

  std::vector<std::uint16_t> cells_;  // rows 1-24
  std::vector<int> blank_until_;      // the end of the run of blanks from each cell
  std::vector<Node> nodes_;           // (kCells + 1) x kStates
};

AnsiCompiler::AnsiCompiler(const Kimg& page)
    : cells_(page.cells.begin(), page.cells.begin() + kCells),
      blank_until_(kCells + 1, kCells),
      nodes_(static_cast<std::size_t>(kCells + 1) * kStates) {
  for (int cell = kCells - 1; cell >= 0; --cell) {
    blank_until_[cell] = cells_[cell] == kBlank ? blank_until_[cell + 1] : cell;
  }
}

void AnsiCompiler::Relax(int cell, int state, int cost, Step step, int from_cell, int from_state) {
  Node& n = nodes_[cell * kStates + state];
  if (cost < n.cost) n = {cost, step, from_cell, from_state};
}

void AnsiCompiler::Expand(int cell, int state) {
  const int cost = nodes_[cell * kStates + state].cost;
  const int row_start = cell - cell % kCols;
  const int row_end = row_start + kCols;
  const int attr = Attr(cell);
  Relax(cell + 1, attr, cost + static_cast<int>(Sgr(state, attr).size()) + 1, Step::kWrite, cell,
        state);
  // A cursor move cannot pass column 80, so a skip ends on the row's last cell at most.
  for (int to = cell + 1; to < row_end && BlankRun(cell, to); ++to) {
    Relax(to, state, cost + static_cast<int>(Move(to - cell, 'C').size()), Step::kSkip, cell,
          state);
  }
  if (row_end < kCells && BlankRun(cell, row_end)) {
    Relax(row_end, state, cost + 2, Step::kRowEnd, cell, state);
  }
  if (cell != row_start) return;
  for (int to = row_end; to < kCells && BlankRun(cell, to); to += kCols) {
    Relax(to, state, cost + static_cast<int>(Move((to - cell) / kCols, 'B').size()), Step::kDown,
          cell, state);
  }
}

std::string AnsiCompiler::Compile() {
  nodes_[kUnknown].cost = 0;
  int best_cell = 0;
  int best_state = kUnknown;
  int best_cost = kInfinite;
  for (int cell = 0; cell <= kCells; ++cell) {
    for (int state = 0; state < kStates; ++state) {
      const int cost = nodes_[cell * kStates + state].cost;
      if (cost == kInfinite) continue;
      // Once only blanks remain, the stream can stop: the screen is clear there.
      if (BlankRun(cell, kCells) && cost < best_cost) {
        best_cost = cost;
        best_cell = cell;
        best_state = state;
      }
      if (cell < kCells) Expand(cell, state);
    }
  }
  return Emit(best_cell, best_state);
}

std::string AnsiCompiler::Emit(int cell, int state) const {
  std::vector<std::string> pieces;
  for (;;) {
    const Node& n = nodes_[cell * kStates + state];
    if (n.step == Step::kNone) break;
    switch (n.step) {
      case Step::kWrite:
        pieces.push_back(Sgr(n.from_state, state) + static_cast<char>(cells_[n.from_cell] & 0xFF));
        break;
      case Step::kSkip:
        pieces.push_back(Move(cell - n.from_cell, 'C'));
        break;
      case Step::kRowEnd:
        pieces.push_back("\r\n");
        break;
      case Step::kDown:
        pieces.push_back(Move((cell - n.from_cell) / kCols, 'B'));
        break;
      case Step::kNone:
        break;
    }
    cell = n.from_cell;
    state = n.from_state;
  }
  std::string stream;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) stream += *it;
  return stream;
}

// The glyphs a stream cannot carry, with the reason.
const char* Unstreamable(std::uint8_t ch) {
  switch (ch) {
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case 0x1B:
      return "the driver would act on it instead of showing it";
    case 0xFA:
      return "byte 250 separates the entries of the data file";
    case 0xFF:
      return "byte 255 ends an entry in the data file";
    default:
      return nullptr;
  }
}

void CheckPage(const Kimg& page) {
  if (page.rows != 25) throw ContentError(page.file, 0, "an art page is 80x25");
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const std::uint16_t cell = page.At(col, row);
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(col);
      if (row == 25 && cell != kBlank) {
        throw ContentError(page.file, page.LineOfRow(row),
                           where +
                               ": row 25 must be blank (light grey spaces on black); "
                               "the player writes its prompt there");
      }
      if (const char* why = Unstreamable(cell & 0xFF)) {
        throw ContentError(page.file, page.LineOfRow(row),
                           where + ": glyph " + std::to_string(cell & 0xFF) + ": " + why);
      }
    }
  }
}

}  // namespace

std::string CompileAnsi(const Kimg& page) {
  CheckPage(page);
  return AnsiCompiler(page).Compile();
}

}  // namespace kov
