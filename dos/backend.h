// The narrow interface between the console model and what lies under it:
// the terminal, or the scripted test backend. Only backends touch a file
// descriptor or a clock; the console asks them for time, waits and input.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace kov {

// Time since the backend started. Never a bare integer.
using Duration = std::chrono::nanoseconds;

class Backend {
 public:
  virtual ~Backend() = default;

  // Monotonic time since the backend started.
  virtual Duration Now() = 0;

  // Lets time pass until `until` (a delay, or the pace of standard output).
  // Frames are presented and input is gathered meanwhile.
  virtual void WaitUntil(Duration until) = 0;

  // Like WaitUntil, but returns early once an input event has been
  // delivered (the pace of standard output, which a key cuts short).
  virtual void WaitUntilInput(Duration until) { WaitUntil(until); }

  // Gathers input that has arrived, without blocking. When `idle` is true,
  // the program is spinning on input (several polls in a row with nothing
  // drawn, read or waited for between them): nothing but input can change
  // what it sees, so the backend may block until input arrives.
  virtual void Poll(bool idle) = 0;

  // Blocks until at least one input event has been delivered (getch).
  virtual void WaitForInput() = 0;

  // Whether the mouse driver counts as installed.
  virtual bool MousePresent() = 0;

  // Runs `path` from the current directory with `argv` (null-terminated)
  // and waits for it. Returns its exit status, or -1 when it cannot start.
  virtual int Spawn(const char* path, const char* const argv[]) = 0;

  // Free memory in bytes (far heap, near heap), clamped to 32 bits.
  virtual std::uint32_t FreeMemory(bool far_heap) = 0;

  // The next frame is drawn whole, whatever the display is thought to
  // show (Ctrl-L after foreign output). A backend that draws every frame
  // whole has nothing to do.
  virtual void Repaint() {}

  // A line for a screen reader, in UTF-8: what the screen tells a sighted
  // user by colour or place alone (the current menu entry, the article
  // opened). A terminal has nowhere to say it; a page speaks it.
  virtual void Announce(std::string_view /*text*/) {}
};

// Installs the backend the console runs on (not owned). Null detaches.
void SetBackend(Backend* backend);
Backend* CurrentBackend();

// What the terminal says of a key: nothing (most terminals), a press, or
// its auto-repeat (the kitty keyboard protocol's event types).
enum class KeyPress { kUnmarked, kPress, kRepeat };

// Input the backends deliver into the console model: a DOS key code. A
// plain key gives one code, an extended key two (0, scan), both with the
// same `press`. Mouse reports go to the mouse driver model
// (dos/mouse_driver.h).
void DeliverKey(std::uint8_t code, KeyPress press = KeyPress::kUnmarked);

}  // namespace kov
