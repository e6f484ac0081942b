// The console model: one text screen that console output, standard output
// (through the ANSI driver) and video memory writes all change, the key
// queue the backends fill, and the waits, which the backend carries out.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/ansi_driver.h"
#include "screen/backend.h"
#include "screen/conio.h"
#include "screen/keys.h"
#include "screen/textscreen.h"

namespace kov {

namespace {

// As in the PC's keyboard buffer, at most 15 keys wait; more are dropped.
// An extended key counts as one.
constexpr std::size_t kMaxPendingKeys = 15;

// The keys that move (the arrows, PgUp/PgDn, Home/End) by scan code.
// Auto-repeat of one of them while the same key still waits unread is
// dropped, so that a held key stops when it is released.
constexpr std::uint8_t kMovingKeys[] = {kScanUp,   kScanDown, kScanLeft, kScanRight,
                                        kScanPgUp, kScanPgDn, kScanHome, kScanEnd};

// A key as it waits: a plain code, or the scan code of an extended key
// (getch gives 0 and then the scan code).
struct Key {
  std::uint8_t code = 0;
  bool extended = false;
  bool operator==(const Key&) const = default;
};

bool Moving(const Key& k) {
  return k.extended &&
         std::find(std::begin(kMovingKeys), std::end(kMovingKeys), k.code) != std::end(kMovingKeys);
}

// Standard output may run ahead of its pace by this much before it waits,
// so that short writes (an echo, a colour reset) cost nothing.
constexpr Duration kPaceSlack = std::chrono::milliseconds(10);
constexpr Duration kPacePerByte = Duration(std::chrono::seconds(1)) / kStdoutBytesPerSecond;

// Stands in until a real backend is installed: no time, no input.
class NullBackend : public Backend {
 public:
  Duration Now() override { return Duration{0}; }
  void WaitUntil(Duration) override {}
  void Poll(bool) override {}
  void WaitForInput() override { throw std::logic_error("kov: input wanted without a backend"); }
  bool MousePresent() override { return false; }
  int Spawn(const char*, const char* const[]) override { return -1; }
  std::uint32_t FreeMemory(bool) override { return 0; }
};

struct Console {
  TextScreen screen;
  AnsiDriver ansi;
  std::deque<Key> keys;
  bool scan_next = false;      // getch gave the 0 of the front key: its scan code is next
  bool extended_open = false;  // a 0 was delivered: the next code is its scan code
  // Mouse reports delivered so far: a key that arrives with one waits for
  // the next kbhit, so that the program reads the mouse first.
  std::uint64_t mouse_reports = 0;
  Duration pace_until{0};
  // What the program had written when it last polled: a poll after which
  // nothing changed and nothing was found lets the backend wait.
  std::uint64_t output_serial = 0;
  std::uint64_t serial_at_poll = ~std::uint64_t{0};
  // Key codes read so far, and at the last poll: a program that reads keys
  // is busy with them, one that leaves them waiting (a drag) may idle.
  std::uint64_t keys_read = 0;
  std::uint64_t keys_read_at_poll = 0;
  std::vector<std::uint16_t> cells_at_poll;
};

Console& C() {
  static Console console;
  return console;
}

NullBackend g_null_backend;
Backend* g_backend = &g_null_backend;

TextScreen& S() {
  return C().screen;
}

// Console output of one byte inside the window, in the console colours.
void ConsolePut(std::uint8_t ch) {
  TextScreen& s = S();
  const Window& w = s.window;
  switch (ch) {
    case 0x07:  // BEL
      return;
    case 0x08:  // BS
      if (s.cursor_col > w.left) --s.cursor_col;
      return;
    case 0x0A:  // LF: down one row, same column
      break;
    case 0x0D:  // CR
      s.cursor_col = w.left;
      return;
    default:
      s.At(s.cursor_col, s.cursor_row) = MakeCell(ch, s.attr);
      if (++s.cursor_col <= w.right) return;
      s.cursor_col = w.left;
      break;
  }
  if (++s.cursor_row > w.bottom) {
    s.cursor_row = w.bottom;
    s.ScrollUp(w, s.attr);
  }
}

bool ScreenChangedSincePoll() {
  Console& c = C();
  const auto& cells = c.screen.cells;
  const bool same = c.output_serial == c.serial_at_poll && c.cells_at_poll.size() == cells.size() &&
                    std::memcmp(c.cells_at_poll.data(), cells.data(), sizeof(cells)) == 0;
  if (!same) {
    c.cells_at_poll.assign(cells.begin(), cells.end());
    c.serial_at_poll = c.output_serial;
  }
  return !same;
}

}  // namespace

TextScreen& Screen() {
  return S();
}

void SetBackend(Backend* backend) {
  g_backend = backend ? backend : &g_null_backend;
}
Backend* CurrentBackend() {
  return g_backend == &g_null_backend ? nullptr : g_backend;
}

namespace {

void Enqueue(const Key& k) {
  Console& c = C();
  if (c.keys.size() >= kMaxPendingKeys) return;
  // The newest key waits unread unless it is the front one, half read.
  const bool unread = !c.keys.empty() && !(c.keys.size() == 1 && c.scan_next);
  if (Moving(k) && unread && c.keys.back() == k) return;
  c.keys.push_back(k);
}

}  // namespace

void DeliverKey(std::uint8_t code) {
  Console& c = C();
  if (c.extended_open) {
    c.extended_open = false;
    Enqueue({code, true});
  } else if (code == 0) {
    c.extended_open = true;
  } else {
    Enqueue({code, false});
  }
}

void NoteMouseReport() {
  ++C().mouse_reports;
}

int PendingKeys() {
  const Console& c = C();
  int codes = 0;
  for (const Key& k : c.keys) codes += k.extended ? 2 : 1;
  return codes - (c.scan_next ? 1 : 0);
}

void PollInput() {
  Console& c = C();
  const bool reading = c.keys_read != c.keys_read_at_poll;
  c.keys_read_at_poll = c.keys_read;
  const bool idle = !ScreenChangedSincePoll() && !reading;
  g_backend->Poll(idle);
}

void Repaint() {
  if (g_backend) g_backend->Repaint();
}

void WriteStdout(const char* bytes, std::size_t n) {
  Console& c = C();
  std::size_t sent = n;
  const std::string_view text(bytes, n);
  for (std::size_t from = 0; from < n;) {
    // Text-mode output: a line feed reaches the console as CR LF.
    const std::size_t lf = std::min(text.find('\n', from), n);
    c.ansi.Write(c.screen, text.substr(from, lf - from));
    if (lf < n) {
      c.ansi.Write(c.screen, "\r\n");
      ++sent;
    }
    from = lf + 1;
  }
  ++c.output_serial;
  const Duration now = g_backend->Now();
  c.pace_until = std::max(c.pace_until, now) + kPacePerByte * static_cast<long>(sent);
  if (c.pace_until > now + kPaceSlack) g_backend->WaitUntil(c.pace_until - kPaceSlack);
}

#ifdef __EMSCRIPTEN__
// The web edition's C library keeps stdout fixed: its backend takes
// standard output at the file descriptor instead (web/stdout.cpp).
#else
namespace {

FILE* g_real_stdout = nullptr;
FILE* g_console_stdout = nullptr;

ssize_t CookieWrite(void*, const char* buf, size_t size) {
  WriteStdout(buf, size);
  return static_cast<ssize_t>(size);
}

}  // namespace

void AttachStdout() {
  if (g_console_stdout) return;
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  g_console_stdout = fopencookie(nullptr, "w", io);
  if (!g_console_stdout) return;
  setvbuf(g_console_stdout, nullptr, _IONBF, 0);
  g_real_stdout = stdout;
  stdout = g_console_stdout;
}

void DetachStdout() {
  if (!g_console_stdout) return;
  stdout = g_real_stdout;
  fclose(g_console_stdout);
  g_console_stdout = nullptr;
}
#endif

void ResetConsole() {
  C() = Console{};
}

}  // namespace kov

