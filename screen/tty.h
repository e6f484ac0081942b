// The terminal device under the backend: its descriptors, writes that get
// everything out, raw mode, the sequences that take the screen and give it
// back, and the restore that the signal handlers run too.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace kov {

inline constexpr int kIn = STDIN_FILENO;
inline constexpr int kOut = STDOUT_FILENO;

// Alternate screen, autowrap off (the last column stays put), cursor off.
inline constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Any-motion mouse tracking with SGR reports.
inline constexpr char kMouseOn[] = "\x1b[?1003h\x1b[?1006h";
inline constexpr char kFocusOn[] = "\x1b[?1004h";
// Everything the session changed, back as a shell expects it.
inline constexpr char kLeave[] =
    "\x1b[?1004l\x1b[?1006l\x1b[?1003l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// One write() after another until all is out; async-signal-safe.
void WriteAll(const char* p, std::size_t n);
void WriteAll(const std::string& s);

// The saved mode, the main screen and, with `size`, the old window size
// back. From a handler too: only async-signal-safe calls.
void RestoreTerminal(bool size);

// The raw mode made from the saved one; ISIG stays on.
termios RawMode(termios t);

}  // namespace kov
