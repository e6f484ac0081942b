// What kov reads of the terminal from its environment.
#include "term/termcaps.h"

#include <gtest/gtest.h>

namespace kov {
namespace {

// Runs a table of TERM and COLORTERM pairs through ColorModeFor and compares each result with the
// expected mode.
TEST(ColorModeTest, ChosenFromTermAndColorterm) {
  struct Case {
    // Null in either string stands for an unset variable, which the table keeps apart from an
    // empty one.
    const char* term;
    const char* colorterm;
    ColorMode expected;
  };
  // COLORTERM alone is not enough: "truecolor" lifts xterm-256color to kTrueColor, but leaves
  // linux and an unset TERM at k16.
  const Case cases[] = {
      // TERM            COLORTERM     mode
      {"xterm-256color", "truecolor", ColorMode::kTrueColor},
      {"xterm-256color", "24bit", ColorMode::kTrueColor},
      {"tmux-256color", nullptr, ColorMode::k256},
      {"screen-256color", "", ColorMode::k256},
      {"xterm-direct", nullptr, ColorMode::kTrueColor},
      {"xterm-kitty", nullptr, ColorMode::kTrueColor},
      {"xterm", nullptr, ColorMode::k16},
      {"linux", "truecolor", ColorMode::k16},
      {"vt100", nullptr, ColorMode::k16},
      {"dumb", nullptr, ColorMode::k16},
      {nullptr, "truecolor", ColorMode::k16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorModeFor(c.term, c.colorterm), c.expected)
        << (c.term ? c.term : "(unset)") << " / " << (c.colorterm ? c.colorterm : "(unset)");
  }
}

}  // namespace
}  // namespace kov
