/*
 * Plays a script of timed input into the console and mouse driver while a virtual clock moves only
 * when the program waits or polls. Scripting calls queue events in time order; each wait ends in
 * Advance, which moves the clock and hands over what is due. TestConsole installs the backend
 * around a test.
 */
#include "dos/test_backend.h"

#include <algorithm>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "term/stdout.h"

namespace kov {

void TestBackend::Schedule(Event e) {
  // Equal times keep the order of scheduling: ExtKey queues 0 and the scan code at one time, and
  // they must arrive in that order.
  auto it = std::upper_bound(events_.begin(), events_.end(), e.at,
                             [](Duration t, const Event& ev) { return t < ev.at; });
  events_.insert(it, e);
}

void TestBackend::Key(Duration at, std::uint8_t code) {
  Event e;
  e.at = at;
  e.code = code;
  Schedule(e);
}

void TestBackend::Keys(Duration at, std::string_view codes) {
  for (char c : codes) Key(at, static_cast<std::uint8_t>(c));
}

void TestBackend::ExtKey(Duration at, std::uint8_t scan) {
  Key(at, 0);
  Key(at, scan);
}

void TestBackend::Mouse(Duration at, int x, int y, int buttons) {
  Event e;
  e.at = at;
  e.kind = Event::Kind::kMouse;
  e.x = x;
  e.y = y;
  e.buttons = buttons;
  Schedule(e);
}

// Cells count from 1, driver units from 0: column 3 becomes x = 16.
void TestBackend::MouseCell(Duration at, int col, int row, int buttons) {
  Mouse(at, kUnitsPerCell * (col - 1), kUnitsPerCell * (row - 1), buttons);
}

void TestBackend::Wheel(Duration at, int notches) {
  Event e;
  e.at = at;
  e.kind = Event::Kind::kWheel;
  e.notches = notches;
  Schedule(e);
}

void TestBackend::FocusLost(Duration at) {
  Event e;
  e.at = at;
  e.kind = Event::Kind::kFocusLost;
  Schedule(e);
}

bool TestBackend::DeliverDue() {
  bool any = false;
  while (!events_.empty() && events_.front().at <= now_) {
    const Event e = events_.front();
    events_.pop_front();
    last_event_ = e.at;
    any = true;
    ++delivered_;
    switch (e.kind) {
      case Event::Kind::kKey:
        DeliverKey(e.code);
        break;
      case Event::Kind::kMouse:
        DeliverMouse(e.x, e.y, e.buttons);
        break;
      case Event::Kind::kWheel:
        DeliverWheel(e.notches);
        break;
      case Event::Kind::kFocusLost:
        DeliverFocusLost();
        break;
    }
  }
  return any;
}

// The clock never runs backwards: an earlier time still delivers what is due. on_time runs before
// delivery, so it sees the screen without the events of that moment.
void TestBackend::Advance(Duration to) {
  if (to > now_) now_ = to;
  if (now_ > time_limit) throw ScriptEnd();
  if (on_time) on_time(now_);
  DeliverDue();
}

void TestBackend::JumpToNextEvent() {
  if (events_.empty()) throw ScriptEnd();
  Advance(events_.front().at);
}

void TestBackend::WaitUntil(Duration until) {
  Advance(until);
}

void TestBackend::WaitUntilInput(Duration until) {
  Advance(events_.empty() ? until : std::min(until, events_.front().at));
}

void TestBackend::Poll(bool idle) {
  ++polls;
  DeliverDue();
  if (idle_polls_.MayBlock(idle, delivered_)) {
    ++idle_polls;
    // At 100 ms with a 5 ms step, an event at 103 ms makes the poll end at 103, not 105.
    Duration next = now_ + idle_step;
    if (!events_.empty()) {
      next = std::min(next, events_.front().at);
    } else if (now_ - last_event_ > idle_limit) {
      throw ScriptEnd();
    }
    Advance(next);
  }
  idle_polls_.Ended(delivered_);
}

void TestBackend::WaitForInput() {
  // Jumps ahead only when nothing was due already.
  if (!DeliverDue()) JumpToNextEvent();
}

int TestBackend::Spawn(const char* path, const char* const argv[]) {
  // The entry holds the path and then argv from argv[0], which must end in a null pointer.
  std::vector<std::string> call{path ? path : ""};
  for (int i = 0; argv[i]; ++i) call.emplace_back(argv[i]);
  spawned.push_back(call);
  return on_spawn ? on_spawn(call) : spawn_result;
}

TestConsole::TestConsole() {
  ResetConsole();
  ResetMouseDriver();
  SetBackend(&backend_);
  AttachStdout();
}

TestConsole::~TestConsole() {
  DetachStdout();
  // The backend is a member, destroyed after this body, so the global pointer to it is cleared
  // here.
  SetBackend(nullptr);
  ResetConsole();
  ResetMouseDriver();
}

}  // namespace kov
