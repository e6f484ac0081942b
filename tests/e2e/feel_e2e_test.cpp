// kov as it feels to use: held keys that stop when released, a quick click
// at the art prompt, the mouse wheel, an error line in a short terminal,
// the screen centred in a bigger window with the mouse mapped to it, and a
// mouse report handled before the key that follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::AssertionResult;
using testing::AssertionSuccess;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// A terminal's usual auto-repeat: 30 keys a second.
constexpr Millis kRepeat{33};

// Where the 80-column screen stands in the terminal: the terminal cell of
// its column 1, row 1 is (1 + col_off, 1 + row_off).
struct Offset {
  int col = 0, row = 0;
};

// The screen's offset as centring gives it for a screen of `rows` rows.
Offset Centred(const Session& s, int rows) {
  return {(s.Cols() - 80) / 2, s.Rows() > rows ? (s.Rows() - rows) / 2 : 0};
}

// The terminal cell where `text` begins, or (0, 0).
Pos Find(const Session& s, std::string_view text) {
  for (int row = 1; row <= s.Rows(); ++row) {
    std::string line;
    std::vector<int> col_at;  // the column of each byte of `line`
    for (int col = 1; col <= s.Cols(); ++col) {
      const std::string t = s.Text(col, row);
      line += t;
      col_at.insert(col_at.end(), t.size(), col);
    }
    const auto at = line.find(text);
    if (at != std::string::npos) return {col_at[at], row};
  }
  return {0, 0};
}

// The toolbar on some row of the terminal.
bool ToolbarShown(const Session& s) {
  const Pos info = Find(s, "Info");
  return info.row != 0 && s.RowText(info.row).find("Lit") != std::string::npos;
}

// The menu whose caption is light magenta, or 0: by its first two
// letters, as the pointer after a click on the caption inverts one.
int CurrentMenu(const Session& s) {
  const Pos info = Find(s, "Info");
  if (info.row == 0) return 0;
  const int left = info.col - kCaptionCol[0];
  for (int m = 1; m <= 9; ++m) {
    const int col = left + kCaptionCol[m - 1];
    if (s.Fg(col, info.row) == kCurrentCaption || s.Fg(col + 1, info.row) == kCurrentCaption) {
      return m;
    }
  }
  return 0;
}

// The opening question answered yes: menu 1 open, wherever the screen sits.
AssertionResult ToMenus(Session& s) {
  if (!s.WaitForText("Choice:", kKovTimeout)) return Failed(s, "no opening question");
  s.Send("y");
  if (!s.WaitFor([&] { return CurrentMenu(s) == 1; }, kKovTimeout)) return Failed(s, "no menus");
  return Settles(s);
}

// Waits until no output has come for `quiet`, and returns how long after
// `since` the last output came.
Millis LastOutputAfter(Session& s, Clock::time_point since, Millis quiet) {
  auto last = since;
  std::size_t bytes = s.BytesReceived();
  const auto limit = Clock::now() + kKovTimeout;
  while (Clock::now() - last < quiet && Clock::now() < limit) {
    std::this_thread::sleep_for(5ms);
    if (s.BytesReceived() != bytes) {
      bytes = s.BytesReceived();
      last = Clock::now();
    }
  }
  return std::chrono::duration_cast<Millis>(last - since);
}

std::string SgrReport(int button, int col, int row, bool press = true) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "\x1b[<%d;%d;%d%c", button, col, row, press ? 'M' : 'm');
  return buf;
}

void Click(Session& s, int col, int row, Millis held = 30ms) {
  s.Send(SgrReport(kLeftButton, col, row, true));
  std::this_thread::sleep_for(held);
  s.Send(SgrReport(kLeftButton, col, row, false));
}

