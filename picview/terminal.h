// The picture viewer's hold on the terminal. Begin saves the terminal's settings,
// goes raw (Ctrl-C, Ctrl-\ and Ctrl-Z still signal), switches to the
// alternate screen and hides the cursor; End gives everything back and
// drops unread input. The signal handlers are the reader's
// (term/signals.h, library kov_tty): every signal that ends a program
// restores the terminal with this session's sequence before the program
// dies of it; Ctrl-Z restores it while stopped and Read reports the return
// as a resize, so that all is drawn again; a signal ignored at start stays
// ignored. The destructor covers every other way out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "picview/layout.h"

namespace kov::picview {

class TerminalSession {
 public:
  enum class ReadResult { kInput, kTimeout, kResized, kClosed };

  TerminalSession() = default;
  ~TerminalSession() { End(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes over the terminal on standard input and output; false when it
  // is none.
  bool Begin();
  // Mouse button reports, SGR style; End turns them off again.
  void EnableMouse();
  // Also deletes kitty images on the way out.
  void UseKittyCleanup();
  void End();

  void Write(std::string_view bytes) const;
  // Waits up to `timeout` (forever when empty) for input and appends it
  // to `out`; a window size change ends the wait early.
  ReadResult Read(std::optional<std::chrono::milliseconds> timeout, std::string& out) const;
  // Columns, rows, and the cell size when the terminal reports pixels.
  bool WindowSize(int& cols, int& rows, int& xpixel, int& ypixel) const;

 private:
  void Reenter() const;

  bool active_ = false;
  bool mouse_ = false;
};

}  // namespace kov::picview
