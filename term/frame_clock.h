// When a backend presents frames: at most 60 a second, the first change
// after a quiet spell at once, and again when the blink turns (267 ms each
// way, as a VGA adapter shows it); and when a poll may block until input.
// The terminal and web backends keep one of each; they hold the timing
// only, the drawing and the waiting are the backend's.
#pragma once

#include <algorithm>
#include <chrono>

#include "dos/backend.h"

namespace kov {

class FrameClock {
 public:
  static constexpr Duration kInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
  static constexpr Duration kBlinkHalf = std::chrono::milliseconds(267);

  // The blink phase at `now`: whether blinking cells show their character.
  static bool BlinkOn(Duration now) { return (now / kBlinkHalf) % 2 == 0; }

  // The program may have drawn: a frame is offered at the next chance.
  void Want() { wanted_ = true; }

  // Whether a frame is due at `now`: one is wanted, or the blink of a
  // screen with blinking cells has turned, and none went out too lately.
  // Paced output (`paced`) presents at the start of each of its waits, a
  // frame's worth apart: there the hold may end up to a quarter of a frame
  // early, so that the waits need not wake again for the frame.
  bool Due(Duration now, bool blinking, bool paced = false) {
    if (blinking && BlinkOn(now) != blink_on_) wanted_ = true;
    return wanted_ && now >= next_ - (paced ? kInterval / 4 : Duration{0});
  }

  // A frame was presented at `now`. Only a frame that `sent` bytes holds
  // the next one back, so that the first change after a quiet spell goes
  // out at once.
  void Presented(Duration now, bool sent) {
    blink_on_ = BlinkOn(now);
    if (sent) next_ = now + kInterval;
    wanted_ = false;
  }

  // When a frame may next fall due (Duration::max() when none can): the
  // end of the hold on a wanted frame, or the blink's next turn.
  // A paced wait leaves a wanted frame to the start of the next one.
  Duration NextDue(Duration now, bool blinking, bool paced = false) const {
    Duration due = wanted_ && !paced ? next_ : Duration::max();
    if (blinking) due = std::min(due, (now / kBlinkHalf + 1) * kBlinkHalf);
    return due;
  }

 private:
  Duration next_{0};
  bool wanted_ = true;
  bool blink_on_ = true;
};

// A program spinning on input (its polls marked idle) sees nothing new
// until input comes, so its poll may block until then, waking only for the
// timers. Input is looked at in the poll after the one that brought it (a
// mouse report by the next status read), so only the second quiet poll in
// a row blocks.
class IdlePolls {
 public:
  // Whether this poll may block, with `delivered` input events delivered
  // so far (after it has gathered what had come).
  bool MayBlock(bool idle, long delivered) const {
    return idle && delivered == at_poll_ && last_quiet_;
  }
  // The poll returns, with `delivered` events delivered so far.
  void Ended(long delivered) {
    last_quiet_ = delivered == at_poll_;
    at_poll_ = delivered;
  }

 private:
  long at_poll_ = 0;
  bool last_quiet_ = false;
};

}  // namespace kov
