// The stdio hook over glibc's FILE: a cookie stream whose buffer gathers a
// piece of standard output, handed to the console's driver when full and
// before every console operation.
#include "term/stdout.h"

#include <stdio_ext.h>

#include <cstdio>

#include "dos/conio.h"

namespace kov {

namespace {

FILE* g_real_stdout = nullptr;
FILE* g_console_stdout = nullptr;
bool g_in_cookie_write = false;  // a flush from inside one would send its bytes twice

// Bytes written to standard output and not yet handed to the driver.
// (glibc's FILE: the bytes between the buffer's start and the write
// pointer are waiting; __fpending says the same, for a call a byte.)
std::size_t PendingBytes() {
  if (!g_console_stdout) return 0;
  return static_cast<std::size_t>(g_console_stdout->_IO_write_ptr -
                                  g_console_stdout->_IO_write_base);
}

void Sync() {
  if (PendingBytes() > 0 && !g_in_cookie_write) std::fflush(g_console_stdout);
}

ssize_t CookieWrite(void*, const char* buf, size_t size) {
  g_in_cookie_write = true;
  WriteStdout(buf, size);
  g_in_cookie_write = false;
  return static_cast<ssize_t>(size);
}

}  // namespace

void AttachStdout() {
  if (g_console_stdout) return;
  cookie_io_functions_t io{};
  io.write = CookieWrite;
  g_console_stdout = fopencookie(nullptr, "w", io);
  if (!g_console_stdout) return;
  static char buffer[kStdoutChunk];
  setvbuf(g_console_stdout, buffer, _IOFBF, sizeof buffer);
  __fsetlocking(g_console_stdout, FSETLOCKING_BYCALLER);  // one thread: no lock per byte
  SetStdoutHook({Sync, &g_console_stdout->_IO_write_ptr});
  g_real_stdout = stdout;
  stdout = g_console_stdout;
}

void DetachStdout() {
  if (!g_console_stdout) return;
  stdout = g_real_stdout;
  SetStdoutHook({});
  fclose(g_console_stdout);
  g_console_stdout = nullptr;
}

}  // namespace kov
