// The backend on a real terminal: raw mode and the alternate screen, frames
// from the renderer at most 60 times a second, input through the decoder,
// the viewport on short terminals, signals, and program launch.
//
// The object is the guard of the terminal: Finish(), run by the destructor
// and at exit(), gives it back as it was and leaves the last frame on the
// normal screen. Fatal and stop signals restore it from their handlers.
#pragma once

#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "term/loop_backend.h"
#include "term/queries.h"
#include "term/renderer.h"
#include "term/viewport.h"

namespace kov {

class TerminalBackend : public LoopBackend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Takes the terminal over, installs this object as the console's
  // backend and routes standard output to the console (term/stdout.h).
  // False, with a one-line message on stderr, when standard
  // input or output is not a terminal, or TERM names none that can
  // address the cursor (unset, empty, "dumb", an entry without cup).
  bool Start();
  // Gives the terminal back (cooked mode, main screen, cursor, colours,
  // mouse and focus reports off, the old size), writes the last frame as
  // ordinary output there and detaches, standard output too. Runs once.
  void Finish();

  Duration Now() override;
  // Always: any terminal kov runs on may report a mouse.
  bool MousePresent() override { return mouse_; }
  int Spawn(const char* path, const char* const argv[]) override;
  // Far: the memory the process may still take (MemAvailable, bounded by
  // RLIMIT_AS and RLIMIT_DATA less what is in use), clamped to 32 bits.
  // Near: the same, at most 65535, as a 64 KB data segment would allow.
  std::uint32_t FreeMemory(bool far_heap) override;

 private:
  void BeforeTurn() override;
  void Present(Duration now, bool waiting) override;
  void Gather(Duration timeout) override;
  void DeliverPointer(const InputEvent& e) override;
  void DeliverReport(const InputEvent& e) override;
  void AwaitAnswers();
  void ApplyAnswers();
  void TakeSizeReport(int rows, int cols);
  void QuerySize();
  void EnterMode();
  void LeaveMode();
  void TakeTerminalAnswers(std::vector<InputEvent>& events);
  void KittyKeys();
  void AskToGrow();
  int WaitForChild(int pid);

  std::chrono::steady_clock::time_point start_;
  bool active_ = false;
  bool mouse_ = false;
  termios saved_{};
  // A new size (SIGWINCH) only raises a flag: it is blocked except inside
  // the wait for input, so that it cannot arrive between the flag's check
  // and a wait that would then sleep on past it. (Ctrl-Z and a resume stay
  // unblocked: stopping must not wait for the next wait.)
  sigset_t saved_mask_{};
  sigset_t wait_mask_{};
  ColorMode color_mode_ = ColorMode::kTrueColor;
  // What the terminal has said of itself in answer to the start-up
  // queries, and when they went out; the first frame waits briefly for it.
  TerminalAnswers answers_;
  Duration queries_sent_{0};
  bool answers_awaited_ = false;
  Multiplexer multiplexer_ = Multiplexer::kNone;  // as the environment tells
  bool erase_in_colour_ = true;                   // the renderer may rely on bce
  ColorMode env_colour_ = ColorMode::kTrueColor;  // what TERM and COLORTERM say
  bool entry_erases_ = true;                      // TERM's entry has bce
  // Mouse tracking is asked for (not under GNU screen, which then holds a
  // lone Escape until the next key).
  bool mouse_tracking_ = false;
  Glyphs glyphs_ = Glyphs::kUtf8;
  Viewport viewport_;
  RenderView view_;           // where the last frame went: mouse reports map through it
  int reported_buttons_ = 0;  // the buttons of the last mouse report
  int ignored_buttons_ = 0;   // pressed beside the screen, not yet released
  int rows_ = 24, cols_ = 80;
  bool size_seen_ = false;   // the terminal has reported a size
  int size_answers_ = 0;     // size reports still taken after the request to grow
  bool kitty_keys_ = false;  // our kitty keyboard flags are pushed while on the alternate screen
  std::string leave_;        // what gives the terminal back (RestoreTerminal's too)
};

}  // namespace kov