// From the main menu with menu 1 open: the article "Notes on the
// Pictures" (menu 2, entry 2), long enough to scroll far.
AssertionResult ToLongArticle(Session& s) {
  s.Key("Right");
  if (!s.WaitFor([&] { return CurrentMenu(s) == 2; })) return Failed(s, "menu 2 not open");
  if (auto r = Settles(s); !r) return r;
  s.Key("Down");
  s.Key("Enter");
  if (!s.WaitForText("Notes on the Pictures", kKovTimeout) || !s.WaitForText("Read:")) {
    return Failed(s, "the article does not open");
  }
  return Settles(s);
}

// The progress figure in the article viewer, as shown before the "%".
std::string Percent(const Session& s) {
  const Pos read = Find(s, "Read:");
  if (read.row == 0) return "?";
  const std::string row = s.RowText(read.row);
  const auto pc = row.rfind('%');
  return pc == std::string::npos || pc < 3 ? "?" : row.substr(pc - 3, 3);
}

class FeelTest : public testing::Test {
 protected:
  IssueDir dir_;
};

// ---------------------------------------------------------------------------
// Held keys

TEST_F(FeelTest, HeldRightInTheMenusStopsSoonAfterRelease) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  for (int i = 0; i < 30; ++i) {
    s.Key("Right");
    std::this_thread::sleep_for(kRepeat);
  }
  const auto released = Clock::now();
  EXPECT_LE(LastOutputAfter(s, released, 1000ms), 600ms);
  const int menu = CurrentMenu(s);
  ASSERT_NE(menu, 0) << s.Dump();
  // Two separate presses both count: the first has been read when the
  // second comes, though its change of menu is still drawing.
  s.Key("Right");
  std::this_thread::sleep_for(60ms);
  s.Key("Right");
  const int expected = (menu + 1) % 9 + 1;
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == expected; })) << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

TEST_F(FeelTest, HeldDownInTheArticleViewerStopsSoonAfterRelease) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToLongArticle(s));
  for (int i = 0; i < 30; ++i) {
    s.Key("Down");
    std::this_thread::sleep_for(kRepeat);
  }
  EXPECT_LE(LastOutputAfter(s, Clock::now(), 1000ms), 600ms);
  EXPECT_NE(Percent(s), "  0") << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(Open(s, 2));
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// A click at the art prompt

TEST_F(FeelTest, QuickClicksAtTheArtPromptEachEndIt) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  std::mt19937 gen(12);
  std::uniform_int_distribution<int> moment(0, 399), hold(50, 100);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("click " + std::to_string(i + 1));
    s.Key("Enter");
    ASSERT_TRUE(Shows(s, Shown::kArtPrompt)) << s.Dump();
    std::this_thread::sleep_for(Millis(moment(gen)));
    const auto pressed = Clock::now();
    Click(s, 40, TermRow(s, 12), Millis(hold(gen)));
    // One cycle of the pulse is 400 ms; a press just after its reading
    // counts at the next one, 400 ms on, and the cycle ends 200 ms after.
    const bool ended = s.WaitFor([&] { return ToolbarShown(s); }, 1000ms);
    EXPECT_TRUE(ended) << "still at the prompt "
                       << std::chrono::duration_cast<Millis>(Clock::now() - pressed).count()
                       << " ms after the click";
    if (!ended) s.Send(" ");
    ASSERT_TRUE(Open(s, 1));
  }
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// The wheel

TEST_F(FeelTest, WheelScrollsTheArticleViewerThreeLinesANotchLikeTheKeys) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToLongArticle(s));
  const int row = TermRow(s, 10);  // on the article's text
  ASSERT_TRUE(s.MouseMove(40, row));
  ASSERT_TRUE(Settles(s));
  Presses(s, "Down", 6);
  ASSERT_TRUE(Settles(s));
  const Shot six_down = Snapshot(s);
  const std::string six_percent = Percent(s);
  s.Key("Home");
  ASSERT_TRUE(Settles(s));
  ASSERT_EQ(Percent(s), "  0");
  s.Send(SgrReport(kWheelDown, 40, row) + SgrReport(kWheelDown, 40, row));
  EXPECT_TRUE(s.WaitFor([&] { return Percent(s) == six_percent; })) << s.Dump();
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(Difference(s, six_down), "none");
  // Up at the top: nothing changes; down past the end stops at the end.
  s.Key("Home");
  ASSERT_TRUE(Settles(s));
  const Shot top = Snapshot(s);
  s.Send(SgrReport(kWheelUp, 40, row));
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(Difference(s, top), "none");
  for (int i = 0; i < 40; ++i) s.Send(SgrReport(kWheelDown, 40, row));
  EXPECT_TRUE(s.WaitFor([&] { return Percent(s) == "100"; })) << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(Open(s, 2));
  EXPECT_TRUE(LeaveToBanner(s));
}

