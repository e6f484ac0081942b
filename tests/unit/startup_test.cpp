// The program from the opening question to the farewell banner.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/mouse_driver.h"
#include "dos/test_backend.h"
#include "driver/kov.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "parts_support.h"
#include "screen/images.h"

namespace kov {
namespace {

using std::chrono::milliseconds;
using testing_support::Attr;
using testing_support::Text;

const std::string kBanner1 = "\xFA VANTORLIX Magazine Seven \xFA QTZ \xFA";
const std::string kBanner2 = "\xFA Lookin' both ways before we shaka! \xFA";

class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    currentmenu = currentselect = 1;
    done = 0;
    Mouse = 0;
    reg = {};
    SetInterruptHandler(0x33, [this](REGPACK& r) {
      mouse_calls_.push_back(r.r_ax);
      MouseInterrupt(r);
    });
  }
  void TearDown() override {
    SetInterruptHandler(0x33, nullptr);
    if (dfp) std::fclose(dfp);
    dfp = nullptr;
    done = 0;
    Mouse = 0;
    currentmenu = currentselect = 1;
  }
  TestBackend& backend() { return console_.backend(); }
  Duration Next() { return t_ += milliseconds(2000); }

  TestConsole console_;
  Duration t_{0};
  std::vector<int> mouse_calls_;
};

TEST_F(StartupTest, NoEndsAtOnceWithTheOpeningScreenKept) {
  backend().Keys(Next(),
                 "a\r\x1B"
                 "5");
  backend().ExtKey(Next(), kScanUp);
  backend().Key(Next(), 'n');
  EXPECT_EQ(KovMain(), 0);
  EXPECT_EQ(Screen().rows, 25);
  EXPECT_EQ(Text(21, 53, 54), "N ");
  EXPECT_EQ(Text(21, 45, 51), "Choice:");
  EXPECT_EQ(Screen().cursor_col, 1);
  EXPECT_EQ(Screen().cursor_row, 22);
  EXPECT_EQ(Screen().cursor_shape, 2);
  EXPECT_TRUE(mouse_calls_.empty());
  EXPECT_TRUE(backend().spawned.empty());
}

// The error lines are written, then covered at once by the opening screen.
TEST_F(StartupTest, MissingDataFileShowsTheOpeningScreenAnyway) {
  backend().Key(Next(), 'N');
  EXPECT_EQ(KovMain(), 0);
  EXPECT_EQ(dfp, nullptr);
  for (int c = 1; c <= kScreenCols; ++c) {
    ASSERT_EQ(Screen().At(c, 1),
              MakeCell(OpenMenuImage[2 * (c - 1)], OpenMenuImage[2 * (c - 1) + 1]))
        << c;
  }
}

TEST_F(StartupTest, YesRunsTheMenusAndShutDownToTheBanner) {
  backend().Key(Next(), 'y');
  backend().Key(Next(), kKeyEscape);  // leave the menus
  backend().Key(Next(), 'N');         // no closing picture
  backend().ExtKey(Next(), kScanF1);  // the closing screen takes one code
  EXPECT_EQ(KovMain(), 0);
  EXPECT_EQ(PendingKeys(), 1);
  EXPECT_EQ(Text(1, 1, static_cast<int>(kBanner1.size())), kBanner1);
  EXPECT_EQ(Text(2, 1, static_cast<int>(kBanner2.size())), kBanner2);
  EXPECT_EQ(Screen().cursor_row, 3);
  EXPECT_EQ(Screen().cursor_col, 1);
  EXPECT_EQ(Screen().rows, 25);
  EXPECT_TRUE(backend().spawned.empty());
  // The mouse was reset, confined and shown, and hidden for the shut-down.
  ASSERT_GE(mouse_calls_.size(), 6u);
  EXPECT_EQ(mouse_calls_[0], 0);
  EXPECT_EQ(std::vector<int>(mouse_calls_.begin() + 1, mouse_calls_.begin() + 6),
            (std::vector<int>{8, 4, 8, 4, 1}));
  EXPECT_EQ(mouse_calls_.back(), 2);
}

TEST_F(StartupTest, ShiftF6AnswersYesAndTheClosingPictureIsLaunched) {
  backend().ExtKey(Next(), 89);  // 0 is dropped, 89 is 'Y'
  backend().Key(Next(), kKeyEscape);
  backend().Key(Next(), 'y');
  backend().Key(Next(), ' ');
  backend().spawn_result = -1;  // a missing picture viewer is not reported
  EXPECT_EQ(KovMain(), 0);
  ASSERT_EQ(backend().spawned.size(), 1u);
  EXPECT_EQ(backend().spawned[0],
            (std::vector<std::string>{"KOV2.DAT", "KOV2.DAT", "-SUPPRESS", "-Q", "-M",
                                      "640x480x256", "KOV3.DAT"}));
  EXPECT_EQ(Text(1, 1, static_cast<int>(kBanner1.size())), kBanner1);
}

// "Y" stays one second before the 80x50 menus come up: the first thing
// seen in 80x50 is the first frame of the pop-up animation, 8 ms later.
TEST_F(StartupTest, YesWaitsOneSecondBeforeTheMenus) {
  Duration first_50{0};
  backend().on_time = [&](Duration t) {
    if (Screen().rows == 50 && first_50 == Duration{0}) first_50 = t;
  };
  backend().Key(milliseconds(500), 'Y');
  backend().Key(milliseconds(5000), kKeyEscape);
  backend().Key(milliseconds(9000), 'n');
  backend().Key(milliseconds(20000), 'x');
  EXPECT_EQ(KovMain(), 0);
  EXPECT_EQ(first_50, milliseconds(1508));
}

// On the 80x50 screen the 25 line feeds of the shut-down take the cursor
// from row 25 to row 50, 15 ms apart, and scroll nothing.
TEST_F(StartupTest, ShutDownLineFeedsMoveTheCursorWithoutScrolling) {
  backend().Key(Next(), 'y');
  backend().Key(Next(), kKeyEscape);
  backend().Key(Next(), 'n');
  backend().Key(Next(), 'x');
  std::vector<int> rows;
  std::vector<Duration> times;
  std::string top;
  backend().on_time = [&](Duration t) {
    if (done != 1 || Screen().rows != 50) return;
    if (top.empty()) top = Text(1);
    EXPECT_EQ(Text(1), top);
    rows.push_back(Screen().cursor_row);
    times.push_back(t);
  };
  EXPECT_EQ(KovMain(), 0);
  ASSERT_EQ(rows.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(rows[i], 26 + i);
  EXPECT_EQ(times.back() - times.front(), milliseconds(15 * 24));
}

}  // namespace
}  // namespace kov
