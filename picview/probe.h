// Asks the terminal what it can draw. The environment alone cannot tell a
// sixel terminal from a plain one (both say TERM=xterm-256color), so the
// picture viewer sends queries and reads the answers (ST is the ESC backslash pair):
//   kitty graphics query  ESC_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA ST  -> ESC_Gi=31;OK ST
//                         (only where MayAskKitty)
//   cell size in pixels   ESC[16t                                -> ESC[6;height;width t
//   primary attributes    ESC[c                                  -> ESC[?class;attrs... c
// DA1 goes last: every terminal answers it, so its answer ends the wait
// even when the others are ignored. Attribute 4 in the DA1 answer is sixel.
#pragma once

#include <string>
#include <string_view>

#include "term/input_decoder.h"

namespace kov::picview {

enum class GraphicsMode { kSymbols, kSixel, kKitty };

struct ProbeResult {
  GraphicsMode mode = GraphicsMode::kSymbols;
  bool answered = false;  // the DA1 answer arrived
  int cell_width = 0;     // from the ESC[16t answer; 0 when not given
  int cell_height = 0;
};

// Whether the kitty graphics query may be sent: only to a terminal that
// says in its environment that it takes the protocol, with no multiplexer
// between. The query is an APC string, which tmux and GNU screen take as
// the window's title (and keep after the picture viewer ends), and which a
// terminal that does not know it may show.
bool MayAskKitty();

// The queries, in the order they are sent; the kitty one first, if asked.
std::string ProbeQuery(bool ask_kitty);

// Reads the answers as they arrive, in pieces of any size.
class ProbeParser {
 public:
  void Feed(std::string_view bytes);
  // True once the DA1 answer is complete: nothing more is coming.
  bool Done() const { return da1_seen_; }
  // The choice from the complete answers read so far.
  ProbeResult Result() const;

 private:
  void Take(const kov::InputEvent& e);

  // The answers come whole from the shared input decoder; a sequence split
  // across reads waits there for its end.
  InputDecoder decoder_;
  bool da1_seen_ = false;
  bool sixel_ = false;
  bool kitty_ = false;
  int cell_width_ = 0;
  int cell_height_ = 0;
};

// The whole decision as one pure step, from the bytes answered in one piece.
// `timed_out` says the wait ended on the clock, not on the DA1 answer. It
// needs no case of its own: the complete answers that did arrive still
// count (a kitty OK stands), a half-received one never does, and with none
// the mode is symbols.
ProbeResult DecideProbe(std::string_view answered, bool timed_out);

}  // namespace kov::picview
