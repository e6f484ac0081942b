// The terminal probe: scripted answers in, the chosen drawing mode out.
#include "picview/probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kov::picview {
namespace {

struct ProbeCase {
  const char* name;
  std::string answered;
  bool timed_out;
  GraphicsMode mode;
  int cell_width = 0;
  int cell_height = 0;
};

const ProbeCase kProbeCases[] = {
    // name                answered                                        timeout mode
    {"Da1WithSixel", "\x1b[?62;4;22c", false, GraphicsMode::kSixel},
    {"Vt340Style", "\x1b[?63;1;2;3;4;6;8;9;15;22;29c", false, GraphicsMode::kSixel},
    {"Da1WithoutSixel", "\x1b[?62;22c", false, GraphicsMode::kSymbols},
    {"FourOnlyInsideOtherNumbers", "\x1b[?62;44;14c", false, GraphicsMode::kSymbols},
    {"ClassFourIsNoFeature", "\x1b[?4;6c", false, GraphicsMode::kSymbols},
    {"KittyOk", "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c", false, GraphicsMode::kKitty},
    {"KittyBeatsSixel", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", false, GraphicsMode::kKitty},
    {"KittyError", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;4c", false, GraphicsMode::kSixel},
    {"KittyOtherImageId", "\x1b_Gi=7;OK\x1b\\\x1b[?62c", false, GraphicsMode::kSymbols},
    {"KittyOkThenTimeout", "\x1b_Gi=31;OK\x1b\\", true, GraphicsMode::kKitty},
    {"NothingAnswered", "", true, GraphicsMode::kSymbols},
    {"HalfDa1WhenTimeUp", "\x1b[?62;4", true, GraphicsMode::kSymbols},
    {"KeysTypedMeanwhile", "x\x1b[A\x1b[?62;4c", false, GraphicsMode::kSixel},
    {"CellSize", "\x1b[6;20;10t\x1b[?62;4c", false, GraphicsMode::kSixel, 10, 20},
    {"CellSizeWithoutDa1", "\x1b[6;18;9t", true, GraphicsMode::kSymbols, 9, 18},
};

TEST(PicViewProbeTest, AnswersInOnePiece) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.name);
    ProbeResult r = DecideProbe(c.answered, c.timed_out);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.cell_width, c.cell_width);
    EXPECT_EQ(r.cell_height, c.cell_height);
  }
}

// Answers may arrive a byte at a time; the result must not depend on it,
// and the parser is done exactly when the DA1 answer's final byte is in.
TEST(PicViewProbeTest, AnswersByteByByte) {
  for (const ProbeCase& c : kProbeCases) {
    SCOPED_TRACE(c.name);
    ProbeParser parser;
    for (std::size_t i = 0; i < c.answered.size(); ++i) {
      EXPECT_FALSE(parser.Done()) << "done early at byte " << i;
      parser.Feed(c.answered.substr(i, 1));
    }
    EXPECT_EQ(parser.Done(), !c.timed_out);
    ProbeResult r = parser.Result();
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.cell_width, c.cell_width);
  }
}

// DA1 must go last so that its answer, which every terminal gives, ends
// the wait after the others had their chance.
// The kitty query, an APC string, goes only where it was asked for.
TEST(PicViewProbeQueryTest, AsksKittyAndCellSizeBeforeDa1) {
  std::string kitty = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
  for (bool ask_kitty : {true, false}) {
    std::string q = ProbeQuery(ask_kitty);
    ASSERT_EQ(q.rfind("\x1b[c"), q.size() - 3);
    EXPECT_EQ(q.find(kitty), ask_kitty ? 0u : std::string::npos);
    EXPECT_EQ(q.find("\x1b_"), ask_kitty ? 0u : std::string::npos);
    EXPECT_NE(q.find("\x1b[16t"), std::string::npos);
  }
}

// The environment that lets the kitty query out: kitty's own, with no
// multiplexer between (which would take the APC string as its title).
TEST(PicViewProbeQueryTest, AsksKittyOnlyOfAKittyTerminalWithNothingBetween) {
  struct Case {
    const char* term;
    const char* kitty_window;  // KITTY_WINDOW_ID, or none
    const char* tmux;          // TMUX, or none
    const char* sty;           // STY, or none
    bool ask;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, nullptr, nullptr, false},
      {"xterm-kitty", nullptr, nullptr, nullptr, true},
      {"xterm-256color", "1", nullptr, nullptr, true},
      {"xterm-kitty", "1", "/tmp/tmux-0/default,1,0", nullptr, false},
      {"tmux-256color", "1", nullptr, nullptr, false},
      {"xterm-kitty", nullptr, nullptr, "1.pts-0.host", false},
      {"screen.xterm-256color", "1", nullptr, nullptr, false},
  };
  const char* names[] = {"TERM", "KITTY_WINDOW_ID", "TMUX", "STY", "TERM_PROGRAM"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
  }
  for (const Case& c : cases) {
    const char* values[] = {c.term, c.kitty_window, c.tmux, c.sty, nullptr};
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(MayAskKitty(), c.ask)
        << c.term << (c.tmux ? " in tmux" : "") << (c.sty ? " in screen" : "");
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace
}  // namespace kov::picview
