// When a backend presents frames: at most 60 a second, the first change
// after a quiet spell at once, and again when the blink turns (267 ms each
// way, as a VGA adapter shows it). Every backend that draws frames keeps
// one; it holds the timing only, the drawing is the backend's.
#pragma once

#include <algorithm>
#include <chrono>

#include "screen/backend.h"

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
  bool Due(Duration now, bool blinking) {
    if (blinking && BlinkOn(now) != blink_on_) wanted_ = true;
    return wanted_ && now >= next_;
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
  Duration NextDue(Duration now, bool blinking) const {
    Duration due = wanted_ ? next_ : Duration::max();
    if (blinking) due = std::min(due, (now / kBlinkHalf + 1) * kBlinkHalf);
    return due;
  }

 private:
  Duration next_{0};
  bool wanted_ = true;
  bool blink_on_ = true;
};

}  // namespace kov
