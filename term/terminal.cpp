#include "term/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "dos/pointer.h"
#include "dos/textscreen.h"
#include "term/sequences.h"
#include "term/signals.h"
#include "term/stdout.h"
#include "term/termcaps.h"
#include "term/tty.h"

namespace kov {

namespace {

// Reads of 4 KB in one gathering of input: more than any person types or
// moves the mouse, while a flood waits in the terminal's buffer, not ours.
constexpr int kMaxReadsPerGather = 16;

TerminalBackend* g_active = nullptr;

// XTWINOPS 18: report the text area's size in cells.
#define KOV_SIZE_QUERY "\x1b[18t"
constexpr char kSizeQuery[] = KOV_SIZE_QUERY;

// How long the first frame may wait for the terminal's answers.
constexpr Duration kAnswerWait = std::chrono::milliseconds(50);

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

constexpr int kFlagSignals[] = {SIGWINCH};  // see wait_mask_

sigset_t FlagSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFlagSignals) sigaddset(&set, sig);
  return set;
}

void FinishAtExit() {
  if (g_active) g_active->Finish();
}

}  // namespace

TerminalBackend::TerminalBackend() : start_(std::chrono::steady_clock::now()) {}

TerminalBackend::~TerminalBackend() {
  Finish();
}

bool TerminalBackend::Start() {
  if (active_) return true;
  if (!isatty(kIn) || !isatty(kOut) || tcgetattr(kIn, &saved_) != 0) {
    std::fputs("kov: standard input and output must be a terminal\n", stderr);
    return false;
  }
  const char* term = std::getenv("TERM");
  if (CanAddressCursor(term) == CursorAddressing::kNo) {
    std::fprintf(stderr, "kov: needs a terminal that can move the cursor (TERM is %s%s%s)\n",
                 term ? "\"" : "unset", term ? term : "", term ? "\"" : "");
    return false;
  }
  mouse_ = true;
  env_colour_ = ColorModeFor(term, std::getenv("COLORTERM"));
  color_mode_ = env_colour_;
  glyphs_ = LocaleIsUtf8() ? Glyphs::kUtf8 : Glyphs::kAscii;
  multiplexer_ = MultiplexerFromEnvironment();
  mouse_tracking_ = multiplexer_ != Multiplexer::kScreen;
  entry_erases_ = ErasesInColour(term);
  erase_in_colour_ = entry_erases_;
  answers_ = TerminalAnswers();
  answers_awaited_ = false;
  // No REP until the terminal has named itself as repeating any character.
  renderer_ = Renderer(color_mode_, glyphs_, false, erase_in_colour_);
  ApplyAnswers();
  g_signal.saved = saved_;
  g_signal.size_back_len = 0;
  g_signal.interrupt_exits = true;
  kitty_keys_ = false;
  leave_.assign(kLeave, sizeof kLeave - 1);
  SetLeave(leave_);
  size_seen_ = false;
  size_answers_ = 0;
  QuerySize();
  InstallHandlers(true);
  const sigset_t flags = FlagSignals();
  sigprocmask(SIG_BLOCK, &flags, &saved_mask_);
  wait_mask_ = saved_mask_;
  for (int sig : kFlagSignals) sigdelset(&wait_mask_, sig);
  EnterMode();
  WriteAll(StartupQueryBytes());
  queries_sent_ = Now();
  AskToGrow();
  static bool at_exit = false;
  Screen();  // the console outlives the exit handler registered after it
  if (!at_exit) at_exit = std::atexit(FinishAtExit) == 0;
  g_active = this;
  active_ = true;
  SetBackend(this);
  AttachStdout();
  return true;
}

void TerminalBackend::Finish() {
  if (!active_) return;
  FlushStdout();  // while the frames still go to the alternate screen
  DetachStdout();
  active_ = false;
  RestoreTerminal(true);
  WriteAll(RenderFarewell(Screen(), color_mode_, glyphs_));
  tcflush(kIn, TCIFLUSH);
  RestoreHandlers();
  sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
  if (CurrentBackend() == this) SetBackend(nullptr);
  if (g_active == this) g_active = nullptr;
}

// Once, at start-up: a terminal smaller than 80x50 is asked to grow. It
// gets its old size back at the end, when kov saw that size and the
// window still has the one kov asked for.
void TerminalBackend::AskToGrow() {
  if (rows_ >= kMaxRows && cols_ >= kScreenCols) return;
  const int rows = std::max(rows_, kMaxRows), cols = std::max(cols_, kScreenCols);
  // XTWINOPS: resize to rows x cols, then report the text area's size.
  // The report tells what the window has after the request: a terminal
  // may grow its size but not its window (Konsole), and then the size the
  // device reports is not what shows.
  WriteAll("\x1b[8;" + std::to_string(rows) + ';' + std::to_string(cols) + "t" KOV_SIZE_QUERY);
  size_answers_ = 2;
  if (!size_seen_) return;
  g_signal.asked_rows = static_cast<unsigned short>(rows);
  g_signal.asked_cols = static_cast<unsigned short>(cols);
  const int n =
      std::snprintf(g_signal.size_back, sizeof g_signal.size_back, "\x1b[8;%d;%dt", rows_, cols_);
  g_signal.size_back_len = n > 0 ? static_cast<std::size_t>(n) : 0;
}