using kov::C;
using kov::S;

void textmode(int mode) {
  kov::TextScreen& s = S();
  const int rows = mode == LASTMODE ? s.rows : (mode == C4350 ? 50 : 25);
  s.SetMode(rows);
  s.attr = 7;
  ++C().output_serial;
}

void window(int left, int top, int right, int bottom) {
  kov::TextScreen& s = S();
  if (left < 1 || top < 1 || right > kov::kScreenCols || bottom > s.rows || left > right ||
      top > bottom) {
    return;
  }
  s.window = {left, top, right, bottom};
  s.cursor_col = left;
  s.cursor_row = top;
}

void clrscr() {
  kov::TextScreen& s = S();
  s.Fill(s.window, s.attr);
  s.cursor_col = s.window.left;
  s.cursor_row = s.window.top;
  ++C().output_serial;
}

void gotoxy(int x, int y) {
  kov::TextScreen& s = S();
  const int col = s.window.left + x - 1;
  const int row = s.window.top + y - 1;
  if (x < 1 || y < 1 || col > s.window.right || row > s.window.bottom) return;
  s.cursor_col = col;
  s.cursor_row = row;
}

int wherex() {
  return S().cursor_col - S().window.left + 1;
}
int wherey() {
  return S().cursor_row - S().window.top + 1;
}

