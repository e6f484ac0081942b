// kov as a user sees it: the real binary on a pseudo-terminal, its screen
// read back through an independent terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dos/cp437.h"
#include "dos/vga.h"
#include "reader/frame.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/kov_support.h"
#include "tools/kimg.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr std::uint32_t kVgaMagenta = kVgaPalette[5];
constexpr std::uint32_t kVgaLightMagenta = kVgaPalette[13];
constexpr std::uint32_t kVgaLightGrey = kVgaPalette[7];
constexpr std::uint32_t kVgaWhite = kVgaPalette[15];
constexpr std::uint32_t kVgaBlack = kVgaPalette[0];
constexpr milliseconds kLong{15000};
// The 80x25 screens stand in the middle of the 80x50 terminal: rows 13-37.
constexpr int kMid = 12;

// Rows 1 to 24 of an authored page as the emulator shows them: characters,
// and colours (the foreground only where there is a glyph). Empty when
// they agree, else the first difference.
std::string PageDifference(const Session& s, const Kimg& page) {
  for (int row = 1; row <= 24; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const std::uint16_t cell = page.At(col, row);
      const unsigned ch = cell & 0xFF, attr = cell >> 8;
      std::string want;
      AppendCp437(want, static_cast<std::uint8_t>(ch == 0 ? ' ' : ch));
      const CellInfo got = s.Cell(col, kMid + row);
      const bool glyph = ch != ' ' && ch != 0 && ch != 0xFF;
      if (got.text != want || got.bg != kVgaPalette[(attr >> 4) & 7] ||
          (glyph && got.fg != kVgaPalette[attr & 15])) {
        return "cell " + std::to_string(col) + "," + std::to_string(row) + ": '" + got.text + "' " +
               Hex(got.fg) + " on " + Hex(got.bg) + ", authored '" + want + "' " +
               Hex(kVgaPalette[attr & 15]) + " on " + Hex(kVgaPalette[(attr >> 4) & 7]);
      }
    }
  }
  return "";
}

class KovTest : public testing::Test {
 protected:
  SessionOptions Options(int cols = 80, int rows = 50) {
    SessionOptions o;
    o.path = (dir_.path() / "kov").string();
    o.cwd = dir_.path().string();
    o.cols = cols;
    o.rows = rows;
    return o;
  }
  // Answers the opening question with yes and waits for the main menu.
  void ToMainMenu(Session& s) {
    ASSERT_TRUE(s.WaitForText("Choice:")) << s.Dump();
    s.Send("y");
    ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300))) << s.Dump();
  }
  // Escape, no closing picture, a key on the closing screen: the banner.
  void ToBanner(Session& s) {
    s.Key("Escape");
    ASSERT_TRUE(s.WaitForText("Choice :", kLong)) << s.Dump();
    s.Send("n");
    ASSERT_TRUE(s.WaitForText("Press any key to continue!", kLong)) << s.Dump();
    s.Send("x");
    EXPECT_EQ(s.WaitExit(kLong), 0);
    EXPECT_EQ(s.TerminalRestored(), "");
  }
  IssueDir dir_;
};

TEST_F(KovTest, OpeningScreenThenNoEndsWithTheScreenKept) {
  Session s(Options());
  ASSERT_TRUE(s.WaitForText("Choice:")) << s.Dump();
  EXPECT_NE(s.RowText(kMid + 21).find("Y\u00B7es"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Fg(45, kMid + 21), kVgaWhite);  // "Choice"
  EXPECT_EQ(s.CursorPos(), (Pos{53, kMid + 21}));
  s.Send("q");  // dropped without echo
  s.Send("n");
  EXPECT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.TerminalRestored(), "");
  EXPECT_FALSE(s.AltScreen());
  EXPECT_EQ(s.RowText(21).substr(s.RowText(21).size() - 9), "Choice: N") << s.Dump();
  EXPECT_EQ(s.CursorPos(), (Pos{1, 22}));
}

