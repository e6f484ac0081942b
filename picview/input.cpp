#include "picview/input.h"

namespace kov::picview {

namespace {

int Rank(InputEvent e) {
  switch (e) {
    case InputEvent::kNone:
      return 0;
    case InputEvent::kRelease:
      return 1;
    case InputEvent::kKey:
    case InputEvent::kClick:
      return 2;
  }
  return 0;
}

}  // namespace

InputEvent InputWatcher::Feed(std::string_view bytes, Duration now) {
  return Strongest(decoder_.Feed(bytes, now));
}

InputEvent InputWatcher::Expire(Duration now) {
  return Strongest(decoder_.Expire(now));
}

InputEvent InputWatcher::Strongest(const std::vector<kov::InputEvent>& events) {
  InputEvent best = InputEvent::kNone;
  for (const kov::InputEvent& e : events) {
    const InputEvent c = Classify(e);
    if (Rank(c) > Rank(best)) best = c;
  }
  return best;
}

// A mouse report is a press when a button goes down, a release when one
// comes up, and motion otherwise.
InputEvent InputWatcher::Classify(const kov::InputEvent& e) {
  switch (e.kind) {
    case kov::InputEvent::Kind::kKey:
      return InputEvent::kKey;
    case kov::InputEvent::Kind::kMouse: {
      const int pressed = e.buttons & ~buttons_, released = buttons_ & ~e.buttons;
      buttons_ = e.buttons;
      if (pressed) return InputEvent::kClick;
      return released ? InputEvent::kRelease : InputEvent::kNone;
    }
    case kov::InputEvent::Kind::kWheel:
    case kov::InputEvent::Kind::kFocusLost:
    case kov::InputEvent::Kind::kReport:  // a late answer to the probe
      return InputEvent::kNone;
  }
  return InputEvent::kNone;
}

}  // namespace kov::picview
