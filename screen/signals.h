// The signal handlers of the terminal backend: fatal and terminating
// signals restore the terminal and end the program as they would have,
// Ctrl-Z gives the shell its terminal while stopped (and stays ignored if
// it was at start, as in an SSH door), a resize and a return from a stop
// are flagged for the frame loop.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

namespace kov {

// What the signal handlers use, prepared before they are installed.
struct SignalState {
  termios saved{};
  char size_back[32] = {};  // CSI 8;rows;cols t when the size was changed
  std::size_t size_back_len = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t resumed = 0;
};
extern SignalState g_signal;

// Our handlers; the first time, the dispositions they replace are kept
// for Finish to give back.
void InstallHandlers(bool keep_previous);
void RestoreHandlers();
// In a child before exec: the default disposition of every handled signal.
void DefaultHandlers();

}  // namespace kov
