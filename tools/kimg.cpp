#include "tools/kimg.h"

#include <array>

#include "dos/cp437.h"
#include "tools/content_text.h"

namespace kov {

namespace {

enum class Layer { kNone, kChars, kFg, kBg, kBlink, kEnd };

// The section lines; "@size" takes an argument and is handled apart.
struct Section {
  std::string_view name;
  Layer layer;
};
constexpr std::array<Section, 5> kSections = {{
    {"@chars", Layer::kChars},
    {"@fg", Layer::kFg},
    {"@bg", Layer::kBg},
    {"@blink", Layer::kBlink},
    {"@end", Layer::kEnd},
}};

// A line of '@' and lower-case letters only names a section, known or not.
bool IsSectionLine(std::string_view line) {
  if (line.size() < 2 || line[0] != '@') return false;
  for (char c : line.substr(1)) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// The value of a colour-layer character: 0-15, or -1 when it is no digit.
int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

class KimgParser {
 public:
  explicit KimgParser(const std::string& file) { image_.file = file; }

  Kimg Parse(std::string_view text);

 private:
  void Line(std::string_view line);
  void Header(std::string_view line);
  void Size(std::string_view arg);
  void StartSection(std::string_view line);
  void Data(std::string_view line);
  void Chars(const std::u32string& cells, int row);
  void Colours(const std::u32string& cells, int row);
  std::uint8_t Glyph(char32_t cp, int col) const;
  [[noreturn]] void Fail(const std::string& message) const {
    throw ContentError(image_.file, line_no_, message);
  }

  Kimg image_;
  int line_no_ = 0;
  bool have_size_ = false;
  Layer layer_ = Layer::kNone;
  int layer_row_ = 0;
  std::array<bool, 6> seen_{};  // by Layer
  std::vector<std::uint8_t> chars_, fg_, bg_, blink_;
};

Kimg KimgParser::Parse(std::string_view text) {
  for (std::string_view line : SplitLines(text)) {
    ++line_no_;
    Line(line);
  }
  if (layer_ != Layer::kEnd) Fail(have_size_ ? "missing @end" : "missing @size");
  image_.cells.resize(chars_.size());
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    const int attr = fg_[i] | bg_[i] << 4 | blink_[i] << 7;
    image_.cells[i] = static_cast<std::uint16_t>(chars_[i] | attr << 8);
  }
  return image_;
}

void KimgParser::Line(std::string_view line) {
  if (layer_ == Layer::kEnd) {
    if (!line.empty()) Fail("text after @end");
  } else if (!have_size_) {
    Header(line);
  } else if (IsSectionLine(line)) {
    StartSection(line);
  } else if (layer_ == Layer::kNone) {
    if (!line.empty()) Fail("expected @chars");
  } else {
    Data(line);
  }
}

// Before @size: comments, empty lines and the @size line itself.
void KimgParser::Header(std::string_view line) {
  if (line.empty() || line[0] == '#') return;
  if (line.starts_with("@size")) return Size(line.substr(line.starts_with("@size ") ? 6 : 5));
  Fail(line.starts_with("@") ? "missing @size before " + std::string(line) : "expected @size");
}

void KimgParser::Size(std::string_view arg) {
  if (arg == "80x25") {
    image_.rows = 25;
  } else if (arg == "80x50") {
    image_.rows = 50;
  } else {
    Fail("bad size '" + std::string(arg) + "': 80x25 or 80x50");
  }
  have_size_ = true;
  const std::size_t cells = static_cast<std::size_t>(image_.rows) * kKimgCols;
  chars_.assign(cells, ' ');
  fg_.assign(cells, 7);
  bg_.assign(cells, 0);
  blink_.assign(cells, 0);
}

void KimgParser::StartSection(std::string_view line) {
  Layer next = Layer::kNone;
  for (const Section& s : kSections) {
    if (s.name == line) next = s.layer;
  }
  if (next == Layer::kNone) Fail("unknown section " + std::string(line));
  if (seen_[static_cast<int>(next)]) Fail(std::string(line) + " given twice");
  if (layer_ == Layer::kNone && next != Layer::kChars)
    Fail("expected @chars before " + std::string(line));
  if (next == Layer::kChars && layer_ != Layer::kNone) Fail("@chars must come first");
  seen_[static_cast<int>(next)] = true;
  layer_ = next;
  layer_row_ = 0;
  if (next == Layer::kChars) image_.chars_line = line_no_ + 1;
}

void KimgParser::Data(std::string_view line) {
  const std::u32string cells = DecodeUtf8(line, image_.file, line_no_);
  if (cells.size() > static_cast<std::size_t>(kKimgCols)) {
    Fail("line has " + std::to_string(cells.size()) + " cells; at most 80");
  }
  if (layer_row_ >= image_.rows) {
    Fail("more rows than @size 80x" + std::to_string(image_.rows) + " allows");
  }
  if (layer_ == Layer::kChars) {
    Chars(cells, layer_row_);
  } else {
    Colours(cells, layer_row_);
  }
  ++layer_row_;
}

void KimgParser::Chars(const std::u32string& cells, int row) {
  for (std::size_t col = 0; col < cells.size(); ++col) {
    chars_[row * kKimgCols + col] = Glyph(cells[col], static_cast<int>(col) + 1);
  }
}

std::uint8_t KimgParser::Glyph(char32_t cp, int col) const {
  const std::string where = " in column " + std::to_string(col);
  if (cp == 0xA0) Fail("U+00A0 (no-break space) is not allowed" + where);
  if (IsControl(cp)) Fail("control character " + DescribeCodePoint(cp) + where);
  const auto byte = Cp437FromUnicode(cp);
  if (!byte) Fail(DescribeCodePoint(cp) + " has no glyph in code page 437" + where);
  return *byte;
}

// One line of @fg, @bg or @blink; '.' and space keep the default.
void KimgParser::Colours(const std::u32string& cells, int row) {
  for (std::size_t col = 0; col < cells.size(); ++col) {
    const char32_t c = cells[col];
    if (c == '.' || c == ' ') continue;
    const int value = HexDigit(c);
    const std::size_t i = row * kKimgCols + col;
    const std::string where = " in column " + std::to_string(col + 1);
    if (layer_ == Layer::kFg && value >= 0) {
      fg_[i] = static_cast<std::uint8_t>(value);
    } else if (layer_ == Layer::kBg && value >= 0 && value <= 7) {
      bg_[i] = static_cast<std::uint8_t>(value);
    } else if (layer_ == Layer::kBlink && (value == 0 || value == 1)) {
      blink_[i] = static_cast<std::uint8_t>(value);
    } else {
      Fail("bad colour digit " + DescribeCodePoint(c) + where);
    }
  }
}

}  // namespace

Kimg ParseKimg(std::string_view text, const std::string& file) {
  return KimgParser(file).Parse(text);
}

Kimg LoadKimg(const std::string& path) {
  return ParseKimg(ReadContentFile(path), path);
}

}  // namespace kov