void TerminalBackend::EnterMode() {
  const termios raw = RawMode(saved_);
  tcsetattr(kIn, TCSANOW, &raw);
  std::string enter = kEnterScreen;
  if (mouse_tracking_) enter += kMouseOn;
  enter += kFocusOn;
  if (kitty_keys_) enter += KOV_KITTY_KEYS_PUSH;
  WriteAll(enter);
  renderer_.Invalidate();
  frames_.Want();
}

void TerminalBackend::LeaveMode() {
  WriteAll(leave_);
  tcsetattr(kIn, TCSANOW, &saved_);
}

// The terminal has the kitty keyboard protocol: our flags go on, and come
// off first on every way out (the leave sequence, which the signal
// handlers write too, before the main screen comes back).
void TerminalBackend::KittyKeys() {
  if (kitty_keys_) return;
  kitty_keys_ = true;
  keys_marked_ = true;
  WriteAll(KOV_KITTY_KEYS_PUSH, sizeof KOV_KITTY_KEYS_PUSH - 1);
  leave_ = KOV_KITTY_KEYS_POP + std::string(kLeave, sizeof kLeave - 1);
  SetLeave(leave_);
}

// What the terminal answers, taken out of the input: the kitty keyboard
// protocol's flags (CSI ? flags u). With the protocol on, Ctrl-C, Ctrl-Z
// and Ctrl-\ come as keys, not as the bytes the terminal device turns into
// signals: they are sent as it would, to its foreground process group.
void TerminalBackend::TakeTerminalAnswers(std::vector<InputEvent>& events) {
  std::erase_if(events, [this](const InputEvent& e) {
    if (e.kind == InputEvent::Kind::kReport && e.marker == '?' && e.final == 'u') {
      KittyKeys();
      return true;
    }
    if (!kitty_keys_ || e.kind != InputEvent::Kind::kKey || e.extended) return false;
    const int sig = e.code == 3 ? SIGINT : e.code == 26 ? SIGTSTP : e.code == 28 ? SIGQUIT : 0;
    if (sig == 0) return false;
    const pid_t group = tcgetpgrp(kIn);
    if (group <= 0 || kill(-group, sig) != 0) raise(sig);
    return true;
  });
}

void TerminalBackend::QuerySize() {
  winsize ws{};
  if (WindowSize(ws)) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
    size_seen_ = true;
  }
}

Duration TerminalBackend::Now() {
  return std::chrono::steady_clock::now() - start_;
}

// The first frame waits for the answers to the start-up queries, until
// the DA1 answer that ends them or kAnswerWait: a terminal answers within
// a millisecond, a remote one later, and what comes later still counts.
void TerminalBackend::AwaitAnswers() {
  while (!answers_awaited_ && !answers_.Complete()) {
    const Duration left = queries_sent_ + kAnswerWait - Now();
    if (left <= Duration{0}) break;
    Gather(left);
  }
  answers_awaited_ = true;
}

void TerminalBackend::DeliverReport(const InputEvent& e) {
  if (answers_.Take(e)) ApplyAnswers();
  int rows = 0, cols = 0;
  if (size_answers_ > 0 && SizeReport(e, rows, cols)) TakeSizeReport(rows, cols);
}

// The size report asked for after the request to grow. Where it agrees
// with the device, all is said. Where it does not, either the window has
// grown since the report was made (xterm answers at once, and grows when
// the window manager lets it) or the terminal grew its size but not its
// window (Konsole): asked again, the first says what the device says, the
// second the same again, which is then believed. A new size after that
// (SIGWINCH) is believed in its turn.
void TerminalBackend::TakeSizeReport(int rows, int cols) {
  QuerySize();
  if (rows == rows_ && cols == cols_) {
    size_answers_ = 0;
    return;
  }
  if (--size_answers_ > 0) {
    WriteAll(kSizeQuery);
    return;
  }
  rows_ = rows;
  cols_ = cols;
  renderer_.Invalidate();
  frames_.Want();
}

