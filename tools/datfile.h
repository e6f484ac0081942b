// Turns text sources into the data file's entries and lays KOV1.DAT out:
// each entry after its separator, in the issue's file order, at the
// offsets the issue pins and directly after one another elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reader/datafile.h"
#include "tools/problems.h"

namespace kov {

// A text entry's fields in CP437; every body line ends with CR LF.
struct TextEntry {
  std::string title;
  std::string author;
  std::string body;
  int lines = 0;  // as the reader lays the body out (LaidOutLines)
  // The file line on which each laid-out line starts, for messages.
  std::vector<int> file_lines;

  // The file line of laid-out line n (from 1).
  int FileLine(int n) const {
    return n >= 1 && n <= static_cast<int>(file_lines.size()) ? file_lines[n - 1] : 0;
  }
};

// The number of lines the reader makes of a CP437 body: a line ends at a
// line feed or after its 81st column, a tab takes 5 columns, a carriage
// return goes back to column 0; a body without a line end is one line.
int LaidOutLines(std::string_view body);

// Parses "Title: ", "Author: ", an empty line and the body. The text is
// UTF-8, or CP437 where it is not well-formed UTF-8. A body line may take
// 79 columns (the viewer's 80th holds its scroll bar; a tab takes 5).
// Without `problems` the first fault throws a ContentError; with it, every
// fault of the file is reported there (a character that cannot be stored
// stands as '?'), so that all are named in one run.
TextEntry ParseTextEntry(std::string_view text, const std::string& file,
                         Problems* problems = nullptr);

// Text as CP437 bytes for a one-line field shown through the console (a
// menu caption or title): no control characters, no separator bytes.
std::string FieldCp437(std::string_view utf8, const std::string& file, int line);

// The preface as CP437 with CR LF; with `bytes` given, padded with spaces
// and a CR LF to exactly that many.
std::string PrefaceBytes(std::string_view text, const std::string& file, int bytes = 0);

// What goes into the file: each entry's bytes after its opening separator.
struct IssueContent {
  std::string preface;                 // at least one byte: offset 0 means "absent"
  std::map<int, std::string> entries;  // by entry number
  std::map<int, std::string> sources;  // by entry number, for messages
};

// Where the entries lie: `order` is the file order; an entry in `pins`
// starts at that offset, every other one right after the entry before it.
struct Layout {
  std::vector<int> order;
  std::map<int, std::int32_t> pins;
};

struct DataFile {
  std::string bytes;
  std::array<std::int32_t, kTextOffSlots> offsets{};  // slot k: entry k + 1, 0 when absent
};

// Lays the entries out; an entry too large for its room before the next
// pinned entry is a ContentError naming it, its size and its room.
DataFile LayOutDataFile(const IssueContent& content, const Layout& layout);

}  // namespace kov