TEST_F(KovTest, YesReachesTheMainMenuAndEscapeLeadsToTheBanner) {
  Session s(Options());
  ToMainMenu(s);
  EXPECT_EQ(s.Fg(3, 49), kVgaLightMagenta);  // the current caption
  EXPECT_EQ(s.Fg(11, 49), kVgaMagenta);
  EXPECT_NE(s.RowText(34).find("About This Issue"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Bg(40, 36), kVgaLightGrey);
  EXPECT_FALSE(s.CursorVisible());
  ToBanner(s);
  EXPECT_EQ(s.RowText(1), "\u00B7 VANTORLIX Magazine Seven \u00B7 QTZ \u00B7") << s.Dump();
  EXPECT_EQ(s.RowText(2), "\u00B7 Lookin' both ways before we shaka! \u00B7");
  EXPECT_EQ(s.CursorPos(), (Pos{1, 3}));
}

TEST_F(KovTest, ArrowsAndMouseMoveThroughTheMenus) {
  Session s(Options());
  ToMainMenu(s);
  s.Key("Right");
  ASSERT_TRUE(s.WaitForText("Notes on the Pictures")) << s.Dump();
  EXPECT_EQ(s.Fg(11, 49), kVgaLightMagenta);
  EXPECT_EQ(s.Fg(3, 49), kVgaMagenta);
  Presses(s, "Left", 2);
  ASSERT_TRUE(s.WaitForText("Last Page")) << s.Dump();
  // A click on the caption of menu 4 opens it.
  ASSERT_TRUE(s.MouseSgr(27, 49, kLeftButton, true));
  ASSERT_TRUE(s.MouseSgr(27, 49, kLeftButton, false));
  ASSERT_TRUE(s.WaitForText("Inventory of a Drawer")) << s.Dump();
  EXPECT_EQ(s.Fg(28, 49), kVgaLightMagenta);  // the pointer stands on column 27
  // Hover on the second title makes it current: white on light grey.
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  int row = 0;
  for (int r = 27; r <= 45 && !row; ++r) {
    if (s.RowText(r).find("Rent Review") != std::string::npos) row = r;
  }
  ASSERT_NE(row, 0) << s.Dump();
  s.MouseMove(36, row);
  ASSERT_TRUE(s.WaitFor([&] { return s.Fg(38, row) == kVgaWhite; })) << s.Dump();
  ToBanner(s);
}

TEST_F(KovTest, PointerClampsToRowsTwoToFortyNine) {
  Session s(Options());
  ToMainMenu(s);
  s.MouseMove(5, 50);
  // The pointer is the cell under it with its colours inverted.
  ASSERT_TRUE(s.WaitFor([&] { return s.Bg(5, 49) != kVgaBlack; })) << s.Dump();
  EXPECT_EQ(s.Bg(5, 50), kVgaBlack);
  s.MouseMove(60, 1);
  ASSERT_TRUE(s.WaitFor([&] { return s.Bg(5, 49) == kVgaBlack; })) << s.Dump();
  EXPECT_TRUE(s.WaitFor([&] { return s.Bg(60, 2) != s.Bg(61, 2) || s.Fg(60, 2) != s.Fg(61, 2); }))
      << s.Dump();
  // The art player hides the pointer: the page shows exactly as authored.
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(kMid + 25, "PRESS A KEY", kLong)) << s.Dump();
  EXPECT_EQ(PageDifference(s, LoadKimg(KOV_SOURCE_DIR "/issue/art/info1.kimg")), "");
  s.Send(" ");
  ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
  ToBanner(s);
}

