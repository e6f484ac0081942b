// The data file builder: parsing the text sources, the layout at the pinned
// offsets, and mkdat itself on small issue folders.
#include "tools/datfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/content_text.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

// Runs f, which must throw a ContentError that starts with `where` and
// holds `message`.
template <typename F>
void ExpectFault(F f, const std::string& where, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind(where, 0), 0u) << what;
    EXPECT_NE(what.find(message), std::string::npos) << what;
  }
}

TEST(TextEntry, FieldsInCp437AndEveryLineEndedByCrLf) {
  const TextEntry e = ParseTextEntry(
      "Title: Café au lait\nAuthor: N. Ñandú\n\n\tfirst line\r\n\nlast, unended", "e.txt");
  EXPECT_EQ(e.title, "Caf\x82 au lait");
  EXPECT_EQ(e.author,
            "N. \xA5"
            "and\xA3");
  EXPECT_EQ(e.body, "\tfirst line\r\n\r\nlast, unended\r\n");
  EXPECT_EQ(e.lines, 3);

  const std::string longest(31, 'x');
  EXPECT_EQ(ParseTextEntry("Title: " + longest + "\nAuthor: ééééé\n", "e.txt").title, longest);
  // An empty body still shows as one blank line.
  EXPECT_EQ(ParseTextEntry("Title: t\nAuthor: a\n\n", "e.txt").lines, 1);
}

TEST(TextEntry, LinesCountedAsTheReaderLaysThemOut) {
  const std::string x80(80, 'x');
  const struct {
    std::string body;
    int lines;
  } cases[] = {
      {"", 1},
      {"one\r\n", 1},
      {"unended", 1},
      {x80 + "\r\n", 1},
      {x80 + "x\r\n", 2},  // the 81st column wraps, then the line feed
      {x80 + x80 + "xx\r\n", 3},
      {std::string(78, 'x') + "\tafter\r\n", 2},  // a tab past column 80 wraps
      {std::string(16, '\t') + "\r\n", 1},        // 80 columns exactly
      {std::string(17, '\t') + "\r\n", 2},
      {"over\rwritten\r\n\r\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(LaidOutLines(c.body), c.lines) << c.body;
  std::string wide;
  for (int i = 0; i < 51; ++i) wide += x80 + "x\n";
  ExpectFault([&] { ParseTextEntry("Title: t\nAuthor: a\n\n" + wide, "e09.txt"); },
              "e09.txt: ", "102 lines as the reader lays it out; at most 100");
}

TEST(TextEntry, FaultsNameFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* message;
  };
  const std::string head = "Title: A title\nAuthor: Someone\n\n";
  std::string lines101;
  for (int i = 0; i < 101; ++i) lines101 += "line\n";
  const Case cases[] = {
      {"no Title header", "Name: x\nAuthor: y\n\nz\n", 1, "missing the Title: line"},
      {"no Author header", "Title: x\nBy: y\n\nz\n", 2, "missing the Author: line"},
      {"empty file", "", 1, "missing the Title: line"},
      {"empty title", "Title: \nAuthor: y\n", 1, "empty title"},
      {"title of 32 bytes", "Title: " + std::string(32, 't') + "\nAuthor: y\n", 1, "32 bytes"},
      {"author of 32 CP437 bytes",
       "Title: x\nAuthor: " + std::string(16, 'a') + "éééééééééééééééé\n", 2, "32 bytes"},
      {"tab in a title", "Title: a\tb\nAuthor: y\n", 1, "control character U+0009 in the title"},
      {"tab in an author", "Title: x\nAuthor: a\tb\n", 2, "in the author"},
      {"glyph of a control byte in a title", "Title: I ♥ it\nAuthor: y\n", 1, "control byte"},
      {"no empty third line", "Title: x\nAuthor: y\nbody\n", 3, "expected an empty line"},
      {"middle dot", head + "fine\nmid·dot\n", 5, "byte 250"},
      {"no-break space", head + "no\u00A0break\n", 4, "byte 255"},
      {"glyph that would be a line feed", head + "a ◙ b\n", 4, "line feed"},
      {"no CP437 glyph", head + "snow ☃\n", 4, "U+2603 '☃' has no glyph in code page 437"},
      {"control character in a body", head + "bell\a\n", 4, "control character U+0007"},
      {"malformed UTF-8", head + "\xE2\x82\n", 4, "malformed UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFault([&] { ParseTextEntry(c.text, "e09.txt"); },
                "e09.txt:" + std::to_string(c.line) + ": ", c.message);
  }
  ExpectFault([&] { ParseTextEntry(head + lines101, "e09.txt"); }, "e09.txt: ", "101 lines");
}

TEST(Titles, ParsedByEntryNumberAndChecked) {
  const auto titles = ParseTitles("01\tAbout\n\n47\tLast one\n", "titles.txt");
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles.at(47), "Last one");
  ExpectFault([] { ParseTitles("01\ta\n1\tb\n", "titles.txt"); }, "titles.txt:2: ", "expected");
  ExpectFault([] { ParseTitles("01 a\n", "titles.txt"); }, "titles.txt:1: ", "expected");
  ExpectFault([] { ParseTitles("05\ta\n05\tb\n", "titles.txt"); }, "titles.txt:2: ", "twice");
}

