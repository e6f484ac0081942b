// Loading text entries from small data files into the article buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/kov.h"
#include "fixture.h"
#include "menu/menus.h"
#include "reader/article.h"

namespace kov {
namespace {

constexpr int kEntry = 6;

std::string Row(int index) {
  return std::string(reinterpret_cast<const char*>(Buffer[index]), kLineChars);
}

std::string Padded(std::string s, int width) {
  s.resize(width, ' ');
  return s;
}

std::string Field(const unsigned char* field) {
  return std::string(reinterpret_cast<const char*>(field), kFieldChars);
}

// Rows from `from` on hold nothing but spaces.
testing::AssertionResult BlankFrom(int from) {
  for (int r = from; r < kBufferLines; ++r) {
    if (Row(r) != std::string(kLineChars, ' ')) {
      return testing::AssertionFailure() << "row " << r << " is \"" << Row(r) << "\"";
    }
  }
  return testing::AssertionSuccess();
}

class ArticleTest : public testing_support::ActionTest {
 protected:
  // Loads `content` as the only entry of a fresh data file.
  short Load(const std::string& content) {
    AddEntry(kEntry, content);
    AddEntry(kEntry + 1, testing_support::TextEntry("next", "entry", "never read\r\n"));
    OpenData();
    article = kEntry;
    return ReadInArticle();
  }
};

TEST_F(ArticleTest, BodyLayout) {
  struct Case {
    const char* what;
    std::string body;
    int lastline;
    std::vector<std::string> rows;  // from row 0; the rows after them stay blank
  } cases[] = {
      {"empty body", "", 1, {}},
      {"81 characters, no line end", std::string(81, 'a'), 1, {std::string(81, 'a')}},
      {"80 characters, CR LF", std::string(80, 'b') + "\r\n", 1, {std::string(80, 'b')}},
      {"81 characters, CR LF", std::string(81, 'c') + "\r\n", 2, {std::string(81, 'c'), ""}},
      {"text after the last line end", "a\r\nb", 1, {"a", "b"}},
      {"LF alone keeps the column", "ab\ncd\r\n", 2, {"ab", "  cd"}},
      {"CR alone overwrites the line", "abcdef\rXY\r\n", 1, {"XYcdef"}},
      {"tab skips five cells", "a\tb\r\n", 1, {"a     b"}},
      {"tab at column 78", std::string(78, 'd') + "\tZ\r\n", 2, {std::string(78, 'd'), "Z"}},
      {"tab onto column 80",
       std::string(75, 'e') + "\tZ\r\n",
       2,
       {std::string(75, 'e') + "     Z", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(Load(testing_support::TextEntry("T", "A", c.body)), 1);
    EXPECT_EQ(lastline, c.lastline);
    for (int r = 0; r < static_cast<int>(c.rows.size()); ++r) {
      EXPECT_EQ(Row(r), Padded(c.rows[r], kLineChars)) << "row " << r;
    }
    EXPECT_TRUE(BlankFrom(static_cast<int>(c.rows.size())));
  }
}

TEST_F(ArticleTest, TitleAndAuthorKeepTheirFirst31Bytes) {
  const std::string title40 = "The Forty Byte Title Of A Poem, Much Too";
  ASSERT_EQ(title40.size(), 40u);
  ASSERT_EQ(Load(testing_support::TextEntry(title40, "Lio\r\nMarsh", "body\r\n")), 1);
  EXPECT_EQ(Field(Title), title40.substr(0, 31));
  EXPECT_EQ(Field(Author), Padded("Lio\r\nMarsh", kFieldChars));
  EXPECT_EQ(Row(0), Padded("body", kLineChars));
  EXPECT_EQ(lastline, 1);
}

TEST_F(ArticleTest, AnFFInTheTitleEndsItAndTheRestIsTheAuthor) {
  ASSERT_EQ(Load("Ti\xFFtle\xFA"
                 "Author\xFA"
                 "body\r\n"),
            1);
  EXPECT_EQ(Field(Title), Padded("Ti", kFieldChars));
  EXPECT_EQ(Field(Author), Padded("tle", kFieldChars));
  EXPECT_EQ(Row(0), Padded("Author", kLineChars));
  EXPECT_TRUE(BlankFrom(1));
}

TEST_F(ArticleTest, LoadingStopsAtTheHundredthLine) {
  std::string lines;
  for (int n = 1; n <= 120; ++n) lines += "line " + std::to_string(n) + "\r\n";
  struct Case {
    const char* what;
    std::string body;
    std::string row99;
  } cases[] = {
      {"120 lines", lines, "line 100"},
      {"one run of 8200 characters", std::string(8200, 'w'), std::string(kLineChars, 'w')},
      {"120 lone LFs", std::string(120, '\n') + "late", ""},
      {"tabs only", std::string(2000, '\t'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(Load(testing_support::TextEntry("T", "A", c.body)), 1);
    EXPECT_EQ(lastline, 100);
    EXPECT_EQ(Row(99), Padded(c.row99, kLineChars));
  }
}

// Bodies of letters, line ends and tabs in every mix always load to a line
// count the article viewer can show, and never write outside the buffer.
TEST_F(ArticleTest, LastLineIsAlwaysOneToAHundred) {
  const char kBytes[] = {'a', 'b', ' ', '\r', '\n', '\t', '\xB0', '\x1B'};
  std::uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string body;
    seed = seed * 1103515245u + 12345u;
    const int length = static_cast<int>(seed >> 16) % 12000;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      body += kBytes[(seed >> 16) % sizeof kBytes];
    }
    TearDown();
    SetUp();
    ASSERT_EQ(Load(testing_support::TextEntry("T", "A", body)), 1);
    ASSERT_GE(lastline, 1) << "round " << round;
    ASSERT_LE(lastline, 100) << "round " << round;
  }
}

TEST_F(ArticleTest, EachLoadStartsFromABlankBuffer) {
  // Entry 7 lies before entry 6 in the file, as entries may.
  AddEntry(7, testing_support::TextEntry("Short", "B", "one\r\n"));
  AddEntry(6, testing_support::TextEntry("A long title", "A long author",
                                         std::string(300, 'z') + "\r\nend\r\n"));
  OpenData();
  article = 6;
  ASSERT_EQ(ReadInArticle(), 1);
  EXPECT_EQ(lastline, 5);
  article = 7;
  ASSERT_EQ(ReadInArticle(), 1);
  EXPECT_EQ(lastline, 1);
  EXPECT_EQ(Field(Title), Padded("Short", kFieldChars));
  EXPECT_EQ(Field(Author), Padded("B", kFieldChars));
  EXPECT_EQ(Row(0), Padded("one", kLineChars));
  EXPECT_TRUE(BlankFrom(1));
}

// Past the end of the file the load finds the end at once: a blank article
// of one line. At table values no seek can reach it may fail instead, with
// the error; it never reads anything from elsewhere.
TEST_F(ArticleTest, PositionsOutsideTheFileReadNothing) {
  struct Case {
    std::int32_t offset;
    bool loads;
  } cases[] = {{5000, true},           {1000000, true},    {INT32_MAX, false},
               {INT32_MAX - 1, false}, {INT32_MIN, false}, {-2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    TearDown();
    SetUp();
    AddEntry(kEntry, testing_support::TextEntry("Here", "Someone", "text\r\n"));
    OpenData();
    ASSERT_LT(DataSize(), 5000u);
    SetOffset(kEntry, c.offset);
    article = kEntry;
    const short result = ReadInArticle();
    if (c.loads) {
      EXPECT_EQ(result, 1);
    }
    EXPECT_TRUE(BlankFrom(0));
    EXPECT_EQ(Field(Title), std::string(kFieldChars, ' '));
    EXPECT_EQ(Field(Author), std::string(kFieldChars, ' '));
    if (result == 1) {
      EXPECT_EQ(lastline, 1);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(lastline, 0);
      EXPECT_TRUE(ErrorLine("cannot find article!"));
    }
  }
}

TEST_F(ArticleTest, WithoutTheDataFileTheMainMenuShowsTheError) {
  AddEntry(kEntry, testing_support::TextEntry("Here", "Someone", "text\r\n"));
  currentmenu = 3;
  currentselect = 2;
  article = kEntry;
  ASSERT_EQ(dfp, nullptr);
  EXPECT_EQ(ReadInArticle(), -1);
  EXPECT_TRUE(ErrorLine("cannot find article!"));
  EXPECT_TRUE(ShowsMainMenu(2));
  EXPECT_EQ(lastline, 0);
  EXPECT_TRUE(BlankFrom(0));
}

}  // namespace
}  // namespace kov
