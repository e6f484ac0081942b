// The loop that the terminal and web backends share: every wait offers a
// frame, presents frames when due (at most 60 a second, the blink's turns),
// gathers input as it comes and delivers it to the console and the mouse
// driver, and a program spinning on input blocks until input comes. A
// backend says how it presents a frame and how it gathers input.
#pragma once

#include <vector>

#include "dos/backend.h"
#include "term/frame_clock.h"
#include "term/input_decoder.h"
#include "term/renderer.h"

namespace kov {

class LoopBackend : public Backend {
 public:
  void WaitUntil(Duration until) override;
  void WaitUntilInput(Duration until) override;
  void Poll(bool idle) override;
  void WaitForInput() override;
  // The next frame is drawn whole (Ctrl-L, a resize).
  void Repaint() override;

 protected:
  // The one loop every wait runs: frames when due, input as it comes,
  // until `until` or, with `until_event`, the first event delivered.
  // `waiting`: the program waits for a key; `paced`: standard output's
  // pace wait, whose frames go out at the start of each wait.
  void Run(Duration until, bool until_event, bool waiting, bool paced = false);
  // Delivers `events`, the input of one gathering, and those the
  // decoder's timeout completes by now.
  void DeliverAll(std::vector<InputEvent> events);

  // What a backend does at the start of each turn of the loop.
  virtual void BeforeTurn() {}
  // Draws the screen as it is at `now`.
  virtual void Present(Duration now, bool waiting) = 0;
  // Waits up to `timeout` for input and delivers what it completes.
  virtual void Gather(Duration timeout) = 0;
  // A mouse report (or a wheel notch's position) to the mouse driver: by
  // default clamped to the screen, the report's cell as the screen's.
  virtual void DeliverPointer(const InputEvent& e);
  // An answer of the terminal's to a query; by default nobody asked.
  virtual void DeliverReport(const InputEvent&) {}

  Renderer renderer_;
  InputDecoder decoder_;
  FrameClock frames_;
  long delivered_ = 0;  // input events delivered so far
  // The turn's wait is for input (the program has nothing else to do until
  // some comes), not a stated delay.
  bool awaiting_input_ = false;

 private:
  // The next timer: a frame still to draw, a blink change, the Escape timeout.
  Duration NextWake(Duration now, bool paced) const;
  void Deliver(const InputEvent& e);
  KeyPress PressOf(const InputEvent& e, Duration now);

  IdlePolls idle_polls_;
  // The key delivered last, when, and in which gathering: what a key the
  // terminal does not mark is told by.
  InputEvent last_key_{};
  Duration last_key_at_{0};
  long gathering_ = 0, last_key_gathering_ = -1;

 protected:
  // The terminal marks presses and repeats (the kitty keyboard protocol's
  // event types): a key it leaves unmarked is a press.
  bool keys_marked_ = false;
};

}  // namespace kov
