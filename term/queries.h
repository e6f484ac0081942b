// What kov asks the terminal when it starts, in one table, and what the
// answers (the input decoder's reports) tell of it: which terminal it is,
// whether it repeats any character with REP, whether it takes 24-bit
// colour, whether it is a multiplexer. Also what the environment tells of
// a multiplexer before any answer comes. A pure class: no descriptor, no
// clock.
#pragma once

#include <string>
#include <string_view>

#include "term/input_decoder.h"
#include "term/sequences.h"

namespace kov {

// One query, sent in the table's order; a terminal answers in that order.
struct StartupQuery {
  const char* name;
  const char* bytes;
};

// DA1 comes last: every terminal answers it, so once its answer is in, a
// terminal that answers nothing else has nothing more to say.
inline constexpr StartupQuery kStartupQueries[] = {
    {"XTVERSION", "\x1b[>q"},  // name and version: DCS > | text ST
    {"DA2", "\x1b[>c"},        // secondary attributes: GNU screen is 83, tmux 84
    // The kitty keyboard protocol's flags, CSI ? flags u where it is had
    // (the terminal backend takes that answer).
    {"kitty keys", KOV_KITTY_KEYS_QUERY},
    {"DA1", "\x1b[c"},  // primary attributes: the end of the answers
};

// The table's queries as one string, to write in one go.
std::string StartupQueryBytes();

// A multiplexer between kov and the terminal, which answers for itself.
enum class Multiplexer { kNone, kTmux, kScreen };

// From the environment: STY or TMUX set, or a TERM of tmux's or screen's
// own (as after SSH from inside one); screen where both are set.
Multiplexer MultiplexerFromEnvironment();

class TerminalAnswers {
 public:
  // Takes a report of the input decoder; false when it answers none of
  // the start-up queries.
  bool Take(const InputEvent& e);
  // The DA1 answer came: every answer the terminal gives is in.
  bool Complete() const { return complete_; }
  // XTVERSION's text ("XTerm(379)", "tmux 3.3a"); empty without one.
  const std::string& Version() const { return version_; }
  // A multiplexer told by its answers.
  Multiplexer multiplexer() const;
  // The terminal has named itself as one known to repeat any character
  // with REP (ECMA-48's CSI n b), box-drawing glyphs and letters alike.
  bool RepeatsAnyChar() const;
  // The terminal has named itself as one that takes 24-bit colour.
  bool TakesDirectColour() const;

 private:
  bool complete_ = false;
  std::string version_;
  int da2_class_ = -1;
};

// The text area's size in cells from the answer to CSI 18 t, CSI 8 ; rows ;
// cols t: false when `e` is no such answer (or names no sane size).
bool SizeReport(const InputEvent& e, int& rows, int& cols);

// Whether a terminal's XTVERSION text ("XTerm(379)") names a known
// terminal at or after the version given for REP or for 24-bit colour.
bool VersionRepeatsAnyChar(std::string_view version);
bool VersionTakesDirectColour(std::string_view version);

}  // namespace kov