void textcolor(int color) {
  kov::TextScreen& s = S();
  s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | (color & 0x8F));
}

void textbackground(int color) {
  kov::TextScreen& s = S();
  s.attr = static_cast<std::uint8_t>((s.attr & 0x8F) | ((color & 0x07) << 4));
}

int cprintf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::string text;
  if (n >= static_cast<int>(sizeof small)) {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  } else if (n > 0) {
    text.assign(small, static_cast<std::size_t>(n));
  }
  va_end(again);
  for (char ch : text) kov::ConsolePut(static_cast<std::uint8_t>(ch));
  ++C().output_serial;
  return n;
}

void _setcursortype(int type) {
  S().cursor_shape = type;
}

int kbhit() {
  kov::Console& c = C();
  if (c.keys.empty()) {
    const std::uint64_t reports = c.mouse_reports;
    kov::PollInput();
    // Keys that came with a mouse report show at the next kbhit, after the
    // program's next reading of the mouse.
    if (c.mouse_reports != reports) return 0;
  }
  return c.keys.empty() ? 0 : 1;
}

int getch() {
  kov::Console& c = C();
  while (c.keys.empty()) kov::g_backend->WaitForInput();
  ++c.keys_read;
  const kov::Key k = c.keys.front();
  if (k.extended && !c.scan_next) {
    c.scan_next = true;
    return 0;
  }
  c.scan_next = false;
  c.keys.pop_front();
  return k.code;
}

void delay(unsigned milliseconds) {
  kov::Backend* b = kov::g_backend;
  b->WaitUntil(b->Now() + std::chrono::milliseconds(milliseconds));
}

std::uint16_t* VideoMemory() {
  return S().cells.data();
}

void LowRes() {
  textmode(C80);
}
void HighRes() {
  textmode(C4350);
}

void NormalText() {
  std::fputs("\033[0;m", stdout);
  textcolor(7);
  textbackground(0);
}

int spawnl(int mode, const char* path, const char* arg0, ...) {
  (void)mode;  // only the wait mode exists here
  constexpr int kMaxArgs = 32;
  const char* argv[kMaxArgs + 1] = {arg0};
  int n = 1;
  va_list args;
  va_start(args, arg0);
  if (arg0) {
    while (n < kMaxArgs) {
      const char* a = va_arg(args, const char*);
      if (!a) break;
      argv[n++] = a;
    }
  }
  va_end(args);
  argv[n] = nullptr;
  return kov::g_backend->Spawn(path, argv);
}

unsigned long coreleft() {
  return kov::g_backend->FreeMemory(false);
}
unsigned long farcoreleft() {
  return kov::g_backend->FreeMemory(true);
}
