/*
 * Looks for a 128-byte record at the very end of the file, takes its fields from fixed positions,
 * then steps back over a comment block if one is there. What lies before becomes the content,
 * trimmed by one rule for binary cells and another for character art. The content is a view into
 * the caller's bytes, which must outlive it, while the record's texts are copies.
 */
#include "tools/sauce.h"

#include <cstdint>

namespace kov {

namespace {

constexpr std::size_t kRecordBytes = 128;
constexpr std::size_t kCommentBytes = 64;

std::string Field(std::string_view record, std::size_t at, std::size_t size) {
  std::string_view f = record.substr(at, size);
  while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.remove_suffix(1);
  return std::string(f);
}

int Word(std::string_view record, std::size_t at) {
  // Without the casts a char of 0x80 or more could sign-extend and spoil the high byte.
  return static_cast<std::uint8_t>(record[at]) | static_cast<std::uint8_t>(record[at + 1]) << 8;
}

}  // namespace

SauceSplit SplitSauce(std::string_view file, bool binary) {
  SauceSplit split{file, std::nullopt};
  if (file.size() >= kRecordBytes && file.substr(file.size() - kRecordBytes, 7) == "SAUCE00") {
    const std::string_view r = file.substr(file.size() - kRecordBytes);
    Sauce s;
    s.title = Field(r, 7, 35);
    s.author = Field(r, 42, 20);
    s.group = Field(r, 62, 20);
    // Low word first: 0x1000 and then 0x0001 give 0x11000, or 69632 bytes.
    s.file_size = static_cast<std::size_t>(Word(r, 90)) | static_cast<std::size_t>(Word(r, 92))
                                                              << 16;
    s.data_type = static_cast<std::uint8_t>(r[94]);
    s.file_type = static_cast<std::uint8_t>(r[95]);
    if (s.data_type == 1) {
      s.width = Word(r, 96);
      s.height = Word(r, 98);
    } else if (s.data_type == 5) {
      s.width = s.file_type * 2;  // binary text keeps half its width in the file type
    }
    s.ice = (static_cast<std::uint8_t>(r[105]) & 1) != 0;
    const std::size_t lines = static_cast<std::uint8_t>(r[104]);
    std::size_t end = file.size() - kRecordBytes;
    // Two comment lines make 5 + 2 * 64 = 133 bytes, the 5 being the tag.
    const std::size_t block = 5 + lines * kCommentBytes;
    if (lines > 0 && end >= block && file.substr(end - block, 5) == "COMNT") {
      for (std::size_t i = 0; i < lines; ++i) {
        s.comments.push_back(Field(file, end - block + 5 + i * kCommentBytes, kCommentBytes));
      }
      end -= block;
    }
    split.content = file.substr(0, end);
    split.sauce = std::move(s);
  }
  if (binary) {
    // A recorded size of 0, or one beyond the content, is passed over.
    if (split.sauce && split.sauce->file_size > 0 &&
        split.sauce->file_size <= split.content.size()) {
      split.content = split.content.substr(0, split.sauce->file_size);
    } else if (split.content.size() % 2 == 1 && split.content.back() == '\x1A') {
      split.content.remove_suffix(1);
    }
    return split;
  }
  // DOS stops a file at its end-of-file mark, as the scene's viewers do.
  if (const std::size_t eof = split.content.find('\x1A'); eof != std::string_view::npos) {
    split.content = split.content.substr(0, eof);
  }
  return split;
}

}  // namespace kov
