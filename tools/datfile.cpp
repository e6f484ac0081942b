#include "tools/datfile.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "dos/cp437.h"
#include "tools/ansi_compile.h"
#include "tools/content_text.h"
#include "tools/kimg.h"

namespace kov {

namespace {

constexpr int kFirstText = 5;
constexpr int kLastText = 47;
constexpr int kArtPages = 3;  // entries 1-3; entry 4 is the picture, not in the file

// The viewer shows 17 lines. A text of 18 to 21 lines hides its last lines
// just below the view, where a reader who sees no scrolling will not look,
// so only entry 13, whose 18 lines the viewer's tests rely on, has that
// length; every other text fits the view or plainly scrolls.
constexpr int kViewLines = 17;
constexpr int kFirstPlainScroll = 22;
constexpr int kEighteenLineEntry = 13;
constexpr int kEighteenLines = 18;

// Where the reader's table pins entries; every other entry follows the one
// before it in file order directly.
struct Pin {
  int entry;
  std::int32_t offset;
};
constexpr Pin kPins[] = {
    {6, 1846}, {7, 2285}, {47, 45735}, {1, 46536}, {2, 48773}, {3, 50229}, {5, 54826},
};

// The entries in file order: texts 6-47, the art pages, then text 5.
std::vector<int> FileOrder() {
  std::vector<int> order;
  for (int e = 6; e <= kLastText; ++e) order.push_back(e);
  for (int e = 1; e <= kArtPages; ++e) order.push_back(e);
  order.push_back(kFirstText);
  return order;
}

std::optional<Pin> PinOf(int entry) {
  for (const Pin& p : kPins) {
    if (p.entry == entry) return p;
  }
  return std::nullopt;
}

// The first pinned entry after position i of the file order.
std::optional<Pin> NextPin(const std::vector<int>& order, std::size_t i) {
  for (++i; i < order.size(); ++i) {
    if (auto pin = PinOf(order[i])) return pin;
  }
  return std::nullopt;
}

std::string Utf8FromCp437(std::string_view bytes) {
  std::string text;
  for (char c : bytes) AppendCp437(text, static_cast<std::uint8_t>(c));
  return text;
}

// Which part of an entry a line belongs to: bodies may hold tabs and the
// glyphs of low bytes; titles and authors go through the console and may not.
enum class Field { kTitle, kAuthor, kBody };

const char* FieldName(Field f) {
  return f == Field::kTitle ? "title" : f == Field::kAuthor ? "author" : "text";
}

// Why byte b may not stand in the field, or nullptr when it may.
const char* Forbidden(std::uint8_t b, Field field) {
  if (b == 0xFA) return "it would become byte 250, the entry separator";
  if (b == kEntryEnd) return "it would become byte 255, which ends an entry";
  if (field != Field::kBody && b < 0x20) return "it would become a control byte on the console";
  if (b == 0x09 || b == 0x0A || b == 0x0D)
    return "it would become a tab, line feed or carriage return";
  return nullptr;
}

std::uint8_t ToByte(char32_t cp, Field field, const std::string& file, int line_no, int col) {
  const std::string where = " in column " + std::to_string(col);
  if (cp == '\t' && field == Field::kBody) return 0x09;
  if (IsControl(cp)) {
    throw ContentError(file, line_no,
                       std::string("control character ") + DescribeCodePoint(cp) + " in the " +
                           FieldName(field) + where);
  }
  const auto byte = Cp437FromUnicode(cp);
  if (!byte) {
    throw ContentError(file, line_no,
                       DescribeCodePoint(cp) + " has no glyph in code page 437" + where);
  }
  if (const char* why = Forbidden(*byte, field)) {
    throw ContentError(file, line_no, DescribeCodePoint(cp) + where + ": " + why);
  }
  return *byte;
}

std::string ToCp437(std::string_view line, Field field, const std::string& file, int line_no) {
  std::string bytes;
  int col = 0;
  for (char32_t cp : DecodeUtf8(line, file, line_no)) {
    bytes += static_cast<char>(ToByte(cp, field, file, line_no, ++col));
  }
  return bytes;
}

// A "Title: " or "Author: " header line, its value converted and checked.
std::string Header(const std::vector<std::string_view>& lines, int line_no, std::string_view key,
                   Field field, const std::string& file) {
  const std::string prefix = std::string(key) + ": ";
  if (static_cast<int>(lines.size()) < line_no || !lines[line_no - 1].starts_with(prefix)) {
    throw ContentError(file, line_no, "missing the " + prefix + "line");
  }
  const std::string value = ToCp437(lines[line_no - 1].substr(prefix.size()), field, file, line_no);
  if (value.empty()) throw ContentError(file, line_no, "empty " + std::string(FieldName(field)));
  if (value.size() > kFieldChars) {
    throw ContentError(file, line_no,
                       std::string(FieldName(field)) + " has " + std::to_string(value.size()) +
                           " bytes; at most 31");
  }
  return value;
}

// Closes the entry before a pinned offset with its own separator and fills
// the gap up to the offset with blanks nobody reads.
void PadTo(std::string& bytes, std::size_t offset) {
  if (bytes.size() >= offset) return;
  bytes += kSeparator;
  const std::size_t gap = offset - bytes.size();
  if (gap >= 2) {
    bytes.append(gap - 2, ' ');
    bytes += "\r\n";
  } else {
    bytes.append(gap, ' ');
  }
}

std::string TextPath(const std::string& dir, int entry) {
  const std::string nn = (entry < 10 ? "0" : "") + std::to_string(entry);
  return (std::filesystem::path(dir) / "texts" / ("e" + nn + ".txt")).string();
}

std::string SourceOf(const IssueContent& content, int entry) {
  const auto it = content.sources.find(entry);
  return it == content.sources.end() ? "issue" : it->second;
}

const std::string& EntryBytes(const IssueContent& content, int entry) {
  const auto it = content.entries.find(entry);
  if (it == content.entries.end()) {
    throw ContentError(SourceOf(content, entry), 0,
                       "entry " + std::to_string(entry) + " is missing");
  }
  return it->second;
}

std::string TooLarge(int entry, std::int32_t offset, std::int32_t size, const Pin& next) {
  return "entry " + std::to_string(entry) + " takes " + std::to_string(size) +
         " bytes, but its room is " + std::to_string(next.offset - offset) + " (from offset " +
         std::to_string(offset) + " up to entry " + std::to_string(next.entry) + " at " +
         std::to_string(next.offset) + ")";
}

// Refuses a text whose length as the reader lays it out would hide its end.
void CheckViewLength(const TextEntry& text, int entry, const std::string& path) {
  const std::string lines = std::to_string(text.lines) + " lines as the reader lays it out";
  if (entry == kEighteenLineEntry) {
    if (text.lines != kEighteenLines) {
      throw ContentError(path, 0, "the text has " + lines + "; entry 13 must have exactly 18");
    }
  } else if (text.lines > kViewLines && text.lines < kFirstPlainScroll) {
    throw ContentError(path, 0,
                       "the text has " + lines +
                           ", so its end sits just below the 17-line view; make it at most "
                           "17 lines or at least 22");
  }
}

// A text entry's bytes after its opening separator, once its title has been
// found to match the menu's and its length checked.
std::string TextEntryBytes(const std::string& path, int entry,
                           const std::map<int, std::string>& titles,
                           const std::string& titles_path) {
  const TextEntry text = ParseTextEntry(ReadContentFile(path), path);
  const auto menu = titles.find(entry);
  if (menu == titles.end()) {
    throw ContentError(titles_path, 0, "no title for entry " + std::to_string(entry));
  }
  if (menu->second != text.title) {
    throw ContentError(path, 1,
                       "title \"" + Utf8FromCp437(text.title) +
                           "\" differs from the menu title \"" + Utf8FromCp437(menu->second) +
                           "\" in " + titles_path);
  }
  CheckViewLength(text, entry, path);
  const char separator = static_cast<char>(kSeparator);
  return text.title + separator + text.author + separator + text.body;
}

}  // namespace

int LaidOutLines(std::string_view body) {
  int line = 0;
  int col = 0;
  for (char c : body) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      ++line;
    } else if ((col += c == '\t' ? kTabWidth : 1) > kLineChars - 1) {
      col = 0;
      ++line;
    }
  }
  return line == 0 ? 1 : line;
}

