// The article viewer on the scripted backend: what it shows, how keys and
// the mouse scroll it, and how it hands the screen back to the main menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/mouse_driver.h"
#include "dos/textscreen.h"
#include "driver/kov.h"
#include "fixture.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "reader/article.h"
#include "reader/frame.h"
#include "reader/viewer.h"

namespace kov {
namespace {

using testing_support::RowText;

// Line 1 has 81 characters and no line end (the wrap ends it); every other
// line ends with CR LF, so a body of `lines` loads as that many lines.
const std::string kFirstLine = "Line 01" + std::string(73, '.') + "#";

std::string Body(int lines) {
  std::string body = kFirstLine;
  for (int n = 2; n <= lines; ++n) {
    char line[32];
    std::snprintf(line, sizeof line, "Line %02d of the body\r\n", n);
    body += line;
  }
  return body;
}

// The article line a view row shows, 0 when it shows none.
int LineOnRow(const TextScreen& s, int row) {
  const std::string label = RowText(s, row, 1, 7);
  return label.rfind("Line ", 0) == 0 ? std::atoi(label.c_str() + 5) : 0;
}

// What the view and the progress figure show.
struct View {
  int first = 0, last = 0, figure = 0;
  bool operator==(const View&) const = default;
};

std::ostream& operator<<(std::ostream& os, const View& v) {
  return os << "{" << v.first << "-" << v.last << ", " << v.figure << "%}";
}

View Shown(const TextScreen& s) {
  return {LineOnRow(s, kFirstViewRow), LineOnRow(s, kFirstViewRow + kViewRows - 1),
          std::atoi(RowText(s, kPercentRow, kPercentColumn, kPercentColumn + 2).c_str())};
}

class ArticleViewerTest : public testing_support::ActionTest {
 protected:
  // Menu 3, entry 1 is entry number 6; it holds the article.
  void OpenArticle(int lines, const std::string& title = "Title",
                   const std::string& author = "Author") {
    currentmenu = 3;
    currentselect = 1;
    AddEntry(6, testing_support::TextEntry(title, author, Body(lines)));
    OpenData();
  }

  // Records each new state of the view as the clock moves, with its time,
  // and the whole screen as the article viewer first showed it.
  void WatchView() {
    backend().on_time = [this](Duration now) {
      if (Screen().rows != 25) return;
      const View v = Shown(Screen());
      if (views_.empty()) first_screen_ = Screen();
      if (views_.empty() || !(views_.back().first == v)) views_.emplace_back(v, now);
    };
  }
  std::vector<View> Views() const {
    std::vector<View> v;
    for (const auto& [view, at] : views_) v.push_back(view);
    return v;
  }

  // Extended keys 100 ms apart, then Escape; the states the view went through.
  std::vector<View> Walk(const std::vector<int>& scans) {
    WatchView();
    int t = 100;
    for (int scan : scans) backend().ExtKey(At(t += 100), static_cast<std::uint8_t>(scan));
    backend().Key(At(t + 100), kKeyEscape);
    ShowArticle();
    return Views();
  }

  // Records every int 33h call with the time and currentline it saw.
  struct Call {
    int function;
    Duration at;
    int line;
  };
  void RecordDriverCalls() {
    SetInterruptHandler(0x33, [this](REGPACK& r) {
      calls_.push_back({r.r_ax, backend().Now(), currentline});
      MouseInterrupt(r);
    });
  }
  int CallsBetween(int function, Duration from, Duration to) const {
    int n = 0;
    for (const Call& c : calls_) n += c.function == function && c.at >= from && c.at < to;
    return n;
  }

