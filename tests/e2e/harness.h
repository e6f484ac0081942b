// Runs a program on a pseudo-terminal and reads back what an independent
// terminal emulator (libvterm) shows of its output, for end-to-end tests.
// Coordinates are 1-based (column, row), like kov's text coordinates and
// SGR mouse reports. A Session is driven from one test thread; a reading
// thread of its own feeds the emulator.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace kov::e2e {

using Millis = std::chrono::milliseconds;

// Generous for a loaded CI machine, short enough that a hung test fails fast.
inline constexpr Millis kDefaultTimeout{5000};

// Mouse buttons as SGR reports number them.
inline constexpr int kLeftButton = 0;
inline constexpr int kMiddleButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kNoButton = 3;
inline constexpr int kWheelUp = 64;
inline constexpr int kWheelDown = 65;

struct SessionOptions {
  std::string path;                     // the program; looked up in PATH when it has no slash
  std::vector<std::string> args;        // argv[1] onwards
  std::string cwd;                      // working directory; empty keeps the test's own
  std::string term = "xterm-256color";  // TERM; empty unsets it
  std::string colorterm = "truecolor";  // COLORTERM; empty unsets it
  // Further variables, set over the test's own; LANG is C.UTF-8 and
  // LC_ALL, LC_CTYPE unset unless they say otherwise.
  std::map<std::string, std::string> env;
  std::vector<std::string> unset_env;  // variables taken away
  int cols = 80;
  int rows = 50;
  // The emulator answers the program's queries (DA, DSR) as a terminal would.
  bool answer_queries = true;
  // Colours 0-15 and the default colours are those of a VGA text screen,
  // so that Fg and Bg compare with the VGA palette.
  bool vga_palette = true;
  // With the VGA palette: the default colours black on white (xterm's own
  // theme), so that a cell left in them shows.
  bool light_theme = false;
  // The answer to XTVERSION (CSI > q), "XTerm(379)" for instance, which
  // libvterm does not give; none when empty.
  std::string xtversion;
  // False: the pty reports a size of 0x0, as some serial lines do; the
  // emulator keeps cols x rows.
  bool report_size = true;
  // Output() returns every byte the program wrote.
  bool keep_output = false;
  // The window's size in pixels as the pty reports it (0: not reported).
  int xpixel = 0;
  int ypixel = 0;
};

// Options for `/bin/sh -c script`.
SessionOptions ShellScript(std::string script);

enum class Trailing { kTrim, kKeep };

// Mouse reporting as libvterm reports it (VTERM_PROP_MOUSE).
enum class MouseTracking { kNone = 0, kClick = 1, kDrag = 2, kMove = 3 };

struct Pos {
  int col = 1;
  int row = 1;
  bool operator==(const Pos&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pos& pos);

// One cell as the emulator shows it. Colours are 0xRRGGBB as set, before
// reverse video swaps them.
struct CellInfo {
  std::string text;  // UTF-8; " " when empty, "" on the right half of a wide character
  std::uint32_t fg = 0;
  std::uint32_t bg = 0;
  int fg_index = -1;  // palette index the program chose, -1 for direct or default colour
  int bg_index = -1;
  bool fg_default = false;
  bool bg_default = false;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
};

// "#AA5500", for failure messages.
std::string Hex(std::uint32_t rgb);

// Follows the DEC private modes and the scrolling region a program sets,
// which libvterm keeps to itself. Fed the same bytes as the emulator.
class ModeTracker {
 public:
  void Feed(std::string_view bytes);
  // Whether private mode `mode` is on; 7 (autowrap) and 25 (cursor) start on.
  bool Mode(int mode) const;
  // Whether a scrolling region smaller than `rows` lines is in effect.
  bool RegionSet(int rows) const;
  // How many XTVERSION queries (CSI > q) came since the last call.
  int TakeVersionQueries() { return std::exchange(version_queries_, 0); }

 private:
  enum class State { kGround, kEscape, kCsi };
  void OnEscape(unsigned char c);
  void OnCsi(unsigned char c);
  void FinishCsi(char final_byte);
  void SetModes(std::string_view list, bool on);
  void SetRegion(std::string_view list);
  void Reset();