TEST_F(FeelTest, WheelMovesTheEntryInTheMenusButNotAfterArt) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  const Pos titles[] = {Find(s, "About This Issue"), Find(s, "Keys, Mouse and Menus"),
                        Find(s, "Greetings and Farewells")};
  auto current = [&] {
    for (int e = 0; e < 3; ++e) {
      if (s.Fg(titles[e].col + 1, titles[e].row) == kWhite) return e + 1;
    }
    return 0;
  };
  ASSERT_EQ(current(), 1) << s.Dump();
  ASSERT_TRUE(s.MouseMove(5, 10));  // on the logo, away from the pop-up
  s.Send(SgrReport(kWheelDown, 5, 10));
  EXPECT_TRUE(s.WaitFor([&] { return current() == 2; })) << s.Dump();
  s.Send(SgrReport(kWheelUp, 5, 10) + SgrReport(kWheelUp, 5, 10));
  EXPECT_TRUE(s.WaitFor([&] { return current() == 3; })) << s.Dump();
  s.Send(SgrReport(kWheelDown, 5, 10));
  ASSERT_TRUE(s.WaitFor([&] { return current() == 1; })) << s.Dump();
  ASSERT_TRUE(Settles(s));
  // Turns of the wheel while an art page plays, the pointer hidden, are
  // not kept for the menus.
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return !ToolbarShown(s); }));
  for (int i = 0; i < 4; ++i) s.Send(SgrReport(kWheelDown, 5, TermRow(s, 10)));
  ASSERT_TRUE(Shows(s, Shown::kArtPrompt));
  s.Send(" ");
  ASSERT_TRUE(Open(s, 1));
  EXPECT_EQ(current(), 1) << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// An error line in a short terminal

TEST_F(FeelTest, ErrorLineShowsInAShortTerminal) {
  fs::remove(dir_ / "KOV1.DAT");
  Session s(KovOptions(dir_, 80, 24));
  ASSERT_TRUE(ToMenus(s));
  Presses(s, "Right", 2);
  ASSERT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 3; }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  s.Key("Enter");
  EXPECT_TRUE(s.WaitForText("cannot find article!")) << s.Dump();
  s.Key("Right");
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 4; })) << s.Dump();
  EXPECT_TRUE(ToolbarShown(s)) << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(s.WaitForText("Choice :", kKovTimeout)) << s.Dump();
  s.Send("n");
  ASSERT_TRUE(s.WaitForText("Press any key to continue!", kKovTimeout)) << s.Dump();
  s.Send("x");
  EXPECT_TRUE(Ended(s, 0));
}

// A terminal of 24 rows, the commonest default, shows the main menu's
// pop-up and toolbar, and on its first row the way out, which is no cell
// of the screen: at 80x50 the row is the screen's own again.
TEST_F(FeelTest, AShortTerminalShowsTheWayOut) {
  Session s(KovOptions(dir_, 80, 24));
  ASSERT_TRUE(ToMenus(s));
  EXPECT_TRUE(s.WaitFor([&] { return ToolbarShown(s) && Find(s, "About This Issue").row != 0; }))
      << s.Dump();
  EXPECT_TRUE(RowHas(s, 1, "Esc leaves the menus; Ctrl-C ends kov.")) << s.Dump();
  s.Resize(80, 50);
  ASSERT_TRUE(s.WaitFor([&] { return !RowHas(s, 1, "Esc leaves") && MenuOpen(s, 1); })) << s.Dump();
  s.Resize(80, 24);
  ASSERT_TRUE(s.WaitFor([&] { return RowHas(s, 1, "Esc leaves the menus"); })) << s.Dump();
  EXPECT_TRUE(LeaveWith(s, 0));  // by Esc, as the hint says
}

