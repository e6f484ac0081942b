// The console model: one text screen that console output, standard output
// (through the ANSI driver) and video memory writes all change, the key
// queue the backends fill, and the waits, which the backend carries out.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/ansi_driver.h"
#include "dos/backend.h"
#include "dos/conio.h"
#include "dos/cp437.h"
#include "dos/keys.h"
#include "dos/textscreen.h"

namespace kov {

namespace {

// As in the PC's keyboard buffer, at most 15 keys wait; more are dropped.
// An extended key counts as one.
constexpr std::size_t kMaxPendingKeys = 15;

// The keys that move (the arrows, PgUp/PgDn, Home/End) by scan code. So
// that a held one stops when it is released, its auto-repeat is dropped:
// where the terminal marks repeats, a repeat that comes while the same key
// still waits unread; elsewhere a key that comes while two of the same
// wait, so that quick presses, even two in one read, all count.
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

// A loop that polls this many times in a row while nothing changes (no
// output, no key read, no wait) is spinning on input: its next poll may
// block until input comes. The program's own loops poll at most twice
// between two things they do (the mouse, then the keyboard).
constexpr int kSpinPolls = 3;

// Stands in until a real backend is installed: no time, no input.
class NullBackend : public Backend {
 public:
  Duration Now() override { return Duration{0}; }
  void WaitUntil(Duration) override {}
  void Poll(bool) override {}
  void WaitUntilInput(Duration) override {}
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
  // Key codes read so far (and mouse readings with news), and at the last
  // poll: a program that reads keys is busy with them, one that leaves
  // them waiting (a drag) may idle.
  std::uint64_t keys_read = 0;
  std::uint64_t keys_read_at_poll = 0;
  // Waits the program stated (delay, a launched program), likewise.
  std::uint64_t waits = 0;
  std::uint64_t waits_at_poll = 0;
  // The cells at a poll after which the output serial stood still: video
  // memory writes change the cells without it.
  std::array<std::uint16_t, kScreenCols * kMaxRows> cells_at_poll{};
  bool cells_kept = false;
  int unchanged_polls = 0;  // polls in a row that found nothing changed
};

// A plain global: it is reached once or twice a byte of standard output,
// and lives until after every exit handler the program registers.
Console g_console;

Console& C() {
  return g_console;
}

NullBackend g_null_backend;
Backend* g_backend = &g_null_backend;

// Where kbhit reads standard output's write pointer while none is
// gathered here: it never moves, so no check passes without a poll.
char* const g_no_stdout = nullptr;

void (*g_stdout_sync)() = nullptr;

// Hands what standard output gathered to the driver, so that every other
// way of reading or writing the screen comes after it, in program order.
void SyncStdout() {
  if (g_stdout_sync) g_stdout_sync();
}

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

// Output moves the serial, which costs nothing to compare; only once it
// stands still are the cells kept and compared, for video memory writes.
bool ScreenChangedSincePoll() {
  Console& c = C();
  if (c.output_serial != c.serial_at_poll) {
    c.serial_at_poll = c.output_serial;
    c.cells_kept = false;
    return true;
  }
  const auto& cells = c.screen.cells;
  if (c.cells_kept && std::memcmp(c.cells_at_poll.data(), cells.data(), sizeof cells) == 0) {
    return false;
  }
  c.cells_at_poll = cells;
  c.cells_kept = true;
  return true;
}

// One piece of standard output: the driver, then the pace.
void WritePiece(std::string_view text) {
  Console& c = C();
  // Text-mode output: a line feed reaches the console as CR LF.
  const std::size_t sent = c.ansi.WriteText(c.screen, text);
  ++c.output_serial;
  const Duration now = g_backend->Now();
  c.pace_until = std::max(c.pace_until, now) + kPacePerByte * static_cast<long>(sent);
  const Duration until = c.pace_until - kPaceSlack;
  if (until <= now) return;
  // A key ends the wait: the program sees it after the byte it wrote, and
  // what it wrote counts as drawn. Other input (the mouse) does not.
  for (Duration at = now; c.keys.empty() && at < until;) {
    g_backend->WaitUntilInput(until);
    const Duration later = g_backend->Now();
    if (later == at) break;  // a backend without a clock
    at = later;
  }
  if (!c.keys.empty()) c.pace_until = g_backend->Now();
}

}  // namespace

TextScreen& Screen() {
  SyncStdout();
  return S();
}

void FlushStdout() {
  SyncStdout();
}

void SetBackend(Backend* backend) {
  g_backend = backend ? backend : &g_null_backend;
}
Backend* CurrentBackend() {
  return g_backend == &g_null_backend ? nullptr : g_backend;
}

namespace {

// How many of the waiting keys are `k`, the front one left out when it is
// half read.
std::size_t Waiting(const Console& c, const Key& k) {
  const auto unread = c.keys.begin() + (c.scan_next ? 1 : 0);
  return static_cast<std::size_t>(std::count(unread, c.keys.end(), k));
}

void Enqueue(const Key& k, KeyPress press) {
  Console& c = C();
  g_streaming_checks.left = 0;  // the next check looks
  if (c.keys.size() >= kMaxPendingKeys) return;
  if (Moving(k)) {
    if (press == KeyPress::kRepeat && Waiting(c, k) >= 1) return;
    if (press == KeyPress::kUnmarked && Waiting(c, k) >= 2) return;
  }
  c.keys.push_back(k);
}

}  // namespace

void DeliverKey(std::uint8_t code, KeyPress press) {
  Console& c = C();
  if (c.extended_open) {
    c.extended_open = false;
    Enqueue({code, true}, press);
  } else if (code == 0) {
    c.extended_open = true;
  } else {
    Enqueue({code, false}, press);
  }
}

void KeepRowInView(int row) {
  S().KeepRow(row);
}

void NoteMouseReport() {
  ++C().mouse_reports;
}

void NoteInputTaken() {
  ++C().keys_read;
}

int PendingKeys() {
  const Console& c = C();
  int codes = 0;
  for (const Key& k : c.keys) codes += k.extended ? 2 : 1;
  return codes - (c.scan_next ? 1 : 0);
}

void PollInput() {
  SyncStdout();
  Console& c = C();
  const bool reading = c.keys_read != c.keys_read_at_poll;
  c.keys_read_at_poll = c.keys_read;
  const bool waited = c.waits != c.waits_at_poll;
  c.waits_at_poll = c.waits;
  const bool changed = ScreenChangedSincePoll();
  c.unchanged_polls = changed || reading || waited ? 0 : c.unchanged_polls + 1;
  g_backend->Poll(c.unchanged_polls >= kSpinPolls);
}

void Repaint() {
  if (g_backend) g_backend->Repaint();
}

void Announce(std::string_view text) {
  if (!g_backend) return;
  std::string utf8;
  for (const char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b == ' ' || b == 0) {
      if (!utf8.empty() && utf8.back() != ' ') utf8 += ' ';
    } else {
      AppendCp437(utf8, b);
    }
  }
  while (!utf8.empty() && utf8.back() == ' ') utf8.pop_back();
  if (!utf8.empty()) g_backend->Announce(utf8);
}