  std::vector<std::pair<View, Duration>> views_;
  TextScreen first_screen_;
  std::vector<Call> calls_;
};

TEST_F(ArticleViewerTest, FortyLinesByKeys) {
  OpenArticle(40);
  EXPECT_EQ(Walk({kScanPgDn, kScanPgDn, kScanPgUp, kScanHome, kScanDown}),
            (std::vector<View>{
                {1, 17, 0}, {17, 33, 82}, {24, 40, 100}, {8, 24, 60}, {1, 17, 0}, {2, 18, 45}}));
}

// A notch scrolls three lines as three Up or Down keys do, limits and the
// figure alike.
TEST_F(ArticleViewerTest, TheWheelScrollsThreeLinesANotch) {
  OpenArticle(40);
  WatchView();
  const int turns[] = {1, 2, -1, 5, -20, 20};
  const View after[] = {{4, 20, 50},  {10, 26, 65}, {7, 23, 57},
                        {22, 38, 95}, {1, 17, 0},   {24, 40, 100}};
  backend().MouseCell(At(150), 40, 10, 0);  // a report: the pointer shows
  for (int i = 0; i < 6; ++i) backend().Wheel(At(200 + 100 * i), turns[i]);
  backend().Key(At(800), kKeyEscape);
  ShowArticle();
  for (int i = 0; i < 6; ++i) {
    View shown;
    for (const auto& [view, at] : views_) {
      if (at <= At(300 + 100 * i)) shown = view;  // as the next turn comes
    }
    EXPECT_EQ(shown, after[i]) << "after " << turns[i];
  }
}

TEST_F(ArticleViewerTest, EndAndTheLimitsOfTheKeys) {
  OpenArticle(40);
  EXPECT_EQ(
      Walk({kScanUp, kScanPgUp, kScanHome, kScanEnd, kScanDown, kScanPgDn, kScanEnd, kScanUp}),
      (std::vector<View>{{1, 17, 0}, {24, 40, 100}, {23, 39, 97}}));
}

TEST_F(ArticleViewerTest, EighteenLinesReadZeroAtTheTopAndOneLineDownIsTheEnd) {
  OpenArticle(18);
  EXPECT_EQ(Walk({kScanDown, kScanDown, kScanPgDn}), (std::vector<View>{{1, 17, 0}, {2, 18, 100}}));
}

// An article that fits the view reads 100 at once, and no key redraws it.
// An article that fits the view shows all of it from row 5 down, reads
// 100 at once, and no key redraws it.
TEST_F(ArticleViewerTest, ShortArticlesShowWholeAndNeverMove) {
  for (const int lines : {17, 10, 1}) {
    SCOPED_TRACE(lines);
    TearDown();
    SetUp();
    views_.clear();
    calls_.clear();
    OpenArticle(lines);
    RecordDriverCalls();
    EXPECT_EQ(
        Walk({kScanUp, kScanDown, kScanPgUp, kScanPgDn, kScanHome, kScanEnd, kScanDown, kScanUp}),
        (std::vector<View>{{1, lines == 17 ? 17 : 0, 100}}));
    for (int n = 1; n <= lines; ++n) EXPECT_EQ(LineOnRow(first_screen_, 4 + n), n);
    EXPECT_EQ(CallsBetween(2, At(150), At(1000)), 0) << "HideMouse before a redraw";
  }
}

TEST_F(ArticleViewerTest, TheViewShowsEightyColumnsInWhite) {
  OpenArticle(40);
  Walk({});
  const std::string row6 = "Line 02 of the body";
  for (int c = 1; c <= kScreenCols; ++c) {
    EXPECT_EQ(first_screen_.At(c, 5), MakeCell(kFirstLine[c - 1], 0x0F)) << c;
    EXPECT_EQ(first_screen_.At(c, 6), MakeCell(c <= 19 ? row6[c - 1] : ' ', 0x0F)) << c;
  }
  for (int r = 5; r <= 21; ++r) {
    EXPECT_EQ(RowText(first_screen_, r).find('#'), std::string::npos) << "the 81st character";
  }
}

TEST_F(ArticleViewerTest, TitleAndAuthorColours) {
  const std::string title = "az AZ`{09\x80\xE1\xFE@[";
  const int title_colours[] = {5, 5, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  const std::string author = "ma Bo";
  const int author_colours[] = {5, 5, 13, 13, 5};
  OpenArticle(40, title, author);
  Walk({});
  for (int i = 0; i < kFieldChars; ++i) {
    const bool in_title = i < static_cast<int>(title.size());
    const bool in_author = i < static_cast<int>(author.size());
    EXPECT_EQ(first_screen_.At(kFieldColumn + i, kTitleRow),
              MakeCell(in_title ? title[i] : ' ', in_title ? title_colours[i] : 13))
        << "title " << i;
    EXPECT_EQ(first_screen_.At(kFieldColumn + i, kAuthorRow),
              MakeCell(in_author ? author[i] : ' ', in_author ? author_colours[i] : 13))
        << "author " << i;
  }
}

// What a screen reader hears as the article opens: the fields without
// their padding, in UTF-8.
TEST_F(ArticleViewerTest, OpeningSaysTheTitleAndTheAuthor) {
  struct Case {
    std::string title, author, said;
  } cases[] = {
      {"Rent Review", "Ada Lark", "Rent Review, by Ada Lark"},
      {"Caf\x82  au  lait", "", "Caf\u00e9 au lait"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    views_.clear();
    OpenArticle(40, c.title, c.author);
    backend().announced.clear();  // the main menu the set-up drew
    Walk({});
    ASSERT_FALSE(backend().announced.empty());
    EXPECT_EQ(backend().announced.front(), c.said);
  }
}

// From line 33 of 40, a left press (held 100 ms) on each area; a close
// leaves the rest of the script, Escape included, unread.
TEST_F(ArticleViewerTest, MousePresses) {
  struct Case {
    int col, row, buttons;
    int line;
    bool closes;
  };
  const FrameLabel up = kUpLabel, down = kDownLabel, esc = kEscLabel;
  const int in_down = down.first + 1;
  const Case cases[] = {
      // col, row, buttons: currentline after, closed by the press
      {up.first, up.row, 1, 32, false},  // UP, held 100 ms: one line
      {up.last, up.row, 1, 32, false},
      {up.first - 1, up.row, 1, 33, false},
      {up.last + 1, up.row, 1, 33, false},
      {down.first, down.row, 1, 34, false},  // DOWN, held 100 ms: one line
      {down.last, down.row, 1, 34, false},
      {down.last + 1, down.row, 1, 33, false},
      {in_down, down.row - 1, 1, 33, false},
      {in_down, down.row + 1, 1, 33, false},
      {kTrackColumn, kTrackDownRow, 1, 34, false},  // the line-down cell
      {kTrackColumn - 1, kTrackDownRow, 1, 33, false},
      {esc.first, esc.row, 1, 33, true},  // ESC
      {esc.last, esc.row, 1, 33, true},
      {esc.first - 1, esc.row, 1, 33, false},
      {esc.last + 1, esc.row, 1, 33, false},
      {40, 10, 2, 33, true},              // the right button alone closes anywhere
      {in_down, down.row, 2, 33, true},   // right alone, on a label too
      {in_down, down.row, 3, 34, false},  // right and left: a press
      {in_down, down.row, 6, 34, false},  // right and middle
      {esc.first + 1, esc.row, 3, 33, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << "," << c.row << " buttons " << c.buttons);
    TearDown();
    SetUp();
    OpenArticle(40);
    backend().ExtKey(At(100), kScanPgDn);
    backend().MouseCell(At(200), c.col, c.row, c.buttons);
    backend().MouseCell(At(300), c.col, c.row, 0);
    backend().Key(At(400), kKeyEscape);
    ShowArticle();
    EXPECT_EQ(currentline, c.line);
    EXPECT_EQ(backend().ScriptDone(), !c.closes);
    EXPECT_EQ(PendingKeys(), 0);
  }
}

// A key waiting when ESC is pressed is still carried out in that pass.
TEST_F(ArticleViewerTest, AKeyWaitingAtTheClosePressIsStillRead) {
  OpenArticle(40);
  backend().ExtKey(At(100), kScanPgDn);
  backend().MouseCell(At(100), kEscLabel.first + 1, kEscLabel.row, 1);
  ShowArticle();
  EXPECT_EQ(currentline, 33);
  EXPECT_EQ(PendingKeys(), 0);
}

// A press on DOWN or UP is one line however short, presses that come
// between two readings each count, and a held one scrolls on after 300 ms
// at a line every 50 ms.
TEST_F(ArticleViewerTest, LabelsScrollALinePressThenTwentyASecondHeld) {
  OpenArticle(40);
  RecordDriverCalls();
  const int down = kDownLabel.first + 1, up = kUpLabel.first;
  // Press and release at once, twice in one reading: two lines.
  for (int i = 0; i < 2; ++i) {
    backend().MouseCell(At(100), down, kDownLabel.row, 1);
    backend().MouseCell(At(100), down, kDownLabel.row, 0);
  }
  backend().MouseCell(At(200), up, kUpLabel.row, 1);  // 290 ms: one line
  backend().MouseCell(At(490), up, kUpLabel.row, 0);
  backend().MouseCell(At(600), down, kDownLabel.row, 1);  // 1 s: 15 lines
  backend().MouseCell(At(1600), down, kDownLabel.row, 0);
  backend().Key(At(1700), kKeyEscape);
  ShowArticle();
  // currentline as each pass began, and when: the two quick clicks are
  // two lines in one pass.
  std::vector<Call> changes;
  for (const Call& c : calls_) {
    if (c.function == 3 && (changes.empty() || changes.back().line != c.line)) changes.push_back(c);
  }
  std::vector<int> lines, expected = {17, 19, 18};
  for (const Call& c : changes) lines.push_back(c.line);
  for (int n = 19; n <= 33; ++n) expected.push_back(n);
  ASSERT_EQ(lines, expected);
  // The hold's lines: at the press, 300 ms on, then every 50 ms (a repeat
  // is seen at the reading after its line's wait, 50 ms later).
  EXPECT_GE(changes[3].at, At(600));
  EXPECT_LT(changes[3].at, At(610));
  EXPECT_GE(changes[4].at - changes[3].at, std::chrono::milliseconds(350));
  EXPECT_LT(changes[4].at - changes[3].at, std::chrono::milliseconds(360));
  for (std::size_t i = 5; i < changes.size(); ++i) {
    EXPECT_GE(changes[i].at - changes[i - 1].at, std::chrono::milliseconds(50)) << i;
    EXPECT_LT(changes[i].at - changes[i - 1].at, std::chrono::milliseconds(55)) << i;
  }
}

// A press on the track below the indicator pages every 100 ms; at 100 the
// indicator is under the pointer and the press becomes a drag, which the
// pointer cannot move off row 2, so it changes nothing until it ends.
TEST_F(ArticleViewerTest, TrackPagesEvery100msThenDrags) {
  OpenArticle(40);
  WatchView();
  backend().MouseCell(At(100), kTrackColumn, 2, 1);
  backend().MouseCell(At(450), kTrackColumn, 1, 1);  // held to row 2 by the range
  backend().MouseCell(At(500), 75, 2, 1);            // the column plays no part
  backend().MouseCell(At(600), kTrackColumn, 6, 1);  // off the track: the drag ends
  backend().MouseCell(At(700), kTrackColumn, 6, 0);
  backend().ExtKey(At(800), kScanPgUp);
  backend().Key(At(900), kKeyEscape);
  ShowArticle();
  ASSERT_EQ(Views(), (std::vector<View>{{1, 17, 0}, {17, 33, 82}, {24, 40, 100}, {8, 24, 60}}));
  // Seen at the end of each page's pause; an idle poll of the scripted
  // backend may add a few milliseconds to a pass.
  const auto page_gap = views_[2].second - views_[1].second;
  EXPECT_GE(views_[1].second, At(200));
  EXPECT_LE(views_[1].second, At(210));
  EXPECT_GE(page_gap, std::chrono::milliseconds(100));
  EXPECT_LE(page_gap, std::chrono::milliseconds(110));
}

TEST_F(ArticleViewerTest, KeysThatClose) {
  struct Case {
    std::string codes;
    bool closes;
  } cases[] = {
      {"\r", true},
      {" ", true},
      {"\x0C", true},  // Enter, Space, Ctrl-L
      {"q", false},
      {"\t", false},
      {std::string("\0;", 2), false},     // F1
      {std::string("\0\x1B", 2), false},  // an extended key's second code is no Escape
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.codes));
    TearDown();
    SetUp();
    OpenArticle(40);
    backend().Keys(At(100), c.codes);
    backend().Key(At(200), kKeyEscape);
    ShowArticle();
    EXPECT_EQ(backend().ScriptDone(), !c.closes);
    EXPECT_EQ(PendingKeys(), 0);
  }
}

TEST_F(ArticleViewerTest, ClosingGivesTheMainMenuBack) {
  currentmenu = 5;
  currentselect = 3;
  AddEntry(20, testing_support::TextEntry("Fifth menu", "Third entry", Body(30)));
  OpenData();
  int ymin = 0, ymax = 0;
  backend().on_time = [&](Duration) {
    if (Screen().rows != 25) return;
    ymin = TheMouseDriver().ymin();
    ymax = TheMouseDriver().ymax();
  };
  backend().ExtKey(At(100), kScanEnd);
  backend().Key(At(200), kKeyEscape);
  ShowArticle();
  EXPECT_EQ(ymin, 8) << "rows 2 to 24 while reading";
  EXPECT_EQ(ymax, 184);
  EXPECT_EQ(currentline, 30);
  EXPECT_EQ(currentmenu, 5);
  EXPECT_EQ(currentselect, 3);
  EXPECT_TRUE(ShowsMainMenu());
  EXPECT_EQ(TheMouseDriver().ymin(), 8);
  EXPECT_EQ(TheMouseDriver().ymax(), 384);
  EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
}

TEST_F(ArticleViewerTest, AFailedLoadLeavesTheMainMenuWithTheError) {
  currentmenu = 4;
  currentselect = 2;
  ASSERT_EQ(dfp, nullptr);
  ShowArticle();
  EXPECT_TRUE(ErrorLine("cannot find article!"));
  EXPECT_TRUE(ShowsMainMenu(2));
  EXPECT_EQ(currentmenu, 4);
  EXPECT_EQ(currentselect, 2);
  EXPECT_EQ(TheMouseDriver().ymin(), 8);
  EXPECT_EQ(TheMouseDriver().ymax(), 384);
  EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
}

}  // namespace
}  // namespace kov