// ---------------------------------------------------------------------------
// A bigger window

// All of rows first..last of the terminal, outside columns left..right,
// are blank on VGA black (not the terminal's default background).
AssertionResult BlackAround(const Session& s, int left, int top, int right, int bottom) {
  for (int row = 1; row <= s.Rows(); ++row) {
    for (int col = 1; col <= s.Cols(); ++col) {
      if (col >= left && col <= right && row >= top && row <= bottom) continue;
      const CellInfo c = s.Cell(col, row);
      if (c.text != " " || c.bg != kBlack || c.bg_default) {
        return Failed(s, "cell " + std::to_string(col) + "," + std::to_string(row) +
                             " is not blank black: '" + c.text + "' on " + Hex(c.bg) +
                             (c.bg_default ? " (default)" : ""));
      }
    }
  }
  return AssertionSuccess();
}

struct WindowCase {
  int cols, rows;
};

class CentredTest : public FeelTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(CentredTest, ScreensSitInTheMiddleAndTheMouseFollows) {
  Session s(KovOptions(dir_, GetParam().cols, GetParam().rows));
  // The opening question, 80x25.
  ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  Offset o = Centred(s, 25);
  EXPECT_EQ(Find(s, "Choice:").row, o.row + 21) << s.Dump();
  EXPECT_EQ(s.CursorPos(), (Pos{o.col + 53, o.row + 21}));
  EXPECT_TRUE(BlackAround(s, o.col + 1, o.row + 1, o.col + 80, o.row + 25));
  s.Send("y");
  ASSERT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 1; }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  // The main menu, 80x50: a click on the caption of menu 4 opens it.
  o = Centred(s, 50);
  const Pos info = Find(s, "Info");
  EXPECT_EQ(info.col, o.col + kCaptionCol[0]) << s.Dump();
  if (s.Rows() >= 50) {
    EXPECT_EQ(info.row, o.row + 49) << s.Dump();
  }
  Click(s, o.col + kCaptionCol[3], info.row);
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 4; })) << s.Dump();
  ASSERT_TRUE(Settles(s));
  // The article viewer, 80x25, around it only black; a click on ESC closes it.
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForText("Read:", kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  o = Centred(s, 25);
  EXPECT_EQ(Find(s, "Read:").row, o.row + 3) << s.Dump();
  EXPECT_TRUE(BlackAround(s, o.col + 1, o.row + 1, o.col + 80, o.row + 25));
  Click(s, o.col + 39, o.row + 23);
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 4; }, kKovTimeout)) << s.Dump();
  // The banner stays at the left margin of the normal screen.
  EXPECT_TRUE(LeaveToBanner(s));
  EXPECT_EQ(s.RowText(1), "\u00B7 VANTORLIX Magazine Seven \u00B7 QTZ \u00B7") << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Window, CentredTest,
                         testing::Values(WindowCase{80, 50}, WindowCase{200, 60},
                                         WindowCase{100, 40}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

TEST_F(FeelTest, ResizeCentresAgainOnBlack) {
  Session s(KovOptions(dir_, 200, 60));
  ASSERT_TRUE(ToMenus(s));
  s.Resize(120, 56);
  ASSERT_TRUE(s.WaitFor([&] { return Find(s, "Info").col == 20 + kCaptionCol[0]; })) << s.Dump();
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(Find(s, "Info").row, 3 + 49);
  EXPECT_TRUE(BlackAround(s, 21, 4, 100, 53));
  EXPECT_TRUE(LeaveToBanner(s));
}

// A report beside the screen puts the pointer on the nearest edge; a press
// there does nothing, also when the button is then dragged onto the screen.
TEST_F(FeelTest, PressesOutsideTheScreenDoNothing) {
  Session s(KovOptions(dir_, 200, 60));
  ASSERT_TRUE(ToMenus(s));
  ASSERT_TRUE(ToLongArticle(s));
  const Offset o = Centred(s, 25);
  ASSERT_EQ(Find(s, "Read:").row, o.row + 3) << s.Dump();
  // Right of column 80 on row 3, where column 80 is the line-down cell.
  for (int i = 0; i < 3; ++i) Click(s, 170, o.row + 3);
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(Percent(s), "  0") << s.Dump();
  // Left of the ESC label, then dragged onto it and released there.
  s.Send(SgrReport(kLeftButton, 10, o.row + 23));
  s.Send(SgrReport(32 + kLeftButton, o.col + 39, o.row + 23));
  s.Send(SgrReport(kLeftButton, o.col + 39, o.row + 23, false));
  ASSERT_TRUE(Settles(s));
  EXPECT_TRUE(s.WaitForText("Read:", 100ms)) << s.Dump();
  // The pointer stops at the right edge, on the row beside it.
  ASSERT_TRUE(s.MouseMove(190, o.row + 10));
  EXPECT_TRUE(s.WaitFor([&] { return s.Bg(o.col + 80, o.row + 10) != kBlack; })) << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 2; }, kKovTimeout)) << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// The mouse before the keys