  State state_ = State::kGround;
  std::string params_;  // parameter and intermediate bytes of the CSI being read
  std::map<int, bool> modes_;
  int region_top_ = 0;  // 0: the default, the whole screen
  int region_bottom_ = 0;
  int version_queries_ = 0;
};

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  ~Fd();
  int get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

class Session {
 public:
  explicit Session(SessionOptions options);
  explicit Session(std::string path, std::vector<std::string> args = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Input, as the terminal would send it. Send throws when the program has
  // read nothing for kDefaultTimeout and the pty's input queue is full.
  void Send(std::string_view bytes);
  // Enter, Escape, Tab, Backspace, Space, Up, Down, Left, Right, Home, End,
  // Insert, Delete, PgUp, PgDn, F1-F12, ShiftTab, Ctrl-A to Ctrl-Z. The
  // cursor keys follow the program's cursor key mode. Throws
  // std::invalid_argument for any other name.
  void Key(std::string_view name);
  // An SGR mouse report (ESC[<b;col;rowM, or m on release). Like a terminal,
  // sends nothing and returns false unless the program asked for reports in
  // SGR encoding.
  bool MouseSgr(int col, int row, int button, bool press);
  // A motion report with `button` held (motion flag 32); sent only when the
  // tracking mode reports this motion.
  bool MouseMove(int col, int row, int button = kNoButton);
  // A new window size: the emulator first, then the pty, which signals
  // SIGWINCH to the program.
  void Resize(int cols, int rows);
  // The pty alone reports a new size, which signals SIGWINCH; the emulator
  // keeps its own, as a terminal that grows its size but not its window.
  void ReportSize(int cols, int rows);
  void Signal(int sig);
  // The terminal goes away, as a closed window or SSH connection: the pty's
  // master side closes. The screen stays as it was; nothing more is sent.
  void HangUp();

  // The screen as the emulator shows it. Out-of-range cells throw.
  int Cols() const;
  int Rows() const;
  CellInfo Cell(int col, int row) const;
  std::string Text(int col, int row) const;
  std::string RowText(int row, Trailing trailing = Trailing::kTrim) const;
  std::uint32_t Fg(int col, int row) const { return Cell(col, row).fg; }
  std::uint32_t Bg(int col, int row) const { return Cell(col, row).bg; }
  bool Reverse(int col, int row) const { return Cell(col, row).reverse; }
  bool Blink(int col, int row) const { return Cell(col, row).blink; }
  bool Bold(int col, int row) const { return Cell(col, row).bold; }
  Pos CursorPos() const;
  bool CursorVisible() const;
  bool AltScreen() const;
  MouseTracking MouseMode() const;
  std::string Title() const;
  bool PrivateMode(int mode) const;
  // Every row with its number, trailing blanks trimmed, and the cursor.
  std::string Dump() const;

  // Each wait returns as soon as it is met, false when the timeout passes
  // first or when the program has ended and its output can no longer meet it.
  bool WaitFor(const std::function<bool()>& predicate, Millis timeout = kDefaultTimeout);
  bool WaitForText(std::string_view text, Millis timeout = kDefaultTimeout);
  bool WaitForRowText(int row, std::string_view text, Millis timeout = kDefaultTimeout);
  // No output for `quiet`.
  bool WaitQuiet(Millis quiet, Millis timeout = kDefaultTimeout);
  // The exit code, 128 + the signal number after a fatal signal, or -1 when
  // the timeout passed and the process group was killed. All output the
  // program wrote has reached the emulator when it returns.
  int WaitExit(Millis timeout = kDefaultTimeout);
  // Whether the program has ended, without waiting.
  bool Exited();
  // After the exit: the wait status as waitpid gives it, which tells a
  // death by a signal from an exit code.
  int WaitStatus() const { return status_; }
  // The terminal's settings as the program has them now.
  termios Termios() const;

  pid_t Pid() const { return pid_; }
  // User plus system time of the program (not its children).
  Millis ChildCpuTime() const;
  // The same to the microsecond: the scheduler's count while the program
  // runs (/proc/PID/schedstat), its rusage once it is reaped.
  std::chrono::microseconds ChildCpuMicros() const;
  std::size_t BytesReceived() const;
  // What the program wrote, byte for byte (with keep_output).
  std::string Output() const;

  // After the exit: empty when the program left the terminal as it found
  // it, else what is wrong (termios, modes, pen, leftover processes).
  std::string TerminalRestored();

 private:
  struct VTermDeleter {
    void operator()(VTerm* vt) const;
  };
  friend struct EmulatorCallbacks;
  enum class Flush { kDone, kBlocked, kBusy };  // replies all written, pty full, writer busy
  enum class Read { kData, kNothing, kEnd };

  void OpenPty();
  void SetUpEmulator();
  void StartChild();
  void ReadLoop();
  Read ReadChunk(char* buf, std::size_t size);
  void Feed(const char* bytes, std::size_t len);
  Flush FlushAnswers();
  bool Reap(bool block);
  void ReapGroup(Millis timeout);
  void KillGroup(int sig);
  void DrainOutput();
  bool ExitedAndDrained();
  void TermiosFaults(std::vector<std::string>& faults) const;
  void ScreenFaults(std::vector<std::string>& faults) const;
  CellInfo CellLocked(int col, int row) const;
  std::string RowLocked(int row, Trailing trailing) const;

  SessionOptions options_;
  Fd master_;
  Fd slave_;  // kept open so the termios can be read after the exit
  Fd wake_read_;
  Fd wake_write_;
  termios initial_termios_{};
  pid_t pid_ = -1;

  // The emulator and everything the reading thread updates, under mu_.
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::unique_ptr<VTerm, VTermDeleter> vt_;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  ModeTracker modes_;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int mouse_ = 0;
  std::string title_;
  std::string answers_;  // the emulator's replies not yet written to the pty
  std::uint64_t generation_ = 0;
  std::size_t bytes_ = 0;
  std::string output_;     // with keep_output
  std::string utf8_tail_;  // the start of a character, until its end comes
  std::chrono::steady_clock::time_point last_output_;
  bool reading_done_ = false;
  std::atomic<bool> reading_{false};

  std::mutex write_mu_;  // one writer at a time on the pty master
  std::thread reading_thread_;

  // The program's end, known to the test thread only.
  bool exited_ = false;
  bool killed_ = false;
  bool drained_ = false;
  int status_ = 0;
  Millis exit_cpu_{0};  // from the rusage of the reaped program
  std::chrono::microseconds exit_cpu_us_{0};
};

}  // namespace kov::e2e