TEST_F(KovTest, ArticleOpensScrollsAndCloses) {
  Session s(Options());
  ToMainMenu(s);
  Presses(s, "Right", 3);
  ASSERT_TRUE(s.WaitForText("Inventory of a Drawer")) << s.Dump();
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(kMid + 3, "Inventory of a Drawer")) << s.Dump();
  EXPECT_NE(s.RowText(kMid + 3).find("0%"), std::string::npos) << s.Dump();
  s.Key("PgDn");
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(kMid + 3).find(" 82%") != std::string::npos; }))
      << s.Dump();
  s.Key("End");
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(kMid + 3).find("100%") != std::string::npos; }));
  s.Key("Escape");
  ASSERT_TRUE(s.WaitForRowText(49, "Info")) << s.Dump();
  ASSERT_TRUE(s.WaitForText("Inventory of a Drawer")) << s.Dump();
  // Again, closed with a click on "ESC" on row 23.
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(kMid + 3, "Inventory of a Drawer")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(milliseconds(200)));
  ASSERT_TRUE(s.MouseSgr(kEscLabel.first + 1, kMid + kEscLabel.row, kLeftButton, true));
  ASSERT_TRUE(s.MouseSgr(kEscLabel.first + 1, kMid + kEscLabel.row, kLeftButton, false));
  ASSERT_TRUE(s.WaitForRowText(49, "Info")) << s.Dump();
  ToBanner(s);
}

TEST_F(KovTest, InformationPagesPlayAndReturn) {
  Session s(Options());
  ToMainMenu(s);
  for (int page = 1; page <= 3; ++page) {
    const Kimg art =
        LoadKimg(std::string(KOV_SOURCE_DIR "/issue/art/info") + std::to_string(page) + ".kimg");
    s.Key("Enter");
    ASSERT_TRUE(s.WaitForRowText(kMid + 25, "PRESS A KEY", kLong)) << s.Dump();
    EXPECT_EQ(PageDifference(s, art), "") << "page " << page << "\n" << s.Dump();
    s.Send(" ");
    ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
    s.Key("Down");
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  }
  ToBanner(s);
}

TEST_F(KovTest, PictureEntryStartsThePictureViewerAndReturns) {
  Session s(Options());
  ToMainMenu(s);
  s.Key("Right");
  ASSERT_TRUE(s.WaitForText("Salt Lake at Dusk")) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  s.Key("Enter");
  // The picture viewer takes the screen: the menu's toolbar goes.
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(49).find("Info") == std::string::npos; }, kLong))
      << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(milliseconds(500), kLong));
  s.Send("x");
  ASSERT_TRUE(s.WaitForRowText(49, "Info", kLong)) << s.Dump();
  EXPECT_TRUE(s.WaitForText("Salt Lake at Dusk")) << s.Dump();
  EXPECT_EQ(s.Fg(11, 49), kVgaLightMagenta);
  ToBanner(s);
}

TEST_F(KovTest, MissingPictureViewerShowsTheFailureBlock) {
  fs::remove(dir_.path() / "KOV2.DAT");
  Session s(Options());
  ToMainMenu(s);
  s.Key("Right");
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(1, "ERROR: KOV2.DAT does not exist, or not enough memory!"))
      << s.Dump();
  EXPECT_NE(s.RowText(2).find("Free Memory: "), std::string::npos);
  EXPECT_NE(s.RowText(3).find("Free Near Memory: "), std::string::npos);
  EXPECT_EQ(s.RowText(4).rfind("press any key to continue", 0), 0u) << s.RowText(4);
  s.Send("x");
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(1).find("ERROR") == std::string::npos; }))
      << s.Dump();
  ToBanner(s);
}

TEST_F(KovTest, WithoutTheDataFileTheMenusStillRun) {
  fs::remove(dir_.path() / "KOV1.DAT");
  Session s(Options());
  ToMainMenu(s);
  Presses(s, "Right", 2);
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(1, "ERROR: cannot find article!")) << s.Dump();
  ToBanner(s);
}

TEST_F(KovTest, SigtermRestoresTheTerminal) {
  Session s(Options());
  ToMainMenu(s);
  s.Signal(SIGTERM);
  EXPECT_NE(s.WaitExit(), -1);
  EXPECT_EQ(s.TerminalRestored(), "");
}

}  // namespace
}  // namespace kov::e2e