TextEntry ParseTextEntry(std::string_view text, const std::string& file) {
  const std::vector<std::string_view> lines = SplitLines(text);
  TextEntry entry;
  entry.title = Header(lines, 1, "Title", Field::kTitle, file);
  entry.author = Header(lines, 2, "Author", Field::kAuthor, file);
  if (lines.size() >= 3 && !lines[2].empty()) {
    throw ContentError(file, 3, "expected an empty line after the Author: line");
  }
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    entry.body += ToCp437(lines[i], Field::kBody, file, line_no);
    entry.body += "\r\n";
  }
  entry.lines = LaidOutLines(entry.body);
  if (entry.lines > kBufferLines) {
    throw ContentError(file, 0,
                       "the text has " + std::to_string(entry.lines) +
                           " lines as the reader lays it out; at most 100");
  }
  return entry;
}

std::map<int, std::string> ParseTitles(std::string_view text, const std::string& file) {
  std::map<int, std::string> titles;
  int line_no = 0;
  for (std::string_view line : SplitLines(text)) {
    ++line_no;
    if (line.empty()) continue;
    const bool shaped = line.size() > 3 && line[2] == '\t' && line[0] >= '0' && line[0] <= '9' &&
                        line[1] >= '0' && line[1] <= '9';
    const int entry = shaped ? (line[0] - '0') * 10 + (line[1] - '0') : 0;
    if (entry < 1 || entry > kTextOffSlots) {
      throw ContentError(file, line_no, "expected an entry number 01-72, a tab and the title");
    }
    if (titles.contains(entry)) {
      throw ContentError(file, line_no, "entry " + std::to_string(entry) + " given twice");
    }
    titles[entry] = ToCp437(line.substr(3), Field::kTitle, file, line_no);
  }
  return titles;
}

