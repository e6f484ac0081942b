// Standard output in the web edition. The C library there writes every
// stream through one call, fd_write, and its stdout cannot be pointed at
// another stream; so the program's own definition of that call takes file
// descriptor 1 to the console's ANSI driver, at its pace, and the standard
// error to the page's console. The program writes no files.
#include <emscripten.h>
#include <wasi/api.h>

#include <cstdio>
#include <string>

#include "dos/conio.h"
#include "term/stdout.h"

EM_JS(void, kov_page_error, (const char* text, int size),
      { Module.page.message(UTF8ToString(text, size)); });

namespace {

bool g_attached = false;

}  // namespace

extern "C" __wasi_errno_t __wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t* iovs, size_t count,
                                          __wasi_size_t* written) {
  if (fd != 1 && fd != 2) return __WASI_ERRNO_BADF;
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char* bytes = reinterpret_cast<const char*>(iovs[i].buf);
    if (iovs[i].buf_len == 0) continue;
    if (fd == 2) {
      kov_page_error(bytes, static_cast<int>(iovs[i].buf_len));
    } else if (g_attached) {
      kov::WriteStdout(bytes, iovs[i].buf_len);
    }
    total += iovs[i].buf_len;
  }
  *written = static_cast<__wasi_size_t>(total);
  return __WASI_ERRNO_SUCCESS;
}

namespace kov {

// Unbuffered, so that standard output and console output keep their order.
void AttachStdout() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  g_attached = true;
}

void DetachStdout() {
  std::fflush(stdout);
  g_attached = false;
}

}  // namespace kov
