// The SAUCE record that scene editors append to .ANS and .BIN files: read,
// and cut off with its comment block and the end-of-file mark before it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov {

struct Sauce {
  std::string title;  // CP437, trailing blanks removed
  std::string author;
  std::string group;
  int data_type = 0;          // 1 character, 5 binary text
  int file_type = 0;          // for character data: 1 ANSi
  int width = 0;              // columns; 0 when the record does not say
  int height = 0;             // lines; 0 when the record does not say
  std::size_t file_size = 0;  // the content's bytes; 0 when the record does not say
  bool ice = false;           // iCE colours: bright backgrounds instead of blink
  std::vector<std::string> comments;
};

struct SauceSplit {
  std::string_view content;  // the art without the record
  std::optional<Sauce> sauce;
};

// Splits a file's bytes into its content and its SAUCE record, if any.
// Character art ends at its first end-of-file mark, as DOS shows it; in
// binary cells that byte is a character or a colour, so there the content
// is as long as the record says, or ends before a last, odd mark.
SauceSplit SplitSauce(std::string_view file, bool binary = false);

}  // namespace kov
