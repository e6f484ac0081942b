#include "term/loop_backend.h"

#include <algorithm>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "dos/textscreen.h"

namespace kov {

namespace {
constexpr Duration kForever = Duration::max();
// A key that comes this soon after the same key, in a later read, is the
// terminal's auto-repeat (25 to 30 a second, commonly): no one presses a
// key twice this fast, and presses 80 ms apart stay presses.
constexpr Duration kRepeatGap = std::chrono::milliseconds(45);
}  // namespace

// Each wait first offers a frame: the program may have drawn since its
// last wait. The idle wait of a poll does not: its poll has just done so.
void LoopBackend::WaitUntil(Duration until) {
  frames_.Want();
  Run(until, false, false);
}

// The pace of standard output: a frame at the start of each wait (the
// piece just written), then sleep until the wait's end or a key.
void LoopBackend::WaitUntilInput(Duration until) {
  frames_.Want();
  Run(until, true, false, true);
}

// A program spinning on input blocks until input comes, waking only for
// the timers (a frame still to send, the blink, the Escape timeout), so an
// idle reader costs nothing.
void LoopBackend::Poll(bool idle) {
  frames_.Want();
  Run(Now(), false, false);
  if (idle_polls_.MayBlock(idle, delivered_)) Run(kForever, true, false);
  idle_polls_.Ended(delivered_);
}

void LoopBackend::WaitForInput() {
  frames_.Want();
  Run(kForever, true, true);
}

void LoopBackend::Repaint() {
  renderer_.Invalidate();
  frames_.Want();
}

void LoopBackend::Run(Duration until, bool until_event, bool waiting, bool paced) {
  const long before = delivered_;
  for (bool first = true;; first = false) {
    BeforeTurn();
    const Duration now = Now();
    if (frames_.Due(now, renderer_.HasBlink(), paced && first)) Present(now, waiting);
    if (until_event && delivered_ != before) return;
    awaiting_input_ = until_event;
    Gather(now >= until ? Duration{0} : std::min(until, NextWake(now, paced)) - now);
    if (Now() >= until) return;
  }
}

Duration LoopBackend::NextWake(Duration now, bool paced) const {
  Duration wake = frames_.NextDue(now, renderer_.HasBlink(), paced);
  if (auto deadline = decoder_.Deadline()) wake = std::min(wake, *deadline);
  return std::max(wake, now);
}

void LoopBackend::DeliverAll(std::vector<InputEvent> events) {
  auto late = decoder_.Expire(Now());
  events.insert(events.end(), late.begin(), late.end());
  ++gathering_;
  for (const InputEvent& e : events) Deliver(e);
}

// A key the terminal does not mark is taken for a repeat when it follows
// the same key from an earlier read within kRepeatGap; keys of one read
// stay presses, however many there are.
KeyPress LoopBackend::PressOf(const InputEvent& e, Duration now) {
  KeyPress press = e.press;
  if (press == KeyPress::kUnmarked && keys_marked_) press = KeyPress::kPress;
  const bool same = e.code == last_key_.code && e.extended == last_key_.extended;
  if (press == KeyPress::kUnmarked && same && gathering_ != last_key_gathering_ &&
      now - last_key_at_ < kRepeatGap) {
    press = KeyPress::kRepeat;
  }
  last_key_ = e;
  last_key_at_ = now;
  last_key_gathering_ = gathering_;
  return press;
}

void LoopBackend::Deliver(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::kKey: {
      const KeyPress press = PressOf(e, Now());
      if (e.extended) DeliverKey(0, press);
      DeliverKey(e.code, press);
      break;
    }
    case InputEvent::Kind::kMouse:
      if (!MousePresent()) return;
      DeliverPointer(e);
      break;
    case InputEvent::Kind::kWheel:
      if (!MousePresent()) return;
      DeliverPointer(e);
      DeliverWheel(e.notches);
      break;
    case InputEvent::Kind::kReport:
      DeliverReport(e);
      return;  // no input of the program's
    case InputEvent::Kind::kFocusLost:
      DeliverFocusLost();
      break;
  }
  ++delivered_;
}

void LoopBackend::DeliverPointer(const InputEvent& e) {
  const int col = std::clamp(e.col, 1, kScreenCols);
  const int row = std::clamp(e.row, 1, Screen().rows);
  DeliverMouse(kUnitsPerCell * (col - 1), kUnitsPerCell * (row - 1), e.buttons);
  frames_.Want();  // the pointer moves
}

}  // namespace kov
