// Showing and scrolling one text entry by keys and mouse.
#include "reader/viewer.h"

#include "dos/conio.h"
#include "dos/keys.h"
#include "dos/textscreen.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "reader/article.h"
#include "reader/frame.h"
#include "screen/modes.h"
#include "screen/screens.h"

int currentline = 17;
std::int32_t percent = 0;

namespace {

constexpr int kTop = 17;        // currentline with line 1 at the top of the view
constexpr int kPageStep = 16;   // one line stays in view across a page step
constexpr int kWheelLines = 3;  // lines a notch of the wheel scrolls
constexpr std::uint8_t kTextAttr = 0x0F;
constexpr int kRightButtonAlone = 2;

void Percentage() {
  if (lastline > kTop && currentline == kTop) {
    percent = 0;
  } else {
    percent = static_cast<std::int32_t>(currentline) * 100 / lastline;
  }
}

void Redraw() {
  HideMouse();
  Percentage();
  DrawPercent();
  DrawText();
  ShowMouse();
}

void LineUp() {
  if (--currentline < kTop) {
    currentline = kTop;
    return;
  }
  Redraw();
}

void LineDown() {
  if (++currentline > lastline) {
    currentline = lastline;
    return;
  }
  Redraw();
}

void PageUp() {
  if (currentline <= kTop) return;
  currentline -= kPageStep;
  if (currentline < kTop) currentline = kTop;
  Redraw();
}

void PageDown() {
  if (currentline >= lastline) return;
  currentline += kPageStep;
  if (currentline > lastline) currentline = lastline;
  Redraw();
}

void Home() {
  if (currentline <= kTop) return;
  currentline = kTop;
  Redraw();
}

void End() {
  if (currentline >= lastline) return;
  currentline = lastline;
  Redraw();
}

// Lower-case letters in magenta, everything else in light magenta.
void DrawField(const unsigned char* field, int row) {
  for (int i = 0; i < kFieldChars; ++i) {
    const unsigned char ch = field[i];
    textcolor(ch >= 'a' && ch <= 'z' ? 5 : 13);
    gotoxy(kFieldColumn + i, row);
    cprintf("%c", ch);
  }
}

int IndicatorRow() {
  return percent / 100 + 1;
}

// Dragging the indicator along the two-row track in column 80.
void Drag(int& mx, int& my, int& button) {
  const int oldbutton = button;
  int oldmy = my;
  do {
    GetTextMouseStatus(&mx, &my, &button);
    if (my != oldmy && (my == 1 || my == 2)) {
      oldmy = my;
      HideMouse();
      percent = (my - 1) * 100;
      currentline = static_cast<int>(percent * lastline / 100);
      if (currentline < kTop) currentline = kTop;
      if (currentline > lastline) currentline = lastline;
      if (lastline > kTop && currentline == kTop) percent = 0;
      if (percent < 0) percent = 0;
      if (percent > 100) percent = 100;
      DrawPercent();
      DrawText();
      ShowMouse();
    }
  } while (button == oldbutton && (my == 1 || my == 2));
}

// A press on the track above or below the indicator pages that way.
void TrackPage(void (*page)()) {
  HideMouse();
  page();
  ShowMouse();
  delay(100);
}

void Press(int& mx, int& my, int& button, int& done) {
  if (kUpLabel.Holds(mx, my)) LineUp();
  if (kDownLabel.Holds(mx, my)) LineDown();
  if (kEscLabel.Holds(mx, my)) done = 1;
  if (mx != kTrackColumn) return;
  if (my == kTrackDownRow) {
    LineDown();
  } else if (my == 1 || my == 2) {
    const int indicator = IndicatorRow();
    if (my < indicator) {
      TrackPage(PageUp);
    } else if (my > indicator) {
      TrackPage(PageDown);
    } else if (lastline > kTop) {
      Drag(mx, my, button);
    }
  }
}

// The wheel scrolls three lines a notch, each as the Up or Down key does.
void Wheel() {
  int notches = 0;
  GetMouseWheel(&notches);
  for (int i = 0; i < kWheelLines * notches; ++i) LineDown();
  for (int i = 0; i < -kWheelLines * notches; ++i) LineUp();
}

void Keyboard(int& done) {
  if (!kbhit()) return;
  const int ch = getch();
  if (ch == kKeyEscape || ch == kKeyEnter || ch == kKeySpace || ch == kKeyCtrlL) {
    done = 1;
  } else if (ch == 0) {
    switch (getch()) {
      case kScanUp:
        LineUp();
        break;
      case kScanDown:
        LineDown();
        break;
      case kScanPgUp:
        PageUp();
        break;
      case kScanPgDn:
        PageDown();
        break;
      case kScanHome:
        Home();
        break;
      case kScanEnd:
        End();
        break;
      default:
        break;
    }
  }
}

void Close() {
  HideMouse();
  HighRes();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  clrscr();
  DrawMainMenu();
  ShowMouse();
}

}  // namespace

void ShowArticle() {
  int done = 0;
  int mx = 0, my = 0, button = 0;
  HideMouse();
  textmode(C80);
  clrscr();
  NormalText();
  ShowReader();
  SetMouseMinMaxY(8, 184);
  SetMousePosition(80, 80);
  ShowMouse();
  article = EntryNumber();
  if (ReadInArticle() < 0) {
    SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
    return;
  }
  currentline = lastline < kTop ? lastline : kTop;
  Percentage();
  HideMouse();
  textbackground(0);
  DrawField(Title, kTitleRow);
  DrawField(Author, kAuthorRow);
  DrawPercent();
  DrawText();
  ShowMouse();
  do {
    GetTextMouseStatus(&mx, &my, &button);
    if (button != 0 && button != kRightButtonAlone) Press(mx, my, button, done);
    Wheel();
    Keyboard(done);
  } while (done != 1 && button != kRightButtonAlone);
  Close();
}

void DrawText() {
  textcolor(15);
  textbackground(0);
  const int first = currentline - 16 < 1 ? 1 : currentline - 16;
  std::uint16_t* video = VideoMemory();
  for (int n = first; n <= currentline && n <= kBufferLines; ++n) {
    const int row = kFirstViewRow + (n - first);
    for (int c = 0; c < kov::kScreenCols; ++c) {
      video[(row - 1) * kov::kScreenCols + c] = kov::MakeCell(Buffer[n - 1][c], kTextAttr);
    }
  }
}

void DrawPercent() {
  textcolor(0);
  textbackground(0);
  const int indicator = IndicatorRow();
  for (int row = 1; row <= 2; ++row) {
    gotoxy(kTrackColumn, row);
    cprintf("%c", row == indicator ? 219 : 32);
  }
  textcolor(15);
  textbackground(0);
  gotoxy(kPercentColumn, kPercentRow);
  cprintf("%3d", static_cast<int>(percent));
}