// A long write builds up a frame's worth at a time too.
void WriteStdout(const char* bytes, std::size_t n) {
  for (std::size_t at = 0; at < n; at += kStdoutChunk) {
    WritePiece(std::string_view(bytes + at, std::min(kStdoutChunk, n - at)));
  }
}

void SetStdoutHook(const StdoutHook& hook) {
  g_stdout_sync = hook.sync;
  g_streaming_checks = {hook.write_at ? hook.write_at : &g_no_stdout, nullptr, 0};
}

void ResetConsole() {
  C() = Console{};
  g_streaming_checks.left = 0;
  g_streaming_checks.seen = nullptr;
}

}  // namespace kov

using kov::C;
using kov::S;

void textmode(int mode) {
  kov::SyncStdout();
  kov::TextScreen& s = S();
  const int rows = mode == LASTMODE ? s.rows : (mode == C4350 ? 50 : 25);
  s.SetMode(rows);
  s.attr = 7;
  ++C().output_serial;
}

void window(int left, int top, int right, int bottom) {
  kov::SyncStdout();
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
  kov::SyncStdout();
  kov::TextScreen& s = S();
  s.Fill(s.window, s.attr);
  s.cursor_col = s.window.left;
  s.cursor_row = s.window.top;
  ++C().output_serial;
}

void gotoxy(int x, int y) {
  kov::SyncStdout();
  kov::TextScreen& s = S();
  const int col = s.window.left + x - 1;
  const int row = s.window.top + y - 1;
  if (x < 1 || y < 1 || col > s.window.right || row > s.window.bottom) return;
  s.cursor_col = col;
  s.cursor_row = row;
}

int wherex() {
  kov::SyncStdout();
  return S().cursor_col - S().window.left + 1;
}
int wherey() {
  kov::SyncStdout();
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
  kov::SyncStdout();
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
  kov::SyncStdout();
  S().cursor_shape = type;
}

// A program that writes a byte and checks the keyboard, over and over, is
// streaming: while a piece of standard output is being gathered (it grew
// since the last check), its checks wait for the piece, whose pace wait
// gathers input, or for as many checks as a piece holds bytes; kbhit
// counts those down inline (conio.h). A check with nothing written since
// the one before (the end of the stream, the keys drained after it)
// always looks.
kov::StreamingChecks kov::g_streaming_checks = {&kov::g_no_stdout, nullptr, 0};

int kov::KbhitPoll() {
  kov::Console& c = C();
  if (!c.keys.empty()) return 1;
  kov::StreamingChecks& s = g_streaming_checks;
  const std::uint64_t reports = c.mouse_reports;
  kov::PollInput();
  // None is gathered now: the poll handed it on. Checks as many as a piece
  // holds bytes, less this one, may pass while it grows.
  s.seen = *s.write_at;
  s.left = c.keys.empty() ? kov::kStdoutChunk - 1 : 0;
  // Keys that came with a mouse report show at the next kbhit, after the
  // program's next reading of the mouse.
  if (c.mouse_reports != reports) return 0;
  return c.keys.empty() ? 0 : 1;
}

int getch() {
  kov::SyncStdout();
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
  kov::SyncStdout();
  ++C().waits;
  kov::Backend* b = kov::g_backend;
  b->WaitUntil(b->Now() + std::chrono::milliseconds(milliseconds));
}

std::uint16_t* VideoMemory() {
  kov::SyncStdout();
  ++C().output_serial;  // the caller is about to write it
  return S().cells.data();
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
  kov::SyncStdout();
  ++C().waits;
  return kov::g_backend->Spawn(path, argv);
}

unsigned long coreleft() {
  return kov::g_backend->FreeMemory(false);
}
unsigned long farcoreleft() {
  return kov::g_backend->FreeMemory(true);
}
