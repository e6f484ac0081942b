// Helpers the content generators share: errors that name a source file and
// line, reading files, splitting lines and decoding UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

// A fault in a content source. what() reads "file:line: message", or
// "file: message" for a fault of the whole file (line 0).
class ContentError : public std::runtime_error {
 public:
  ContentError(const std::string& file, int line, const std::string& message);
  // "file:line:col: message".
  ContentError(const std::string& file, int line, int col, const std::string& message);
};

// "file:line:col", leaving out a line or column of 0.
std::string Where(const std::string& file, int line, int col = 0);

// The whole file as bytes; throws ContentError when it cannot be read.
std::string ReadContentFile(const std::string& path);

// The lines of a text, split at LF. A CR before the LF is dropped, and a
// final LF ends the last line rather than starting an empty one.
std::vector<std::string_view> SplitLines(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Decodes one line of UTF-8; a malformed sequence is a ContentError.
std::u32string DecodeUtf8(std::string_view line, const std::string& file, int line_no);

// "U+00E9 'é'" for messages; control characters are shown by number only.
std::string DescribeCodePoint(char32_t cp);

// True for C0 and C1 control characters and DEL.
inline bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

}  // namespace kov
