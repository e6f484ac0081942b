#include "tools/datfile.h"

#include <optional>
#include <vector>

#include "dos/cp437.h"
#include "tools/content_text.h"

namespace kov {

namespace {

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

struct Pin {
  int entry;
  std::int32_t offset;
};

// The first pinned entry after position i of the file order.
std::optional<Pin> NextPin(const Layout& layout, std::size_t i) {
  for (++i; i < layout.order.size(); ++i) {
    const auto pin = layout.pins.find(layout.order[i]);
    if (pin != layout.pins.end()) return Pin{pin->first, pin->second};
  }
  return std::nullopt;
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

// What to write instead of a character that would become a reserved byte.
const char* Instead(std::uint8_t b) {
  if (b == 0xFA) return "; write U+2219 '\u2219' (byte 249), which looks alike";
  if (b == kEntryEnd) return "; write a plain space";
  return "";
}

std::uint8_t ToByte(char32_t cp, Field field, const std::string& file, int line_no, int col) {
  if (cp == '\t' && field == Field::kBody) return 0x09;
  if (IsControl(cp)) {
    throw ContentError(
        file, line_no, col,
        std::string("control character ") + DescribeCodePoint(cp) + " in the " + FieldName(field));
  }
  const auto byte = Cp437FromUnicode(cp);
  if (!byte) {
    throw ContentError(file, line_no, col,
                       DescribeCodePoint(cp) + " has no glyph in code page 437");
  }
  if (const char* why = Forbidden(*byte, field)) {
    throw ContentError(file, line_no, col, DescribeCodePoint(cp) + ": " + why + Instead(*byte));
  }
  return *byte;
}

// The line's characters: decoded from UTF-8, or each byte a CP437 glyph.
std::u32string Characters(std::string_view line, bool cp437, const std::string& file, int line_no) {
  if (!cp437) return DecodeUtf8(line, file, line_no);
  std::u32string out;
  for (char c : line) {
    const auto b = static_cast<std::uint8_t>(c);
    out += b == 0x09 ? U'\t' : b < 0x20 ? static_cast<char32_t>(b) : kCp437[b];
  }
  return out;
}

std::string ToCp437(std::string_view line, Field field, const std::string& file, int line_no,
                    Problems* problems = nullptr, bool cp437 = false) {
  std::string bytes;
  int col = 0;
  for (char32_t cp : Characters(line, cp437, file, line_no)) {
    ++col;
    try {
      bytes += static_cast<char>(ToByte(cp, field, file, line_no, col));
    } catch (const ContentError& e) {
      if (!problems) throw;
      problems->Add(e);
      bytes += '?';
    }
  }
  return bytes;
}

// A "Title: " or "Author: " header line, its value converted and checked.
std::string Header(const std::vector<std::string_view>& lines, int line_no, std::string_view key,
                   Field field, const std::string& file, Problems* problems, bool cp437) {
  const std::string prefix = std::string(key) + ": ";
  if (static_cast<int>(lines.size()) < line_no || !lines[line_no - 1].starts_with(prefix)) {
    throw ContentError(file, line_no, "missing the " + prefix + "line");
  }
  const std::string value =
      ToCp437(lines[line_no - 1].substr(prefix.size()), field, file, line_no, problems, cp437);
  if (value.empty()) throw ContentError(file, line_no, "empty " + std::string(FieldName(field)));
  if (value.size() > kFieldChars) {
    throw ContentError(file, line_no,
                       std::string(FieldName(field)) + " has " + std::to_string(value.size()) +
                           " characters; the reader shows 31, so " +
                           std::to_string(value.size() - kFieldChars) + " would be cut off");
  }
  return value;
}

// A fault of a text: thrown, or with `problems` noted, so that the rest of
// the file is still checked.
void Fault(const ContentError& e, Problems* problems) {
  if (!problems) throw e;
  problems->Add(e);
}

// The column (from 1) of the character of a body line that passes the
// viewer's 79 columns (a tab takes 5), and the line's width; 0 if it fits.
int PastTheView(std::string_view line, int& width) {
  int past = 0, col = 0;
  width = 0;
  for (char c : line) {
    ++col;
    width += c == '\t' ? kTabWidth : 1;
    if (width > kLineChars - 2 && past == 0) past = col;
  }
  return past;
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

TextEntry ParseTextEntry(std::string_view text, const std::string& file, Problems* problems) {
  const bool cp437 = !IsUtf8(text);
  const std::vector<std::string_view> lines = SplitLines(text);
  TextEntry entry;
  const auto header = [&](int line_no, std::string_view key, Field field) {
    try {
      return Header(lines, line_no, key, field, file, problems, cp437);
    } catch (const ContentError& e) {
      Fault(e, problems);
      return std::string();
    }
  };
  entry.title = header(1, "Title", Field::kTitle);
  entry.author = header(2, "Author", Field::kAuthor);
  if (lines.size() >= 3 && !lines[2].empty()) {
    Fault(ContentError(file, 3, "expected an empty line after the Author: line"), problems);
  }
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    const std::string line = ToCp437(lines[i], Field::kBody, file, line_no, problems, cp437);
    int width = 0;
    if (const int col = PastTheView(line, width)) {
      Fault(ContentError(file, line_no, col,
                         "the line takes " + std::to_string(width) +
                             " columns; a line holds 79, as the viewer's 80th holds its scroll "
                             "bar (a tab takes 5)"),
            problems);
    }
    entry.body += line + "\r\n";
    entry.file_lines.resize(static_cast<std::size_t>(LaidOutLines(entry.body)), line_no);
  }
  entry.lines = LaidOutLines(entry.body);
  if (entry.lines > kBufferLines) {
    Fault(ContentError(file, entry.FileLine(kBufferLines + 1),
                       std::to_string(entry.lines) +
                           " lines as the reader lays the text out; an article holds 100"),
          problems);
  }
  return entry;
}

std::string FieldCp437(std::string_view utf8, const std::string& file, int line) {
  return ToCp437(utf8, Field::kTitle, file, line);
}

std::string PrefaceBytes(std::string_view text, const std::string& file, int size) {
  std::string bytes;
  int line_no = 0;
  for (std::string_view line : SplitLines(text)) {
    bytes += ToCp437(line, Field::kBody, file, ++line_no);
    bytes += "\r\n";
  }
  if (size == 0) return bytes.empty() ? "\r\n" : bytes;
  if (bytes.size() + 2 > static_cast<std::size_t>(size)) {
    throw ContentError(file, 0,
                       "the preface takes " + std::to_string(bytes.size()) + " bytes; at most " +
                           std::to_string(size - 2) + " (" + std::to_string(size) +
                           " with the closing line end)");
  }
  bytes.append(size - 2 - bytes.size(), ' ');
  bytes += "\r\n";
  return bytes;
}

DataFile LayOutDataFile(const IssueContent& content, const Layout& layout) {
  DataFile file;
  file.bytes = content.preface;
  for (std::size_t i = 0; i < layout.order.size(); ++i) {
    const int entry = layout.order[i];
    const std::string& bytes = EntryBytes(content, entry);
    if (const auto pin = layout.pins.find(entry); pin != layout.pins.end()) {
      PadTo(file.bytes, pin->second);
    }
    const auto offset = static_cast<std::int32_t>(file.bytes.size());
    const auto size = static_cast<std::int32_t>(bytes.size() + 1);
    if (const auto next = NextPin(layout, i); next && offset + size > next->offset) {
      throw ContentError(SourceOf(content, entry), 0, TooLarge(entry, offset, size, *next));
    }
    file.offsets[entry - 1] = offset;
    file.bytes += kSeparator;
    file.bytes += bytes;
  }
  file.bytes += kSeparator;
  return file;
}

}  // namespace kov