TEST_F(FeelTest, HoverThenDownInOneBurstEndsOnTheEntryBelow) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  const Pos first = Find(s, "About This Issue");
  const Pos second = Find(s, "Keys, Mouse and Menus");
  const Pos third = Find(s, "Greetings and Farewells");
  ASSERT_NE(first.row, 0) << s.Dump();
  const int col = first.col + 2;
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> moment(0, 80);
  int right = 0;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(s.MouseMove(col, first.row));
    ASSERT_TRUE(s.WaitFor([&] { return s.Fg(first.col + 1, first.row) == kWhite; })) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(100ms));
    // At any moment of kov's loop: its mouse reading or its key check.
    std::this_thread::sleep_for(Millis(moment(gen)));
    const std::size_t before = s.BytesReceived();
    s.Send(SgrReport(32 + kNoButton, col, second.row) + "\x1b[B");
    ASSERT_TRUE(s.WaitFor([&] { return s.BytesReceived() != before; })) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(150ms));
    const bool on_third = s.Fg(third.col + 1, third.row) == kWhite;
    EXPECT_TRUE(on_third) << "burst " << i + 1 << "\n" << s.Dump();
    right += on_third;
  }
  EXPECT_EQ(right, 20);
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// Quick presses and clicks

// Presses 80 ms apart, quicker than a change of menu draws, each move a
// menu; so do two that come in one read.
TEST_F(FeelTest, QuickPressesEachMoveAMenu) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  for (int i = 0; i < 3; ++i) {
    s.Key("Right");
    std::this_thread::sleep_for(80ms);
  }
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 4; }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(CurrentMenu(s), 4) << s.Dump();
  s.Send("\x1b[C\x1b[C");
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 6; }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(CurrentMenu(s), 6) << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

// The rows of the article's view, 5 to 21 of the 80x25 screen.
std::vector<std::string> View(const Session& s) {
  std::vector<std::string> rows;
  for (int row = 5; row <= 21; ++row) rows.push_back(s.RowText(TermRow(s, row)));
  return rows;
}

// How many lines `after` has scrolled on from `before`, up to 16 (-1 if
// neither).
int LinesOn(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  for (int n = 0; n < 17; ++n) {
    if (std::equal(after.begin(), after.end() - n, before.begin() + n)) return n;
  }
  return -1;
}

