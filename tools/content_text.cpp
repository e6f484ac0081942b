#include "tools/content_text.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dos/cp437.h"

namespace kov {

namespace {

// The length of the UTF-8 sequence that starts with byte b, 0 if none does.
int SequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::string Where(const std::string& file, int line, int col) {
  std::string where = file;
  if (line > 0) where += ":" + std::to_string(line);
  if (line > 0 && col > 0) where += ":" + std::to_string(col);
  return where;
}

ContentError::ContentError(const std::string& file, int line, const std::string& message)
    : std::runtime_error(Where(file, line) + ": " + message) {}

ContentError::ContentError(const std::string& file, int line, int col, const std::string& message)
    : std::runtime_error(Where(file, line, col) + ": " + message) {}

bool IsUtf8(std::string_view text) {
  try {
    DecodeUtf8(text, "", 0);
    return true;
  } catch (const ContentError&) {
    return false;
  }
}

std::string ReadContentFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ContentError(path, 0, "cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::u32string DecodeUtf8(std::string_view line, const std::string& file, int line_no) {
  std::u32string out;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const int length = SequenceLength(lead);
    if (length == 0 || i + length > line.size()) {
      throw ContentError(file, line_no, "malformed UTF-8 at byte " + std::to_string(i + 1));
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(line[i + k]);
      if ((next & 0xC0) != 0x80) {
        throw ContentError(file, line_no, "malformed UTF-8 at byte " + std::to_string(i + 1));
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    out += cp;
    i += length;
  }
  return out;
}

std::string DescribeCodePoint(char32_t cp) {
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(cp));
  std::string text = number;
  if (!IsControl(cp)) {
    text += " '";
    AppendUtf8(text, cp);
    text += "'";
  }
  return text;
}

}  // namespace kov