// What the environment and the answers so far tell, put to use: REP only
// where the terminal itself has named itself as repeating any character
// and no multiplexer stands between; 24-bit colour where it has named
// itself as taking it (xterm's XTERM_VERSION counts outside a
// multiplexer); under GNU screen at most 256 colours (screen 4 drops
// 24-bit colour), no reliance on the erase (its default is defbce off) and
// no mouse tracking. The innermost multiplexer is the one that answers
// DA2; before its answer, the environment's. A change of colours or of the
// erase redraws whole.
void TerminalBackend::ApplyAnswers() {
  const Multiplexer answered = answers_.multiplexer();
  const Multiplexer mux = answered != Multiplexer::kNone ? answered : multiplexer_;
  const bool direct =
      answers_.TakesDirectColour() ||
      (answers_.Version().empty() && VersionTakesDirectColour(Env("XTERM_VERSION")));
  ColorMode colour = env_colour_;
  if (mux == Multiplexer::kNone && direct) colour = ColorMode::kTrueColor;
  if (mux == Multiplexer::kScreen && colour == ColorMode::kTrueColor) colour = ColorMode::k256;
  const bool erase = entry_erases_ && mux != Multiplexer::kScreen;
  if (const bool tracking = mux != Multiplexer::kScreen; tracking != mouse_tracking_) {
    mouse_tracking_ = tracking;
    if (active_) WriteAll(tracking ? kMouseOn : kMouseOff);
  }
  const bool repeat = mux == Multiplexer::kNone && answers_.RepeatsAnyChar();
  if (colour != color_mode_ || erase != erase_in_colour_) {
    color_mode_ = colour;
    erase_in_colour_ = erase;
    renderer_ = Renderer(colour, glyphs_, repeat, erase);  // new: drawn whole
    frames_.Want();
  } else {
    renderer_.SetRepeat(repeat);
  }
}

void TerminalBackend::Present(Duration now, bool waiting) {
  AwaitAnswers();
  // A new size that came while the answers were awaited is drawn for now:
  // the wait after this frame may block until a key.
  BeforeTurn();
  const TextScreen& s = Screen();
  // A terminal shorter than the 80x50 screen keeps its first row for the
  // hint, unless an error line is pinned there.
  const bool hint = s.rows == kMaxRows && rows_ < s.rows && rows_ >= 3;
  view_ = CentredView(s, cols_, rows_, viewport_.Place(s, hint ? rows_ - 1 : rows_, waiting));
  view_.pinned = viewport_.pinned();
  view_.hint = hint && !view_.pinned;
  const std::string frame = renderer_.Render(s, CurrentPointer(), FrameClock::BlinkOn(now), view_);
  WriteAll(frame);
  frames_.Presented(now, !frame.empty());
}

// Reads what the terminal has sent, waiting up to `timeout` for it, and
// delivers the events it completes.
void TerminalBackend::Gather(Duration timeout) {
  pollfd pfd{kIn, POLLIN, 0};
  // Long waits go in slices; the caller's loop takes up the rest.
  const auto ns = std::min<Duration>(timeout, std::chrono::hours(1)).count();
  const timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  const int ready = ppoll(&pfd, 1, &ts, &wait_mask_);
  std::vector<InputEvent> events;
  if (ready > 0 && (pfd.revents & POLLIN)) {
    char buf[4096];
    ssize_t n;
    for (int reads = 0; reads < kMaxReadsPerGather && (n = read(kIn, buf, sizeof buf)) > 0;
         ++reads) {
      auto more = decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), Now());
      events.insert(events.end(), more.begin(), more.end());
    }
  }
  // The terminal is gone: nothing more can come or be shown.
  if (ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) HangUp();
  if (ready < 0 && errno != EINTR) HangUp();
  TakeTerminalAnswers(events);
  DeliverAll(std::move(events));
}

// A mouse report through the view of the last frame: the cell under the
// pointer as the user sees it. Beside the screen the pointer stops at the
// nearest edge. A button pressed there counts for nothing: until it is
// released, and at its release, the pointer stays where it was, so that a
// drag from beside the screen neither presses nor hovers anything on it.
void TerminalBackend::DeliverPointer(const InputEvent& e) {
  const TextScreen& s = Screen();
  const int frame_rows = std::min(s.rows, view_.term_rows);
  const int col = e.col - view_.col_off;
  const int row = e.row - view_.row_off;
  const bool outside = col < 1 || col > kScreenCols || row < 1 || row > frame_rows;
  const int was_ignored = ignored_buttons_;
  if (outside) ignored_buttons_ |= e.buttons & ~reported_buttons_;
  ignored_buttons_ &= e.buttons;
  reported_buttons_ = e.buttons;
  if (ignored_buttons_ != 0 || was_ignored != 0) return;
  const int screen_col = std::clamp(col, 1, kScreenCols);
  const int screen_row = std::clamp(view_.ScreenRow(std::clamp(row, 1, frame_rows)), 1, s.rows);
  DeliverMouse(kUnitsPerCell * (screen_col - 1), kUnitsPerCell * (screen_row - 1),
               e.buttons & ~ignored_buttons_);
  frames_.Want();  // the pointer moves
}

// What the handlers only flagged: a new size, a return from Ctrl-Z.
void TerminalBackend::BeforeTurn() {
  if (g_signal.resumed) {
    g_signal.resumed = 0;
    EnterMode();
    g_signal.resized = 1;
  }
  if (g_signal.resized) {
    g_signal.resized = 0;
    QuerySize();
    renderer_.Invalidate();
    frames_.Want();
  }
}

}  // namespace kov