// A click on the article viewer's DOWN or UP label, or on the line-down cell in
// column 80, scrolls one line, however short it is and whether its press
// and release come apart or together; a held one scrolls on at a steady
// pace; a quick click on ESC closes.
TEST_F(FeelTest, ArticleViewerLabelsScrollALineAClick) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToLongArticle(s));
  const int labels = TermRow(s, 23);
  struct Target {
    const char* name;
    int col, row, lines;
  };
  const Target targets[] = {
      {"DOWN", 56, labels, 1}, {"UP", 52, labels, -1}, {"line-down cell", 80, TermRow(s, 3), 1}};
  const Millis holds[] = {2ms, 30ms, 150ms, 0ms};  // 0: press and release in one read
  for (const Target& t : targets) {
    for (Millis held : holds) {
      SCOPED_TRACE(std::string(t.name) + ", held " + std::to_string(held.count()) + " ms");
      s.Key("Home");
      Presses(s, "Down", 3);
      ASSERT_TRUE(Settles(s));
      const auto before = View(s);
      if (held == 0ms) {
        s.Send(SgrReport(kLeftButton, t.col, t.row) + SgrReport(kLeftButton, t.col, t.row, false));
      } else {
        Click(s, t.col, t.row, held);
      }
      ASSERT_TRUE(Settles(s));
      EXPECT_EQ(t.lines > 0 ? LinesOn(before, View(s)) : LinesOn(View(s), before), 1) << s.Dump();
    }
  }
  // Held on DOWN for a second: a line at the press, then on at about 20 a second.
  s.Key("Home");
  ASSERT_TRUE(Settles(s));
  const auto top = View(s);
  s.Send(SgrReport(kLeftButton, 56, labels));
  std::this_thread::sleep_for(1000ms);
  s.Send(SgrReport(kLeftButton, 56, labels, false));
  ASSERT_TRUE(Settles(s));
  const int lines = LinesOn(top, View(s));
  EXPECT_GE(lines, 6) << s.Dump();
  EXPECT_LE(lines, 16) << s.Dump();
  // ESC, its press and release in one read.
  s.Send(SgrReport(kLeftButton, 39, labels) + SgrReport(kLeftButton, 39, labels, false));
  EXPECT_TRUE(Open(s, 2));
  EXPECT_TRUE(LeaveToBanner(s));
}

