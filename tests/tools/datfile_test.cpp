// The data file's parts: parsing the text sources, the preface, and the
// layout at issue Seven's pinned offsets.
#include "tools/datfile.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/content_text.h"

namespace kov {
namespace {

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
  // A file that is not UTF-8 is read as CP437, its bytes as they are.
  const TextEntry cp437 =
      ParseTextEntry("Title: Caf\x82\nAuthor: \xA5o\n\n\tbox \xC9\xCD\xBB\n", "e.txt");
  EXPECT_EQ(cp437.title, "Caf\x82");
  EXPECT_EQ(cp437.body, "\tbox \xC9\xCD\xBB\r\n");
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
  // Every fault of the file in one run: each line past 79 columns, then
  // the length.
  Problems problems;
  ParseTextEntry("Title: t\nAuthor: a\n\n" + wide, "e09.txt", &problems);
  ASSERT_EQ(problems.list().size(), 52u);
  EXPECT_EQ(problems.list()[0].rfind("e09.txt:4:80: the line takes 81 columns; a line holds 79", 0),
            0u)
      << problems.list()[0];
  EXPECT_EQ(problems.list().back(),
            "e09.txt:54: 102 lines as the reader lays the text out; an article holds 100");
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
      {"title of 32 bytes", "Title: " + std::string(32, 't') + "\nAuthor: y\n", 1,
       "32 characters; the reader shows 31, so 1 would be cut off"},
      {"author of 32 CP437 bytes",
       "Title: x\nAuthor: " + std::string(16, 'a') + "éééééééééééééééé\n", 2, "32 characters"},
      {"tab in a title", "Title: a\tb\nAuthor: y\n", 1, "control character U+0009 in the title"},
      {"tab in an author", "Title: x\nAuthor: a\tb\n", 2, "in the author"},
      {"glyph of a control byte in a title", "Title: I ♥ it\nAuthor: y\n", 1, "control byte"},
      {"no empty third line", "Title: x\nAuthor: y\nbody\n", 3, "expected an empty line"},
      {"middle dot", head + "fine\nmid·dot\n", 5, "byte 250"},
      {"no-break space", head + "no\u00A0break\n", 4, "byte 255"},
      {"glyph that would be a line feed", head + "a ◙ b\n", 4, "line feed"},
      {"no CP437 glyph", head + "snow ☃\n", 4, "U+2603 '☃' has no glyph in code page 437"},
      {"control character in a body", head + "bell\a\n", 4, "control character U+0007"},
      {"middle dot in a CP437 file",
       head + "Caf\x82 mid\xFA"
              "dot\n",
       4, "byte 250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectFault([&] { ParseTextEntry(c.text, "e09.txt"); },
                "e09.txt:" + std::to_string(c.line) + ":", c.message);
  }
  ExpectFault([&] { ParseTextEntry(head + lines101, "e09.txt"); }, "e09.txt:104: ", "101 lines");
  // A line of 79 columns fits, of 80 not; a tab takes 5.
  EXPECT_NO_THROW(ParseTextEntry(head + std::string(79, 'x') + "\n", "e09.txt"));
  ExpectFault([&] { ParseTextEntry(head + "\t" + std::string(75, 'x') + "\n", "e09.txt"); },
              "e09.txt:4:76: ", "the line takes 80 columns; a line holds 79");
  // A fault in the header hides none in the body.
  Problems all;
  ParseTextEntry("Title: " + std::string(40, 't') + "\nAuthor: y\n\nsnow ☃ and mid·dot\n",
                 "e09.txt", &all);
  ASSERT_EQ(all.list().size(), 3u);
  EXPECT_NE(all.list()[0].find("e09.txt:1: title has 40 characters"), std::string::npos);
  EXPECT_EQ(all.list()[1].rfind("e09.txt:4:6: U+2603", 0), 0u);
  EXPECT_EQ(all.list()[2].rfind("e09.txt:4:15: U+00B7", 0), 0u);
}

TEST(Preface, PaddedToTheFirstEntry) {
  const std::string p = PrefaceBytes("Hello, café\n\tnote\n", "preface.txt", kPrefaceBytes);
  ASSERT_EQ(p.size(), static_cast<std::size_t>(kPrefaceBytes));
  EXPECT_EQ(p.substr(0, 20), "Hello, caf\x82\r\n\tnote\r\n");
  EXPECT_EQ(p.substr(kPrefaceBytes - 3), " \r\n");
  EXPECT_EQ(p.find_first_not_of(' ', 20), static_cast<std::size_t>(kPrefaceBytes - 2));
  ExpectFault([] { PrefaceBytes(std::string(1845, 'x'), "preface.txt", kPrefaceBytes); },
              "preface.txt: ", "1847 bytes");
  ExpectFault([] { PrefaceBytes("a·b\n", "preface.txt"); }, "preface.txt:1:2: ", "byte 250");
  // Without a fixed size the preface is as long as its text.
  EXPECT_EQ(PrefaceBytes("note\n", "preface.txt"), "note\r\n");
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

// Issue Seven's layout: texts 6-47, the art pages, text 5, seven pinned.
Layout SevenLayout() {
  Layout layout;
  for (int e = 6; e <= 47; ++e) layout.order.push_back(e);
  layout.order.insert(layout.order.end(), {1, 2, 3, 5});
  layout.pins = {{6, 1846}, {7, 2285}, {47, 45735}, {1, 46536}, {2, 48773}, {3, 50229}, {5, 54826}};
  return layout;
}

TEST(Layout, PinnedOffsetsChainedEntriesAndClosingSeparators) {
  const DataFile f = LayOutDataFile(Content(), SevenLayout());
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
  const DataFile f =
      LayOutDataFile(Content({{6, 438}}), SevenLayout());  // 439 bytes with its separator
  EXPECT_EQ(f.offsets[6], 2285);
  EXPECT_EQ(f.bytes[2284], 'A' + 6);
  EXPECT_EQ(f.bytes[2285], static_cast<char>(kSeparator));
}

TEST(Layout, AnEntryTooLargeNamesItsSizeAndRoom) {
  ExpectFault(
      [] {
        LayOutDataFile(Content({{6, 439}}), SevenLayout());
      },
      "e6.txt: ", "entry 6 takes 440 bytes, but its room is 439");
  // In the run of chained entries, the one that crosses the pinned offset.
  ExpectFault(
      [] {
        LayOutDataFile(Content({{46, 40000}}), SevenLayout());
      },
      "e46.txt: ", "entry 46 takes 40001");
  ExpectFault(
      [] {
        LayOutDataFile(Content({{3, 4597}}), SevenLayout());
      },
      "e3.txt: ", "its room is 4597");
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