// The generated menu titles: bytes a C string cannot hold as they are come
// as octal escapes, which a following digit cannot lengthen.
TEST(Titles, GeneratedAsCStringsBySlot) {
  IssueContent c;
  c.titles = ParseTitles("01\tSay \"Hi\" \\ now\n03\tCaf\u00e97\n", "titles.txt");
  const std::string src = TitlesSource(c);
  EXPECT_NE(src.find("#include \"menu/menus.h\""), std::string::npos);
  EXPECT_NE(src.find("    \"Say \\042Hi\\042 \\134 now\",  // entry 1\n"
                     "    \"\",  // entry 2\n"
                     "    \"Caf\\2027\",  // entry 3\n"),
            std::string::npos)
      << src;
  EXPECT_NE(src.find("    \"\",  // entry 72\n};\n"), std::string::npos);
}

TEST(Preface, PaddedToTheFirstEntry) {
  const std::string p = PrefaceBytes("Hello, café\n\tnote\n", "preface.txt");
  ASSERT_EQ(p.size(), static_cast<std::size_t>(kPrefaceBytes));
  EXPECT_EQ(p.substr(0, 20), "Hello, caf\x82\r\n\tnote\r\n");
  EXPECT_EQ(p.substr(kPrefaceBytes - 3), " \r\n");
  EXPECT_EQ(p.find_first_not_of(' ', 20), static_cast<std::size_t>(kPrefaceBytes - 2));
  ExpectFault([] { PrefaceBytes(std::string(1845, 'x'), "preface.txt"); },
              "preface.txt: ", "1847 bytes");
  ExpectFault([] { PrefaceBytes("a·b\n", "preface.txt"); }, "preface.txt:1: ", "byte 250");
}

// Entries of given content sizes, each a run of its entry number's letter.
IssueContent Content(const std::map<int, std::size_t>& sizes = {}) {
  IssueContent c;
  c.preface = std::string(kPrefaceBytes, ' ');
  for (int e = 1; e <= 47; ++e) {
    if (e == 4) continue;
    const auto it = sizes.find(e);
    c.entries[e] =
        std::string(it == sizes.end() ? 100 : it->second, static_cast<char>('A' + e % 26));
    c.sources[e] = "e" + std::to_string(e) + ".txt";
  }
  return c;
}

TEST(Layout, PinnedOffsetsChainedEntriesAndClosingSeparators) {
  const DataFile f = LayOutDataFile(Content());
  const std::int32_t pinned[][2] = {
      {1, 46536}, {2, 48773}, {3, 50229}, {4, 0}, {5, 54826}, {6, 1846}, {7, 2285}, {47, 45735},
  };
  for (const auto& [entry, offset] : pinned) EXPECT_EQ(f.offsets[entry - 1], offset) << entry;
  for (int slot = 47; slot < kTextOffSlots; ++slot) EXPECT_EQ(f.offsets[slot], 0);
  // Entries 8-46 follow the one before them: its separator opens the next.
  for (int e = 8; e <= 46; ++e) EXPECT_EQ(f.offsets[e - 1], f.offsets[e - 2] + 101) << e;
  // Before a pinned entry the previous one ends with a separator of its own.
  EXPECT_EQ(f.bytes[1846 + 101], static_cast<char>(kSeparator));
  EXPECT_EQ(f.bytes.substr(1846 + 102, 2285 - 1846 - 104).find_first_not_of(' '),
            std::string::npos);
  EXPECT_EQ(f.bytes.substr(2283, 2), "\r\n");
  EXPECT_EQ(f.bytes.size(), 54826u + 101u + 1u);
  EXPECT_EQ(f.bytes.back(), static_cast<char>(kSeparator));
  EXPECT_EQ(f.bytes.find('\xFF'), std::string::npos);
}

