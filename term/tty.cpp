#include "term/tty.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <csignal>

#include "term/signals.h"

namespace kov {

void WriteAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(kOut, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno == EAGAIN) {
      pollfd pfd{kOut, POLLOUT, 0};
      poll(&pfd, 1, 100);
    } else if (!(w < 0 && errno == EINTR)) {
      return;  // the terminal is gone
    }
  }
}

void WriteAll(const std::string& s) {
  WriteAll(s.data(), s.size());
}

namespace {

bool WindowHasAskedSize() {
  winsize ws{};
  return WindowSize(ws) && ws.ws_row == g_signal.asked_rows && ws.ws_col == g_signal.asked_cols;
}

}  // namespace

void RestoreTerminal(bool size) {
  // SIGTTOU held back: a process out of the foreground may set the terminal.
  const HeldBack no_stop(SignalSet(SIGTTOU));
  if (g_signal.lent) {
    SetForeground(0);
    g_signal.lent = 0;
  }
  WriteAll(g_signal.leave, g_signal.leave_len);
  if (size && g_signal.size_back_len > 0 && WindowHasAskedSize()) {
    WriteAll(g_signal.size_back, g_signal.size_back_len);
  }
  tcsetattr(kIn, TCSANOW, &g_signal.saved);
  if (g_signal.lender > 0 && tcgetpgrp(kIn) == getpgrp()) tcsetpgrp(kIn, g_signal.lender);
}

void SetForeground(pid_t group) {
  // SIGTTOU held back: a process out of the foreground may set the terminal.
  const HeldBack no_stop(SignalSet(SIGTTOU));
  const pid_t ours = getpgrp();
  if (tcgetpgrp(kIn) != (group ? group : ours)) tcsetpgrp(kIn, group ? group : ours);
}

bool WindowSize(winsize& ws) {
  return ioctl(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
}

termios RawMode(termios t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG stays on: Ctrl-C, Ctrl-\ and Ctrl-Z raise their signals.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 0;  // a read returns what has arrived, or nothing
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace kov