// A press beside the centred screen, dragged onto a title with the button
// held and released there, leaves the current entry as it was; a move
// after the release makes the title current.
TEST_F(FeelTest, DragFromBesideTheScreenOntoATitleChangesNothing) {
  Session s(KovOptions(dir_, 200, 60));
  ASSERT_TRUE(ToMenus(s));
  const Pos first = Find(s, "About This Issue");
  const Pos second = Find(s, "Keys, Mouse and Menus");
  ASSERT_NE(second.row, 0) << s.Dump();
  ASSERT_EQ(s.Fg(first.col + 1, first.row), kWhite) << s.Dump();
  s.Send(SgrReport(kLeftButton, 10, second.row));
  for (int col = 20; col <= second.col + 2; col += 10) {
    s.Send(SgrReport(32 + kLeftButton, col, second.row));
  }
  s.Send(SgrReport(32 + kLeftButton, second.col + 2, second.row));
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(s.Fg(first.col + 1, first.row), kWhite) << s.Dump();
  s.Send(SgrReport(kLeftButton, second.col + 2, second.row, false));
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(s.Fg(first.col + 1, first.row), kWhite) << s.Dump();
  EXPECT_EQ(WhatIsShown(s), Shown::kMainMenu) << s.Dump();
  ASSERT_TRUE(s.MouseMove(second.col + 3, second.row));
  EXPECT_TRUE(s.WaitFor([&] { return s.Fg(second.col + 1, second.row) == kWhite; })) << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

// From Lit 1, a click on the Art caption and then one on the picture's
// title opens the picture, once; a key closes it and nothing opens again.
TEST_F(FeelTest, ClickOnThePictureAfterTheArtCaptionOpensItOnce) {
  for (bool together : {false, true}) {
    SCOPED_TRACE(together ? "press and release together" : "press and release apart");
    Session s(KovOptions(dir_));
    ASSERT_TRUE(ToMainMenu(s));
    Presses(s, "Right", 2);
    ASSERT_TRUE(Open(s, 3));
    auto click = [&](int col, int row) {
      if (together) {
        s.Send(SgrReport(kLeftButton, col, row) + SgrReport(kLeftButton, col, row, false));
      } else {
        ASSERT_TRUE(s.MouseMove(col, row));
        Click(s, col, row);
      }
    };
    click(kCaptionCol[1] + 1, 49);
    ASSERT_TRUE(Open(s, 2));
    const Pos title = Find(s, "Salt Lake at Dusk");
    ASSERT_NE(title.row, 0) << s.Dump();
    click(title.col + 3, title.row);
    ASSERT_TRUE(s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(500ms, kKovTimeout));
    s.Send("x");
    ASSERT_TRUE(Open(s, 2));
    EXPECT_FALSE(s.WaitFor([&] { return WhatIsShown(s) != Shown::kMainMenu; }, 1500ms)) << s.Dump();
    EXPECT_TRUE(LeaveToBanner(s));
  }
}

// The titles of the open pop-up, top to bottom: where each begins.
std::vector<Pos> Titles(const Session& s) {
  std::vector<Pos> titles;
  for (int row = 1; row <= s.Rows(); ++row) {
    int left = 0, right = 0;
    for (int col = 1; col <= s.Cols(); ++col) {
      const std::string t = s.Text(col, row);
      if (t == "\u258C") left = col;   // ▌, the pop-up's left edge
      if (t == "\u2590") right = col;  // ▐, its right edge
    }
    for (int col = left + 1; left && col < right; ++col) {
      if (s.Text(col, row) != " ") {
        titles.push_back({col, row});
        break;
      }
    }
  }
  return titles;
}

// A click on a title that is not the current one, its move and its press
// in one write while the menu still opens, opens that title.
TEST_F(FeelTest, AClickWhileTheMenuOpensOpensWhatItClicks) {
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  s.Key("Left");
  ASSERT_TRUE(Open(s, 9));
  const std::vector<Pos> titles = Titles(s);
  ASSERT_GE(titles.size(), 3u) << s.Dump();
  const Pos third = titles[2];
  ASSERT_TRUE(s.MouseMove(5, 10));
  s.Key("Right");
  ASSERT_TRUE(Open(s, 1));
  // Once kov has begun the change of menu (its pop-up takes a few hundred
  // milliseconds to open), the click.
  const std::size_t before = s.BytesReceived();
  s.Key("Left");
  ASSERT_TRUE(s.WaitFor([&] { return s.BytesReceived() != before; }));
  s.Send(SgrReport(32 + kNoButton, third.col + 1, third.row) +
         SgrReport(kLeftButton, third.col + 1, third.row) +
         SgrReport(kLeftButton, third.col + 1, third.row, false));
  // Whatever entry 3 is (an article or an art page), it opens; back from
  // it, it is the current entry.
  ASSERT_TRUE(s.WaitFor(
      [&] {
        const Shown now = WhatIsShown(s);
        return now == Shown::kArticle || now == Shown::kArtPrompt;
      },
      kKovTimeout))
      << s.Dump();
  ASSERT_TRUE(Settles(s));
  s.Key(WhatIsShown(s) == Shown::kArticle ? "Escape" : "Space");
  ASSERT_TRUE(Open(s, 9));
  EXPECT_EQ(s.Fg(third.col + 1, third.row), kWhite) << "entry 3 is not the one that ran\n"
                                                    << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// A terminal with the kitty keyboard protocol

// Answers kov's question about the kitty keyboard protocol as kitty does
// (no flags yet) and waits until kov has pushed its own.
AssertionResult KittyAnswered(Session& s) {
  if (!s.WaitFor([&] { return s.Output().find("\x1b[?u") != std::string::npos; })) {
    return Failed(s, "kov did not ask for the kitty keyboard protocol");
  }
  s.Send("\x1b[?0u");
  if (!s.WaitFor([&] { return s.Output().find("\x1b[>3u") != std::string::npos; })) {
    return Failed(s, "kov did not push its kitty keyboard flags");
  }
  return AssertionSuccess();
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

SessionOptions KittyOptions(const IssueDir& dir) {
  SessionOptions o = KovOptions(dir);
  o.keep_output = true;
  return o;
}

// Where the terminal marks repeats, quick presses all count and a held key
// stops at its release; its releases do nothing.
TEST_F(FeelTest, KittyKeysQuickPressesCountAndAHeldKeyStops) {
  Session s(KittyOptions(dir_));
  ASSERT_TRUE(KittyAnswered(s));
  ASSERT_TRUE(ToMainMenu(s));
  for (int i = 0; i < 3; ++i) {
    s.Send("\x1b[C\x1b[1;1:3C");  // Right pressed and released
    std::this_thread::sleep_for(80ms);
  }
  EXPECT_TRUE(s.WaitFor([&] { return CurrentMenu(s) == 4; }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(Settles(s));
  EXPECT_EQ(CurrentMenu(s), 4) << s.Dump();
  // Right held for a second: a press, then repeats at 30 a second.
  s.Send("\x1b[C");
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(kRepeat);
    s.Send("\x1b[1;1:2C");
  }
  const auto released = Clock::now();
  s.Send("\x1b[1;1:3C");
  EXPECT_LE(LastOutputAfter(s, released, 1000ms), 600ms);
  EXPECT_NE(CurrentMenu(s), 4) << s.Dump();
  // Escape at once, as CSI 27 u; the closing question's answer and its
  // release.
  s.Send("\x1b[27u\x1b[27;1:3u");
  ASSERT_TRUE(s.WaitForText("Choice :", kKovTimeout)) << s.Dump();
  s.Send("n\x1b[110;1:3u");
  ASSERT_TRUE(s.WaitForText("Press any key to continue!", kKovTimeout)) << s.Dump();
  s.Send("x\x1b[120;1:3u");
  EXPECT_TRUE(Ended(s, 0));
  // The flags pushed once, popped once, before the main screen came back.
  const std::string out = s.Output();
  EXPECT_EQ(Count(out, "\x1b[>3u"), 1u);
  EXPECT_EQ(Count(out, "\x1b[<u"), 1u);
  EXPECT_LT(out.rfind("\x1b[<u"), out.rfind("\x1b[?1049l"));
}

// Ctrl-C, which the protocol sends as CSI 99;5u, ends kov as the byte does;
// the flags come off around the picture viewer and at the end.
TEST_F(FeelTest, KittyKeysCtrlCEndsKovAndThePictureGetsPlainKeys) {
  Session s(KittyOptions(dir_));
  ASSERT_TRUE(KittyAnswered(s));
  ASSERT_TRUE(ToMainMenu(s));
  s.Send("\x1b[C");
  ASSERT_TRUE(Open(s, 2));
  s.Send("\r");
  ASSERT_TRUE(s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(300ms, kKovTimeout));
  EXPECT_EQ(Count(s.Output(), "\x1b[<u"), 1u);
  s.Send("x");
  ASSERT_TRUE(Open(s, 2));
  EXPECT_EQ(Count(s.Output(), "\x1b[>3u"), 2u);
  s.Send("\x1b[99;5u");
  EXPECT_EQ(s.WaitExit(kKovTimeout), 130) << s.Dump();
  EXPECT_EQ(s.TerminalRestored(), "");
  const std::string out = s.Output();
  EXPECT_EQ(Count(out, "\x1b[<u"), 2u);
  EXPECT_LT(out.rfind("\x1b[<u"), out.rfind("\x1b[?1049l"));
}

}  // namespace
}  // namespace kov::e2e
