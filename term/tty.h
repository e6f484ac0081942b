// The terminal device under a program (the reader's backend, the picture
// viewer): its descriptors, writes that get everything out, raw mode, the
// reader's sequences that take the screen and give it back, and the
// restore that the signal handlers run too.
#pragma once

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "term/sequences.h"

namespace kov {

inline constexpr int kIn = STDIN_FILENO;
inline constexpr int kOut = STDOUT_FILENO;

// The modes a program we started may have left on, each back to what a
// shell and our frames expect: insert, origin, reverse screen, the
// scrolling region (which homes the cursor), the ASCII character set in
// G0 shifted in, normal cursor keys and keypad.
#define KOV_RESET_MODES "\x1b[4l\x1b[?6l\x1b[?5l" KOV_REGION_RESET "\x1b(B\x0f\x1b[?1l\x1b>"
// Alternate screen, the modes reset there, autowrap off (the last column
// stays put), cursor off.
inline constexpr char kEnterScreen[] =
    KOV_ALT_SCREEN_ON KOV_RESET_MODES KOV_AUTOWRAP_OFF KOV_CURSOR_OFF;
inline constexpr char kMouseOn[] = KOV_MOUSE_ON;
inline constexpr char kMouseOff[] = KOV_MOUSE_OFF;
inline constexpr char kFocusOn[] = KOV_FOCUS_ON;
// Everything the session changed, back as a shell expects it.
// The modes are reset before the main screen comes back, where the
// region's move of the cursor would not be undone.
inline constexpr char kLeave[] = KOV_RESET_MODES KOV_FOCUS_OFF KOV_MOUSE_OFF KOV_PEN_RESET
    KOV_AUTOWRAP_ON KOV_CURSOR_ON KOV_ALT_SCREEN_OFF;
#undef KOV_RESET_MODES

// One write() after another until all is out; async-signal-safe.
void WriteAll(const char* p, std::size_t n);
void WriteAll(const std::string& s);

// The program's leave sequence (SetLeave), the saved mode and, with `size`, the old window size
// back (only while the window has the size we asked for). The terminal's
// foreground is ours again first. From a handler too: only
// async-signal-safe calls.
void RestoreTerminal(bool size);

// Makes process group `group` the terminal's foreground; ours when 0.
// Without a stop: SIGTTOU is held back meanwhile. Async-signal-safe.
void SetForeground(pid_t group);

// The window's size, when the terminal reports one (rows and columns
// above 0).
bool WindowSize(winsize& ws);

// The raw mode made from the saved one; ISIG stays on.
termios RawMode(termios t);

}  // namespace kov
