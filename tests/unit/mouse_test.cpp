// The mouse library over the driver model, and the driver model itself.
#include "mouse/mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "dos/test_backend.h"
#include "dos/textscreen.h"

namespace kov {
namespace {

std::string Row(int row) {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) s += static_cast<char>(CellChar(Screen().At(c, row)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Records the function number of every driver call, then lets the driver
// model answer it.
class MouseTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetMouseDriver();
    Mouse = 0;
    reg = {};
    SetInterruptHandler(0x33, [this](REGPACK& r) {
      calls_.push_back(r.r_ax);
      MouseInterrupt(r);
    });
    textmode(C4350);
  }
  void TearDown() override {
    SetInterruptHandler(0x33, nullptr);
    Mouse = 0;
  }
  TestConsole console_;
  std::vector<int> calls_;
};

TEST_F(MouseTest, WithoutMouseOnlyTheResetReachesTheDriver) {
  int x = 5, y = 6, b = 1;
  GetTextMouseStatus(&x, &y, &b);
  GetMouseStatus(&x, &y, &b);
  ShowMouse();
  HideMouse();
  SetMousePosition(8, 16);
  SetMouseMinMaxY(8, 376);
  SetMouseMinMaxX(0, 100);
  SetMouseMickeyRatio(-1, -1);
  MouseGraphicArrow();
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(InitMouse(), 1);  // the test backend has a mouse
  EXPECT_EQ(calls_, std::vector<int>{0});
}

TEST_F(MouseTest, NoDriverAnswersZero) {
  console_.backend().mouse_present = false;
  reg.r_ax = 0x1234;
  EXPECT_EQ(InitMouse(), 0);
}

TEST_F(MouseTest, AnyNonZeroResetStatusIsOne) {
  SetInterruptHandler(0x33, [](REGPACK& r) { r.r_ax = 0x0042; });
  EXPECT_EQ(InitMouse(), 1);
}

TEST_F(MouseTest, TextConversion) {
  struct Case {
    int x, y, col, row;
  } cases[] = {{0, 0, 1, 1}, {7, 15, 1, 2}, {8, 16, 2, 3}, {639, 399, 80, 50}};
  Mouse = InitMouse();
  for (const Case& c : cases) {
    SetMousePosition(c.x, c.y);
    int col = 0, row = 0, b = -1;
    GetTextMouseStatus(&col, &row, &b);
    EXPECT_EQ(col, c.col) << c.x;
    EXPECT_EQ(row, c.row) << c.y;
    EXPECT_EQ(b, 0);
  }
}

TEST_F(MouseTest, HideCounterNeverAboveZero) {
  Mouse = InitMouse();
  MouseDriver& d = TheMouseDriver();
  DeliverMouse(80, 80, 0);  // a report: the pointer may be drawn now
  EXPECT_EQ(d.hide_counter(), -1);
  EXPECT_FALSE(CurrentPointer().shown);
  ShowMouse();
  EXPECT_TRUE(CurrentPointer().shown);
  HideMouse();
  ShowMouse();
  ShowMouse();
  EXPECT_EQ(d.hide_counter(), 0);
  EXPECT_TRUE(CurrentPointer().shown);
  HideMouse();
  EXPECT_FALSE(CurrentPointer().shown);
  HideMouse();
  ShowMouse();
  EXPECT_FALSE(CurrentPointer().shown);  // nested pairs leave it as it was
  ShowMouse();
  EXPECT_EQ(CurrentPointer(), (PointerView{true, 11, 11}));
}

TEST_F(MouseTest, NoPointerBeforeTheFirstReport) {
  Mouse = InitMouse();
  ShowMouse();
  EXPECT_FALSE(CurrentPointer().shown);
  DeliverMouse(0, 0, 0);
  EXPECT_TRUE(CurrentPointer().shown);
}

TEST_F(MouseTest, ResetCentresAndRangesClamp) {
  Mouse = InitMouse();
  MouseDriver& d = TheMouseDriver();
  EXPECT_EQ(d.x(), 320);
  EXPECT_EQ(d.y(), 200);
  EXPECT_EQ(d.ymax(), 399);
  SetMouseMinMaxY(8, 384);
  DeliverMouse(0, 0, 0);
  int col, row, b;
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(row, 2);
  DeliverMouse(0, 49 * 8, 0);
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(row, 49);
  SetMouseMinMaxY(184, 8);  // reversed limits are taken in order
  EXPECT_EQ(d.ymin(), 8);
  EXPECT_EQ(d.ymax(), 184);
  EXPECT_EQ(d.y(), 184);
  SetMousePosition(1000, 0);
  EXPECT_EQ(d.x(), 639);
  EXPECT_EQ(d.y(), 8);
}

TEST_F(MouseTest, PressAndReleaseCounters) {
  Mouse = InitMouse();
  DeliverMouse(16, 24, 1);
  DeliverMouse(32, 40, 0);
  DeliverMouse(48, 56, 1);
  int button = 0, status = -1, presses = -1, x = -1, y = -1;
  GetMouseButtonPressInfo(&button, &status, &presses, &x, &y);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(x, 48);
  EXPECT_EQ(y, 56);
  GetMouseButtonPressInfo(&button, &status, &presses, &x, &y);
  EXPECT_EQ(presses, 0);  // counted since the last query
  GetMouseButtonReleaseInfo(&button, &status, &presses, &x, &y);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(x, 32);
  int col, row, b = -1;
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(b, 1);
  DeliverFocusLost();  // a lost release leaves no button stuck down
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(b, 0);
}

// A press and its release in one read of the terminal still show the
// button down to one status read.
TEST_F(MouseTest, QuickClickIsSeenByOneStatusRead) {
  Mouse = InitMouse();
  DeliverMouse(16, 16, 1);
  DeliverMouse(16, 16, 0);
  int col = 0, row = 0, b = -1;
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(b, 1);
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(b, 0);
  DeliverMouse(16, 16, 2);
  GetTextMouseStatus(&col, &row, &b);
  GetTextMouseStatus(&col, &row, &b);
  EXPECT_EQ(b, 2);  // held: still down
}

// The wheel extension: function 11h says there is a wheel; function 5
// with BX = FFFFh reads the notches since the last reading. Notches turned
// while the pointer is hidden are not kept.
TEST_F(MouseTest, WheelNotchesCountWhileThePointerIsShown) {
  int notches = 7;
  GetMouseWheel(&notches);
  EXPECT_EQ(notches, 7);  // no mouse: untouched
  Mouse = InitMouse();
  REGPACK r{};
  r.r_ax = 0x11;
  intr(0x33, &r);
  EXPECT_EQ(r.r_ax, 0x574D);
  EXPECT_EQ(r.r_cx & 1, 1);
  DeliverWheel(1);  // hidden since the reset
  GetMouseWheel(&notches);
  EXPECT_EQ(notches, 0);
  ShowMouse();
  DeliverWheel(1);
  DeliverWheel(1);
  DeliverWheel(-1);
  DeliverWheel(1);
  GetMouseWheel(&notches);
  EXPECT_EQ(notches, 2);
  GetMouseWheel(&notches);
  EXPECT_EQ(notches, 0);
  DeliverWheel(-1);
  GetMouseWheel(&notches);
  EXPECT_EQ(notches, -1);
  HideMouse();
  DeliverWheel(-1);
  ShowMouse();
  GetMouseWheel(&notches);
  EXPECT_EQ(notches, 0);
  int button = 0, status = 0, presses = -1, x = 0, y = 0;
  GetMouseButtonPressInfo(&button, &status, &presses, &x, &y);
  EXPECT_EQ(presses, 0);  // the buttons' counts are apart from the wheel
}

TEST_F(MouseTest, MotionCountersInMickeys) {
  Mouse = InitMouse();
  DeliverMouse(320, 200, 0);
  DeliverMouse(336, 208, 0);
  int mx = 0, my = 0;
  GetMouseMotionCounters(&mx, &my);
  EXPECT_EQ(mx, 16);
  EXPECT_EQ(my, 16);
  GetMouseMotionCounters(&mx, &my);
  EXPECT_EQ(mx, 0);
}

TEST_F(MouseTest, MickeyRatioRangeMessages) {
  struct Case {
    int x, y;
    const char* message;
  } cases[] = {
      {32767, 5, "SetMouseMickeyRatio Error : X value out of range"},
      {5, 32766, "SetMouseMickeyRatio Error : Y value out of range"},
      {-1, -1, "SetMouseMickeyRatio Error : X value out of range"},
      {32766, 32765, ""},
  };
  Mouse = InitMouse();
  for (const Case& c : cases) {
    textmode(C80);
    calls_.clear();
    SetMouseMickeyRatio(c.x, c.y);
    EXPECT_EQ(Row(2), c.message) << c.x << "," << c.y;
    EXPECT_EQ(Row(3), "");
    EXPECT_EQ(calls_.empty(), *c.message != 0);
  }
}

TEST_F(MouseTest, ProtectRegionHidesThePointerUntilShown) {
  Mouse = InitMouse();
  ShowMouse();
  DeliverMouse(80, 80, 0);
  SetMouseProtectPosition(0, 0, 100, 100);
  EXPECT_FALSE(CurrentPointer().shown);
  DeliverMouse(200, 200, 0);
  EXPECT_TRUE(CurrentPointer().shown);
  DeliverMouse(80, 80, 0);
  ShowMouse();
  EXPECT_TRUE(CurrentPointer().shown);
}

TEST_F(MouseTest, GraphicArrowUsesItsOwnRegisters) {
  Mouse = InitMouse();
  reg.r_bx = 0x5555;
  MouseGraphicArrow();
  EXPECT_EQ(calls_.back(), 9);
  EXPECT_EQ(reg.r_bx, 0x5555);
}

}  // namespace
}  // namespace kov
