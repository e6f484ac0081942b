// Watches the keyboard and mouse while a picture is shown and says when the
// reader has asked to leave: any key, or a press of a mouse button. Mouse
// releases, wheel turns and answers to the start-up queries that arrive late
// are not requests and are passed over.
#pragma once

#include <string_view>
#include <vector>

#include "picview/seq_scanner.h"

namespace kov::picview {

enum class InputEvent { kNone, kKey, kClick, kRelease };

class InputWatcher {
 public:
  // The strongest event in `bytes` (a key or click beats a release).
  InputEvent Feed(std::string_view bytes);
  // Ends a lone ESC once the Escape timeout has run out: it is a key.
  InputEvent Expire();
  bool Pending() const { return scanner_.Pending(); }

 private:
  static InputEvent Classify(const SeqToken& t);
  static InputEvent ClassifyCsi(const SeqToken& t);
  InputEvent Strongest() const;

  SeqScanner scanner_;
  std::vector<SeqToken> tokens_;
};

}  // namespace kov::picview
