// Assembles the magazine data file KOV1.DAT and its offset table from the
// issue's sources: a preface, the text entries, the titles list and the art.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "reader/datafile.h"

namespace kov {

// A text entry's fields in CP437; every body line ends with CR LF.
struct TextEntry {
  std::string title;
  std::string author;
  std::string body;
  int lines = 0;  // as the reader lays the body out (LaidOutLines)
};

// The number of lines the reader makes of a CP437 body: a line ends at a
// line feed or after its 81st column, a tab takes 5 columns, a carriage
// return goes back to column 0; a body without a line end is one line.
int LaidOutLines(std::string_view body);

// Parses "Title: ", "Author: ", an empty line and the body (UTF-8).
TextEntry ParseTextEntry(std::string_view text, const std::string& file);

// Parses titles.txt: lines "NN<TAB>Title", keyed by entry number.
std::map<int, std::string> ParseTitles(std::string_view text, const std::string& file);

// The preface as CP437 with CR LF, padded with spaces and a CR LF to exactly
// kPrefaceBytes.
std::string PrefaceBytes(std::string_view text, const std::string& file);

// What goes into the file: each entry's bytes after its opening separator.
struct IssueContent {
  std::string preface;                 // kPrefaceBytes
  std::map<int, std::string> entries;  // by entry number
  std::map<int, std::string> sources;  // by entry number, for messages
  std::map<int, std::string> titles;   // the menu titles in CP437, by entry number
};

struct DataFile {
  std::string bytes;
  std::array<std::int32_t, kTextOffSlots> offsets{};  // slot k: entry k + 1, 0 when absent
};

// Lays the entries out at the offsets the reader's table expects; an entry
// too large for its room is a ContentError naming it, its size and its room.
DataFile LayOutDataFile(const IssueContent& content);

// Reads texts/eNN.txt (05-47), art/info1-3.kimg, preface.txt and titles.txt
// from an issue folder, checks them, and turns them into entry bytes. Entry
// 13 must lay out to exactly 18 lines; no other text to 18-21.
IssueContent LoadIssue(const std::string& dir);

// The C++ source that defines TextOff for the reader.
std::string TextOffSource(const DataFile& file);

// The C++ source that defines EntryTitles for the menus: slot k holds the
// title of entry k + 1, "" where titles.txt gives none.
std::string TitlesSource(const IssueContent& content);

}  // namespace kov
