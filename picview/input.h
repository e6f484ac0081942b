// Watches the keyboard and mouse while a picture is shown and says when the
// reader has asked to leave: any key, or a press of a mouse button. Mouse
// releases and motion, wheel turns and answers to the start-up queries that
// arrive late are not requests and are passed over. The terminal's bytes go
// through the reader's input decoder; one watcher serves the whole showing,
// so that it knows which buttons are down.
#pragma once

#include <optional>
#include <string_view>

#include "term/input_decoder.h"

namespace kov::picview {

enum class InputEvent { kNone, kKey, kClick, kRelease };

class InputWatcher {
 public:
  // The strongest event in `bytes`, arrived at `now` (a key or click beats
  // a release).
  InputEvent Feed(std::string_view bytes, Duration now);
  // Ends what waits once its time is up: a lone ESC is the Escape key.
  InputEvent Expire(Duration now);
  // When Expire has something to do, if anything waits.
  std::optional<Duration> Deadline() const { return decoder_.Deadline(); }

 private:
  InputEvent Strongest(const std::vector<kov::InputEvent>& events);
  InputEvent Classify(const kov::InputEvent& e);

  InputDecoder decoder_;
  int buttons_ = 0;  // down after the events read so far
};

}  // namespace kov::picview
