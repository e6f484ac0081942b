// The issue's own sources as a user meets them: every line clear of the
// article viewer's scroll bar, and one year that the credits, the preface, the last
// page and the pieces' dates and ages all agree on.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "reader/datafile.h"
#include "tools/content_text.h"
#include "tools/datfile.h"

namespace kov {
namespace {

const std::string kDir = KOV_CONTENT_DIR;

std::string TextFile(int entry) {
  return kDir + "/texts/e" + (entry < 10 ? "0" : "") + std::to_string(entry) + ".txt";
}

// The article viewer draws its scroll bar in column 80, so a body line may take 79
// columns (a tab takes kTabWidth), though the loader would hold 80.
TEST(IssueSources, EveryLineLeavesTheScrollBarItsColumn) {
  for (int e = 5; e <= 47; ++e) {
    const std::string file = TextFile(e);
    const TextEntry t = ParseTextEntry(ReadContentFile(file), file);
    std::string_view body = t.body;
    for (int line = 1; !body.empty(); ++line) {
      const std::size_t end = body.find("\r\n");
      int cols = 0;
      for (char c : body.substr(0, end)) cols += c == '\t' ? kTabWidth : 1;
      EXPECT_LE(cols, 79) << file << " body line " << line;
      body.remove_prefix(end + 2);
    }
  }
}

// The year credits.txt names in its first line, "(December 1996)".
int IssueYear(std::string* month) {
  const std::string credits = ReadContentFile(kDir + "/credits.txt");
  std::smatch m;
  const std::string first = credits.substr(0, credits.find('\n'));
  if (!std::regex_search(first, m, std::regex(R"(\(([A-Z][a-z]+) (19\d\d)\))"))) return 0;
  *month = m[1];
  return std::stoi(m[2]);
}

TEST(IssueSources, OneYearEverywhereAndNoDateAfterIt) {
  std::string month;
  const int year = IssueYear(&month);
  ASSERT_NE(year, 0) << "credits.txt's first line names no (Month YYYY)";
  const std::string dated = month + " " + std::to_string(year);

  // Where the issue says when it is.
  const std::vector<std::string> stating = {kDir + "/preface.txt", TextFile(47),
                                            kDir + "/screens/closer.kimg"};
  for (const std::string& file : stating) {
    EXPECT_NE(ReadContentFile(file).find(dated), std::string::npos) << file << " lacks " << dated;
  }
  // No piece dates anything after the issue: every year 1900-2099 it names.
  std::vector<std::string> all = {kDir + "/credits.txt", kDir + "/preface.txt"};
  for (int e = 5; e <= 47; ++e) all.push_back(TextFile(e));
  const std::regex years(R"((^|[^0-9,.:])((19|20)\d\d)(?![0-9,:]))");
  for (const std::string& file : all) {
    const std::string text = ReadContentFile(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), years);
         it != std::sregex_iterator(); ++it) {
      EXPECT_LE(std::stoi((*it)[2]), year) << file << " names " << (*it)[2];
    }
  }
}

// The ages the issue states, read against its year: a byline's age, or a
// year a piece names together with the age its writer had then, and the
// range of ages the byline allows now.
TEST(IssueSources, AgesAgreeWithTheYear) {
  std::string month;
  const int year = IssueYear(&month);
  ASSERT_NE(year, 0);
  struct Case {
    int entry;
    const char* byline;                // what the Author: line says of the writer's age
    std::vector<const char*> phrases;  // the words that state an age
    int then_year;                     // the year of that age; 0: the issue's
    int then_age;
    int min_now, max_now;  // the ages the byline allows in the issue's year
  };
  const Case cases[] = {
      {6, "age 14", {"I'm fourteen"}, 0, 14, 14, 14},
      {34, ", 15", {"turned fifteen in june"}, 0, 15, 15, 15},
      {46, "retired", {"in 1954", "I was nineteen"}, 1954, 19, 60, 95},
  };
  for (const Case& c : cases) {
    const std::string file = TextFile(c.entry);
    const std::string text = ReadContentFile(file);
    SCOPED_TRACE(file);
    const std::string head = text.substr(0, text.find("\n\n"));
    EXPECT_NE(head.find(c.byline), std::string::npos) << head;
    for (const char* p : c.phrases) EXPECT_NE(text.find(p), std::string::npos) << p;
    const int now = c.then_age + (c.then_year ? year - c.then_year : 0);
    EXPECT_GE(now, c.min_now);
    EXPECT_LE(now, c.max_now);
  }
}

}  // namespace
}  // namespace kov
