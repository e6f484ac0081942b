// Showing and scrolling one text entry by keys and mouse.
#include "reader/viewer.h"

#include <algorithm>
#include <string>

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

int currentline = kViewRows;
std::int32_t percent = 0;

namespace {

constexpr int kTop = kViewRows;           // currentline with line 1 at the top of the view
constexpr int kPageStep = kViewRows - 1;  // one line stays in view across a page step
constexpr int kWheelLines = 3;            // lines a notch of the wheel scrolls
constexpr std::uint8_t kTextAttr = 0x0F;
constexpr int kRightButtonAlone = 2;
// A button held on UP, DOWN or the line-down cell scrolls on after
// kHoldSteps waits of kHoldStepMs, then a line each wait: 20 lines a
// second after 300 ms, so that a click of any length is one line.
constexpr int kHoldSteps = 6;
constexpr unsigned kHoldStepMs = 50;
// The buttons that press (int 33h function 5 numbers them): left, middle.
constexpr int kPressButtons[] = {0, 2};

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

// The article opened, for a screen reader: "Title, by Author".
void AnnounceFields() {
  const auto field = [](const unsigned char* f) {
    std::string text(reinterpret_cast<const char*>(f), kFieldChars);
    text.erase(text.find_last_not_of(' ') + 1);  // the padding
    return text;
  };
  std::string said = field(Title);
  if (!field(Author).empty()) said += ", by " + field(Author);
  kov::Announce(said);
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

using LineFn = void (*)();

// The line that a press at (mx, my) scrolls: up on UP, down on DOWN and
// the line-down cell; none elsewhere.
LineFn LineAt(int mx, int my) {
  if (kUpLabel.Holds(mx, my)) return LineUp;
  if (kDownLabel.Holds(mx, my) || (mx == kTrackColumn && my == kTrackDownRow)) return LineDown;
  return nullptr;
}

// Presses of the left and middle buttons since the last call, and the
// text cell of the last of them (int 33h function 5 counts them).
int PressesSince(int& px, int& py) {
  int count = 0;
  for (int b : kPressButtons) {
    int button = b, status = 0, presses = 0, x = 0, y = 0;
    GetMouseButtonPressInfo(&button, &status, &presses, &x, &y);
    if (presses == 0) continue;
    count += presses;
    px = (x >> 3) + 1;
    py = (y >> 3) + 1;
  }
  return count;
}

// Each press since the last pass on UP, DOWN or the line-down cell is a
// line, however quick, and starts the hold anew; one on ESC closes.
// Whether there were such presses.
bool CountedPresses(int& done, int& held) {
  int px = 0, py = 0;
  const int presses = PressesSince(px, py);
  if (presses == 0) return false;
  if (kEscLabel.Holds(px, py)) done = 1;
  const LineFn line = LineAt(px, py);
  if (!line) return done == 1;
  for (int i = 0; i < presses; ++i) line();
  held = 0;
  return true;
}

// A button still down since its press: on UP, DOWN or the line-down cell
// a line each kHoldStepMs once it is held kHoldSteps of them; on ESC a
// close; on the track the design's paging and drag.
void Held(int& mx, int& my, int& button, int& done, int& held) {
  if (const LineFn line = LineAt(mx, my)) {
    if (held >= kHoldSteps) line();
    delay(kHoldStepMs);
    ++held;
    return;
  }
  if (kEscLabel.Holds(mx, my)) done = 1;
  if (mx != kTrackColumn || (my != 1 && my != 2)) return;
  const int indicator = IndicatorRow();
  if (my < indicator) {
    TrackPage(PageUp);
  } else if (my > indicator) {
    TrackPage(PageDown);
  } else if (lastline > kTop) {
    Drag(mx, my, button);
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
  AnnounceFields();
  DrawPercent();
  DrawText();
  ShowMouse();
  int px = 0, py = 0, held = 0;
  PressesSince(px, py);  // the click that opened the article is not one here
  do {
    GetTextMouseStatus(&mx, &my, &button);
    const bool counted = CountedPresses(done, held);
    const bool pressing = button != 0 && button != kRightButtonAlone;
    if (pressing && !counted) Held(mx, my, button, done, held);
    if (!pressing) held = 0;
    Wheel();
    Keyboard(done);
  } while (done != 1 && button != kRightButtonAlone);
  Close();
}

void DrawText() {
  textcolor(15);
  textbackground(0);
  const int first = std::max(1, currentline - kTop + 1);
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