std::string PrefaceBytes(std::string_view text, const std::string& file) {
  std::string bytes;
  int line_no = 0;
  for (std::string_view line : SplitLines(text)) {
    bytes += ToCp437(line, Field::kBody, file, ++line_no);
    bytes += "\r\n";
  }
  if (bytes.size() + 2 > kPrefaceBytes) {
    throw ContentError(file, 0,
                       "the preface takes " + std::to_string(bytes.size()) +
                           " bytes; at most 1844 (1846 with the closing line end)");
  }
  bytes.append(kPrefaceBytes - 2 - bytes.size(), ' ');
  bytes += "\r\n";
  return bytes;
}

DataFile LayOutDataFile(const IssueContent& content) {
  DataFile file;
  file.bytes = content.preface;
  const std::vector<int> order = FileOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int entry = order[i];
    const std::string& bytes = EntryBytes(content, entry);
    if (const auto pin = PinOf(entry)) PadTo(file.bytes, pin->offset);
    const auto offset = static_cast<std::int32_t>(file.bytes.size());
    const auto size = static_cast<std::int32_t>(bytes.size() + 1);
    if (const auto next = NextPin(order, i); next && offset + size > next->offset) {
      throw ContentError(SourceOf(content, entry), 0, TooLarge(entry, offset, size, *next));
    }
    file.offsets[entry - 1] = offset;
    file.bytes += kSeparator;
    file.bytes += bytes;
  }
  file.bytes += kSeparator;
  return file;
}

IssueContent LoadIssue(const std::string& dir) {
  IssueContent content;
  const std::filesystem::path root(dir);
  const std::string titles_path = (root / "titles.txt").string();
  const auto titles = ParseTitles(ReadContentFile(titles_path), titles_path);
  content.titles = titles;
  const std::string preface_path = (root / "preface.txt").string();
  content.preface = PrefaceBytes(ReadContentFile(preface_path), preface_path);
  for (int e = kFirstText; e <= kLastText; ++e) {
    const std::string path = TextPath(dir, e);
    content.entries[e] = TextEntryBytes(path, e, titles, titles_path);
    content.sources[e] = path;
  }
  for (int e = 1; e <= kArtPages; ++e) {
    const std::string path = (root / "art" / ("info" + std::to_string(e) + ".kimg")).string();
    content.entries[e] = CompileAnsi(LoadKimg(path));
    content.sources[e] = path;
  }
  return content;
}

std::string TextOffSource(const DataFile& file) {
  std::string src =
      "// Generated by mkdat together with KOV1.DAT, so that the table and the file\n"
      "// agree: rebuild instead of editing. Slot k holds entry k + 1; 0: not in the file.\n"
      "#include \"reader/textoff.h\"\n"
      "\n"
      "const std::int32_t TextOff[kTextOffSlots] = {\n";
  for (int slot = 0; slot < kTextOffSlots; ++slot) {
    src += "    " + std::to_string(file.offsets[slot]) + ",  // entry " + std::to_string(slot + 1) +
           "\n";
  }
  src += "};\n";
  return src;
}

namespace {

// A C string literal of CP437 bytes: printable ASCII as it is, every other
// byte, the quote and the backslash as three-digit octal escapes, which no
// following character can lengthen.
std::string CLiteral(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      const char digits[] = {'\\', static_cast<char>('0' + (b >> 6)),
                             static_cast<char>('0' + ((b >> 3) & 7)),
                             static_cast<char>('0' + (b & 7))};
      out.append(digits, sizeof digits);
    }
  }
  return out + '"';
}

}  // namespace

std::string TitlesSource(const IssueContent& content) {
  std::string src =
      "// Generated by mkdat from the issue's titles.txt: rebuild instead of editing.\n"
      "// Slot k holds the menu title of entry k + 1; \"\" where the file gives none.\n"
      "#include \"menu/menus.h\"\n"
      "\n"
      "const char* const EntryTitles[kTextOffSlots] = {\n";
  for (int slot = 0; slot < kTextOffSlots; ++slot) {
    const auto title = content.titles.find(slot + 1);
    src += "    " + CLiteral(title == content.titles.end() ? "" : title->second) + ",  // entry " +
           std::to_string(slot + 1) + "\n";
  }
  src += "};\n";
  return src;
}

}  // namespace kov
