// The scripted test backend: input comes from a queue of timed events and
// time is a virtual clock, so a test of a one-second wait runs at once.
// Waits advance the clock; an idle poll (a program spinning on input,
// which the terminal would block until input) lets a few milliseconds
// pass, or less when an event falls due sooner; a blocking read jumps to
// the next event. When the script is used up, a blocking read, or idling
// on for longer than idle_limit, throws ScriptEnd.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/backend.h"
#include "term/frame_clock.h"

namespace kov {

// Thrown when the program waits for input that the script does not have.
struct ScriptEnd : std::runtime_error {
  ScriptEnd() : std::runtime_error("script used up") {}
};

class TestBackend : public Backend {
 public:
  using Ms = std::chrono::milliseconds;

  struct Event {
    enum class Kind { kKey, kMouse, kWheel, kFocusLost };
    Duration at{0};
    Kind kind = Kind::kKey;
    std::uint8_t code = 0;
    int x = 0, y = 0, buttons = 0;  // driver units
    int notches = 0;                // the wheel, positive towards the user
  };

  // Scripting. Times are absolute on the virtual clock.
  void Key(Duration at, std::uint8_t code);
  void Keys(Duration at, std::string_view codes);
  void ExtKey(Duration at, std::uint8_t scan);  // 0, then the scan code
  void Mouse(Duration at, int x, int y, int buttons);
  void MouseCell(Duration at, int col, int row, int buttons);
  void FocusLost(Duration at);
  void Wheel(Duration at, int notches);

  // Advances the clock to `at`, delivering what falls due.
  void RunUntil(Duration at) { Advance(at); }
  bool ScriptDone() const { return events_.empty(); }

  // Settings a test may change.
  bool mouse_present = true;
  std::uint32_t far_free = 412160;
  std::uint32_t near_free = 58304;
  // The launcher: by default it records the call and returns spawn_result.
  int spawn_result = 0;
  std::function<int(const std::vector<std::string>&)> on_spawn;
  std::vector<std::vector<std::string>> spawned;  // path, then argv
  // Called after every advance of the clock (to watch the screen in time).
  std::function<void(Duration)> on_time;
  // A run-away program ends with ScriptEnd when the clock passes this.
  Duration time_limit = std::chrono::hours(1);
  // How long the program may idle after the last event before it ends.
  Duration idle_limit = std::chrono::seconds(10);
  // What one idle poll lets pass.
  Duration idle_step = std::chrono::milliseconds(5);

  // Backend.
  Duration Now() override { return now_; }
  void WaitUntil(Duration until) override;
  void WaitUntilInput(Duration until) override;
  void Poll(bool idle) override;
  void WaitForInput() override;
  bool MousePresent() override { return mouse_present; }
  int Spawn(const char* path, const char* const argv[]) override;
  std::uint32_t FreeMemory(bool far_heap) override { return far_heap ? far_free : near_free; }
  void Announce(std::string_view text) override { announced.emplace_back(text); }

  // What the program said to a screen reader, in order.
  std::vector<std::string> announced;

  // Counts, for tests of waiting without spinning.
  int idle_polls = 0;
  int polls = 0;

 private:
  void Schedule(Event e);
  void Advance(Duration to);
  bool DeliverDue();
  void JumpToNextEvent();

  Duration now_{0};
  Duration last_event_{0};
  // Events delivered so far; as on the terminal, only a second quiet poll
  // in a row may jump ahead.
  long delivered_ = 0;
  IdlePolls idle_polls_;
  std::deque<Event> events_;  // kept in time order
};

// Installs a TestBackend and resets the console for the lifetime of the
// object; standard output goes to the console screen meanwhile.
class TestConsole {
 public:
  TestConsole();
  ~TestConsole();
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;
  TestBackend& backend() { return backend_; }

 private:
  TestBackend backend_;
};

}  // namespace kov