TEST(Layout, AnEntryThatFillsItsRoomNeedsNoClosingSeparator) {
  const DataFile f = LayOutDataFile(Content({{6, 438}}));  // 439 bytes with its separator
  EXPECT_EQ(f.offsets[6], 2285);
  EXPECT_EQ(f.bytes[2284], 'A' + 6);
  EXPECT_EQ(f.bytes[2285], static_cast<char>(kSeparator));
}

TEST(Layout, AnEntryTooLargeNamesItsSizeAndRoom) {
  ExpectFault(
      [] {
        LayOutDataFile(Content({{6, 439}}));
      },
      "e6.txt: ", "entry 6 takes 440 bytes, but its room is 439");
  // In the run of chained entries, the one that crosses the pinned offset.
  ExpectFault([] { LayOutDataFile(Content({{46, 40000}})); }, "e46.txt: ", "entry 46 takes 40001");
  ExpectFault([] { LayOutDataFile(Content({{3, 4597}})); }, "e3.txt: ", "its room is 4597");
}

// A small valid issue folder in a fresh temporary directory.
class IssueFolder {
 public:
  IssueFolder() : dir_(fs::temp_directory_path() / ("kov-mkdat-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    std::string titles;
    for (int e = 1; e <= 47; ++e) titles += Nn(e) + "\tPiece " + Nn(e) + "\n";
    Write("titles.txt", titles);
    Write("preface.txt", "A test issue.\n");
    for (int e = 5; e <= 47; ++e) WriteText(e, e == 13 ? 18 : 1);
    for (int n = 1; n <= 3; ++n) {
      Write("art/info" + std::to_string(n) + ".kimg", "@size 80x25\n@chars\nPage\n@end\n");
    }
  }
  ~IssueFolder() { fs::remove_all(dir_); }

  // Entry e's text with its menu title and a body of `lines` lines.
  void WriteText(int e, int lines, const std::string& line = "A line.") const {
    std::string body;
    for (int i = 0; i < lines; ++i) body += line + "\n";
    Write("texts/e" + Nn(e) + ".txt", "Title: Piece " + Nn(e) + "\nAuthor: Tester\n\n" + body);
  }
  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Path(const std::string& name = "") const {
    return (name.empty() ? dir_ : dir_ / name).string();
  }

  // Runs mkdat on the folder; returns its exit status, stderr into `err`.
  int Mkdat(std::string& err) const {
    const std::string cmd = std::string(KOV_MKDAT) + " " + Path() + " " + Path("KOV1.DAT") + " " +
                            Path("textoff.cpp") + " " + Path("titles.cpp") + " 2>" +
                            Path("stderr.txt");
    const int status = std::system(cmd.c_str());
    err = ReadContentFile(Path("stderr.txt"));
    return status;
  }

 private:
  static std::string Nn(int e) { return (e < 10 ? "0" : "") + std::to_string(e); }
  fs::path dir_;
};

TEST(LoadIssue, ReadsEveryEntryAndChecksMenuTitles) {
  IssueFolder issue;
  const IssueContent c = LoadIssue(issue.Path());
  EXPECT_EQ(c.entries.size(), 46u);
  EXPECT_EQ(c.entries.at(12),
            "Piece 12\xFATester\xFA"
            "A line.\r\n");
  EXPECT_EQ(c.entries.at(2), "\x1b[0mPage");

  issue.Write("texts/e20.txt", "Title: Piece 02\nAuthor: Tester\n\nA line.\n");
  ExpectFault([&] { LoadIssue(issue.Path()); }, issue.Path("texts/e20.txt") + ":1: ",
              "\"Piece 02\" differs from the menu title \"Piece 20\"");
  fs::remove(issue.Path("texts/e20.txt"));
  ExpectFault([&] { LoadIssue(issue.Path()); }, issue.Path("texts/e20.txt") + ": ", "cannot open");
}

// No text ends just below the 17-line view, except entry 13, which has
// exactly 18 lines.
TEST(LoadIssue, RefusesATextWhoseEndSitsJustBelowTheView) {
  const std::string wide(81, 'w');  // lays out as two lines
  const struct {
    int entry;
    int lines;
    std::string line;
    const char* fault;  // nullptr: accepted
  } cases[] = {
      {20, 17, "A line.", nullptr},
      {20, 18, "A line.", "18 lines as the reader lays it out, so its end sits just below"},
      {20, 21, "A line.", "21 lines"},
      {20, 22, "A line.", nullptr},
      {20, 9, wide, "18 lines"},
      {5, 19, "A line.", "19 lines"},
      {47, 20, "A line.", "20 lines"},
      {13, 17, "A line.", "17 lines as the reader lays it out; entry 13 must have exactly 18"},
      {13, 22, "A line.", "entry 13 must have exactly 18"},
      {13, 9, wide, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry) + ", " + std::to_string(c.lines) + " lines");
    IssueFolder issue;
    issue.WriteText(c.entry, c.lines, c.line);
    const std::string path = issue.Path("texts/e" + std::string(c.entry < 10 ? "0" : "") +
                                        std::to_string(c.entry) + ".txt");
    if (c.fault) {
      ExpectFault([&] { LoadIssue(issue.Path()); }, path + ": ", c.fault);
    } else {
      EXPECT_NO_THROW(LoadIssue(issue.Path()));
    }
  }
  // mkdat reports it and writes nothing.
  IssueFolder issue;
  issue.WriteText(31, 19);
  std::string err;
  EXPECT_NE(issue.Mkdat(err), 0);
  EXPECT_NE(err.find("e31.txt: the text has 19 lines"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(issue.Path("KOV1.DAT")));
}

TEST(Mkdat, WritesTheFileAndTheTable) {
  IssueFolder issue;
  std::string err;
  ASSERT_EQ(issue.Mkdat(err), 0) << err;
  const std::string dat = ReadContentFile(issue.Path("KOV1.DAT"));
  EXPECT_EQ(dat.substr(0, 15), "A test issue.\r\n");
  EXPECT_EQ(dat.substr(1846, 9), "\xFAPiece 06");
  const std::string table = ReadContentFile(issue.Path("textoff.cpp"));
  EXPECT_NE(table.find("#include \"reader/textoff.h\""), std::string::npos);
  EXPECT_NE(table.find("    1846,  // entry 6\n    2285,  // entry 7\n"), std::string::npos);
  const std::string titles = ReadContentFile(issue.Path("titles.cpp"));
  EXPECT_NE(titles.find("    \"Piece 47\",  // entry 47\n"), std::string::npos);
}

TEST(Mkdat, FailsNamingTheEntryThatDoesNotFit) {
  IssueFolder issue;
  std::string body;
  for (int i = 0; i < 17; ++i) body += "A line of a poem that is far too long for its room.\n";
  issue.Write("texts/e06.txt", "Title: Piece 06\nAuthor: Tester\n\n" + body);
  std::string err;
  EXPECT_NE(issue.Mkdat(err), 0);
  EXPECT_NE(err.find("e06.txt: entry 6 takes 918 bytes, but its room is 439"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(issue.Path("KOV1.DAT")));
}

// credits.txt says who wrote each text: its line for entry NN holds the
// title and the byline the text itself carries.
TEST(IssueSources, CreditsNameEveryTextAndItsByline) {
  const std::string dir = KOV_CONTENT_DIR;
  const std::string credits = ReadContentFile(dir + "/credits.txt");
  for (int e = 5; e <= 47; ++e) {
    const std::string nn = (e < 10 ? "0" : "") + std::to_string(e);
    const std::string text = ReadContentFile(dir + "/texts/e" + nn + ".txt");
    const auto field = [&](std::string_view key) {
      const std::size_t at = text.find(std::string(key) + ": ");
      return text.substr(at + key.size() + 2, text.find('\n', at) - at - key.size() - 2);
    };
    const std::size_t line = credits.find("\n  " + nn + "  " + field("Title") + " ");
    ASSERT_NE(line, std::string::npos) << "entry " << nn << " is not credited";
    const std::string credited = credits.substr(line + 1, credits.find('\n', line + 1) - line - 1);
    EXPECT_TRUE(credited.ends_with(" " + field("Author"))) << credited;
  }
}

}  // namespace
}  // namespace kov
