// The picture entry: the picture viewer's command line, the failure block,
// and the mouse and screen state the reader takes back afterwards.
#include "art/picture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/mouse_driver.h"
#include "dos/textscreen.h"
#include "fixture.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"

namespace kov {
namespace {

using testing_support::RowText;

const std::vector<std::string> kLaunch = {"KOV2.DAT", "KOV2.DAT",    "-SUPPRESS", "-Q",
                                          "-M",       "320x200x256", "KOV4.DAT"};
constexpr int kSpawned = -1;  // marks the launch among the driver calls

class PictureTest : public testing_support::ActionTest {
 protected:
  // The main menu with the picture entry current and the pointer on column
  // 40, row 20; driver calls are recorded from here on.
  void SetUp() override {
    ActionTest::SetUp();
    block_.reset();
    currentmenu = 2;
    currentselect = 1;
    DrawMainMenu();
    SetMousePosition(312, 152);
    t0_ = backend().Now();
    Record();
  }
  void Record() {
    calls_.clear();
    SetInterruptHandler(0x33, [this](REGPACK& r) {
      calls_.push_back(r.r_ax);
      MouseInterrupt(r);
    });
    backend().on_spawn = [this](const std::vector<std::string>&) {
      calls_.push_back(kSpawned);
      hidden_at_spawn_ = TheMouseDriver().hide_counter() < 0;
      return backend().spawn_result;
    };
  }
  // Keeps the screen as the failure block left it, while its key is awaited.
  void WatchBlock() {
    backend().on_time = [this](Duration) {
      if (RowText(Screen(), 4, 1, 25) == "press any key to continue") block_ = Screen();
    };
  }
  std::vector<int> CallsUpToTheShow() const {
    std::vector<int> v;
    for (int f : calls_) {
      v.push_back(f);
      if (f == 1) break;
    }
    return v;
  }

  std::vector<int> calls_;
  bool hidden_at_spawn_ = false;
  std::optional<TextScreen> block_;
};

TEST_F(PictureTest, ThePictureViewerShowsTheArtPictureAndThePointerComesBack) {
  ShowAPic();
  ASSERT_EQ(backend().spawned.size(), 1u);
  EXPECT_EQ(backend().spawned[0], kLaunch);
  EXPECT_TRUE(hidden_at_spawn_);
  // Hidden and read before; reset, confined, put back and shown after.
  EXPECT_EQ(CallsUpToTheShow(), (std::vector<int>{2, 3, kSpawned, 0, 8, 4, 1}));
  const MouseDriver& d = TheMouseDriver();
  EXPECT_EQ(d.x(), 312);
  EXPECT_EQ(d.y(), 152);
  EXPECT_EQ(d.ymin(), 8);
  EXPECT_EQ(d.ymax(), 384);
  EXPECT_EQ(d.xmin(), 0);
  EXPECT_EQ(d.xmax(), 639);
  EXPECT_EQ(d.hide_counter(), 0);
  EXPECT_EQ(Screen().cursor_shape, 0);
  EXPECT_EQ(currentmenu, 2);
  EXPECT_EQ(currentselect, 1);
  EXPECT_TRUE(ShowsMainMenu());
}

// Only a launch that failed to start is reported; whatever the picture viewer
// itself returns is not looked at, and nothing waits for a key then.
TEST_F(PictureTest, OnlyAFailedStartShowsTheBlock) {
  for (const int result : {0, 3, 255}) {
    SCOPED_TRACE(result);
    TearDown();
    SetUp();
    backend().spawn_result = result;
    WatchBlock();
    backend().Key(At(5000), 'k');
    ShowAPic();
    EXPECT_EQ(backend().spawned.size(), 1u);
    EXPECT_FALSE(backend().ScriptDone()) << "waited for a key";
    EXPECT_FALSE(block_.has_value()) << "a failure block was drawn";
    EXPECT_TRUE(ShowsMainMenu());
  }
}

TEST_F(PictureTest, AFailedStartShowsTheBlockOverTheMainMenuUntilAKey) {
  backend().spawn_result = -1;
  WatchBlock();
  backend().ExtKey(At(3000), kScanF1);
  ShowAPic();
  ASSERT_TRUE(block_.has_value());
  const TextScreen block = *block_;
  ASSERT_EQ(block.rows, 50) << "the block was drawn over the main menu";
  const struct {
    int row;
    std::string text;
  } lines[] = {
      {1, "ERROR: KOV2.DAT does not exist, or not enough memory!"},
      {2, "Free Memory: 412160 bytes free"},
      {3, "Free Near Memory: 58304 bytes free"},
      {4, "press any key to continue"},
  };
  for (const auto& line : lines) {
    EXPECT_EQ(RowText(block, line.row, 1, static_cast<int>(line.text.size())), line.text);
    for (int c = 1; c <= static_cast<int>(line.text.size()); ++c) {
      const int attr = line.row == 1 && c <= 7 ? 0x8C : 0x0C;
      EXPECT_EQ(CellAttr(block.At(c, line.row)), attr) << c << "," << line.row;
    }
  }
  // The key is consumed: of the extended key only the scan code is left.
  EXPECT_EQ(PendingKeys(), 1);
  EXPECT_EQ(getch(), kScanF1);
  EXPECT_GE(backend().Now(), At(3000));
  EXPECT_EQ(TheMouseDriver().x(), 312);
  EXPECT_EQ(TheMouseDriver().y(), 152);
  EXPECT_EQ(TheMouseDriver().hide_counter(), 0);
  EXPECT_TRUE(ShowsMainMenu());
  const TextScreen after = Screen();
  Screen() = block;
  EXPECT_TRUE(ShowsMainMenu(5)) << "under the block";
  Screen() = after;
}

TEST_F(PictureTest, WithoutAMouseOnlyTheResetReachesTheDriver) {
  backend().mouse_present = false;
  Mouse = InitMouse();
  ASSERT_EQ(Mouse, 0);
  Record();
  ShowAPic();
  EXPECT_EQ(calls_, (std::vector<int>{kSpawned, 0}));
  EXPECT_EQ(currentmenu, 2);
  EXPECT_EQ(currentselect, 1);
  EXPECT_TRUE(ShowsMainMenu());
}

TEST_F(PictureTest, ThePictureViewerStartsOnlyForThePictureEntryOrPicOne) {
  struct Case {
    int menu, select, pic_before;
    bool starts;
    int pic_after;
  } cases[] = {
      // menu, entry, pic before: picture viewer started, pic after
      {2, 1, 0, true, 1},
      {3, 1, 0, false, 0},
      {2, 2, 7, false, 7},
      {3, 1, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.menu << "," << c.select << " pic " << c.pic_before);
    TearDown();
    SetUp();
    currentmenu = static_cast<short>(c.menu);
    currentselect = static_cast<short>(c.select);
    pic = c.pic_before;
    ShowAPic();
    EXPECT_EQ(backend().spawned.size(), c.starts ? 1u : 0u);
    EXPECT_EQ(pic, c.pic_after);
    EXPECT_EQ(TheMouseDriver().x(), 312);
    EXPECT_EQ(TheMouseDriver().y(), 152);
  }
}

}  // namespace
}  // namespace kov
