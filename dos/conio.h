// The console operations under the names the program's code uses: text
// modes, windows, cursor, colours, formatted output, keyboard, delays, the
// video memory, program launch and the free-memory figures. Standard output
// (printf, fputc on stdout) reaches the same screen through the ANSI driver
// once a backend's stdio hook routes it there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Text modes for textmode().
inline constexpr int LASTMODE = -1;
inline constexpr int C80 = 3;     // 80x25 colour
inline constexpr int C4350 = 64;  // 80x50 colour, 8x8 font

void textmode(int mode);
void window(int left, int top, int right, int bottom);
void clrscr();
void gotoxy(int x, int y);
int wherex();
int wherey();
void textcolor(int color);
void textbackground(int color);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _setcursortype(int type);  // 0 hidden, 1 solid, 2 normal
int getch();
inline int kbhit();
void delay(unsigned milliseconds);

// Video memory: the visible screen, 80 cells a row, row-major from the
// top-left cell; low byte the character, high byte the attribute.
std::uint16_t* VideoMemory();

// Launch in wait mode; the argument list ends with a null pointer.
inline constexpr int P_WAIT = 0;
int spawnl(int mode, const char* path, const char* arg0, ...);
unsigned long coreleft();
unsigned long farcoreleft();

namespace kov {

struct TextScreen;

// The one screen every output path writes (read by backends and tests).
TextScreen& Screen();

// Writes bytes to the screen as standard output does: the ANSI driver,
// at the paced rate of the console driver. A backend's stdio hook routes
// the C library's stdout here (term/stdout.h, and the web edition's own).
void WriteStdout(const char* bytes, std::size_t n);

// What a stdio hook that gathers standard output in a buffer tells the
// console: `sync` hands what it gathered to WriteStdout, and the console
// calls it first in every operation, wait and Screen(); `write_at` is the
// buffer's write pointer, which kbhit reads while a program streams. Both
// null (as at load): nothing is gathered.
struct StdoutHook {
  void (*sync)() = nullptr;
  char* const* write_at = nullptr;
};
void SetStdoutHook(const StdoutHook& hook);

// Hands what standard output has gathered to the driver now (every
// console operation, wait and Screen() do it first).
void FlushStdout();

// Resets the whole console model (screen, ANSI driver, keys, pace) to its
// state at program load. Tests call it between cases.
void ResetConsole();

// Key codes waiting to be read, without polling the backend.
int PendingKeys();

// Keeps screen row `row` on the terminal while it holds what it holds now,
// also where the view of a short terminal would leave it out (an error
// line at the top of the main menu screen).
void KeepRowInView(int row);

// Counts a mouse report the mouse driver model has taken: keys that come
// in the same poll as one wait for the next kbhit, so that a program that
// reads the mouse and then the keyboard handles the mouse first.
void NoteMouseReport();

// The program has read something new of the mouse (a press, a move): as
// after a key read, its next poll does not count as spinning on input.
void NoteInputTaken();

// The whole screen drawn again on the display at the next frame.
void Repaint();

// Says `text` (CP437) to a screen reader through the backend, its runs of
// blanks (a field's padding) as one space.
void Announce(std::string_view text);

// Gathers input from the backend as kbhit does (the mouse status reads
// call it, so that a loop polling only the mouse still sees reports).
void PollInput();

// The pace of standard output: about 4,800 bytes a second, as a
// 38,400-baud console driver draws.
inline constexpr int kStdoutBytesPerSecond = 4800;

// Standard output is gathered into pieces of a frame's worth at the pace
// before it reaches the driver, so that a picture still builds up frame
// by frame and a key checked after each byte stops it within one frame,
// while a byte costs no more than a store into the buffer.
inline constexpr std::size_t kStdoutChunk = kStdoutBytesPerSecond / 60;

// kbhit while a program streams standard output a byte at a time with a
// check after each: as long as the gathered piece grew since the check
// before, and no key waits, a check only counts down here (the piece's
// pace wait gathers input) and the rest is out of line.
struct StreamingChecks {
  char* const* write_at;  // standard output's write pointer, where it is read
  const char* seen;       // its value at the last check
  std::size_t left;       // checks that may still pass without a poll
};
extern StreamingChecks g_streaming_checks;
int KbhitPoll();

}  // namespace kov

inline int kbhit() {
  kov::StreamingChecks& s = kov::g_streaming_checks;
  const char* const at = *s.write_at;
  if (s.left > 0 && at > s.seen) {
    s.seen = at;
    --s.left;
    return 0;
  }
  return kov::KbhitPoll();
}
