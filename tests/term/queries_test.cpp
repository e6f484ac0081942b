// The start-up queries and what the terminal's answers, as the input
// decoder hands them on, tell of it; and the erase in colour read from
// the terminfo entries of the terminals kov meets.
#include "term/queries.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "term/input_decoder.h"
#include "term/termcaps.h"

namespace kov {
namespace {

// The answers a terminal gives, decoded as kov decodes its input.
TerminalAnswers Answered(std::string_view bytes) {
  InputDecoder decoder;
  TerminalAnswers answers;
  for (const InputEvent& e : decoder.Feed(bytes, Duration{0})) answers.Take(e);
  return answers;
}

TEST(QueriesTest, DaOneComesLast) {
  const std::string q = StartupQueryBytes();
  EXPECT_EQ(q.rfind("\x1b[c"), q.size() - 3);
  EXPECT_NE(q.find("\x1b[>q"), std::string::npos);
  EXPECT_NE(q.find("\x1b[>c"), std::string::npos);
}

TEST(QueriesTest, WhatTheAnswersTell) {
  struct Case {
    const char* name;
    std::string answer;
    const char* version;
    Multiplexer mux;
    bool repeats;
    bool direct;
    bool complete;
  };
  const Case cases[] = {
      {"xterm 379", "\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       "XTerm(379)", Multiplexer::kNone, true, true, true},
      {"a later xterm", "\x1bP>|XTerm(401)\x1b\\\x1b[?64c", "XTerm(401)", Multiplexer::kNone, true,
       true, true},
      {"an xterm not seen", "\x1bP>|XTerm(378)\x1b\\\x1b[?64c", "XTerm(378)", Multiplexer::kNone,
       false, false, true},
      {"tmux 3.3a", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", "tmux 3.3a",
       Multiplexer::kTmux, false, false, true},
      {"GNU screen 4.9", "\x1b[>83;40900;0c\x1b[?1;2c", "", Multiplexer::kScreen, false, false,
       true},
      {"libvterm", "\x1b[?1;2c", "", Multiplexer::kNone, false, false, true},
      {"a name like xterm's", "\x1bP>|XTermish(999)\x1b\\\x1b[?1c", "XTermish(999)",
       Multiplexer::kNone, false, false, true},
      {"no DA1 yet", "\x1bP>|XTerm(379)\x1b\\", "XTerm(379)", Multiplexer::kNone, true, true,
       false},
      {"an answer to nothing asked", "\x1b[6;16;8t", "", Multiplexer::kNone, false, false, false},
  };
  for (const Case& c : cases) {
    const TerminalAnswers a = Answered(c.answer);
    EXPECT_EQ(a.Version(), c.version) << c.name;
    EXPECT_EQ(a.multiplexer(), c.mux) << c.name;
    EXPECT_EQ(a.RepeatsAnyChar(), c.repeats) << c.name;
    EXPECT_EQ(a.TakesDirectColour(), c.direct) << c.name;
    EXPECT_EQ(a.Complete(), c.complete) << c.name;
  }
}

TEST(QueriesTest, SizeReports) {
  struct Case {
    std::string answer;
    bool size;
    int rows, cols;
  };
  const Case cases[] = {
      {"\x1b[8;40;80t", true, 40, 80},  {"\x1b[8;0;80t", false, 0, 0},
      {"\x1b[8;40t", false, 0, 0},      {"\x1b[4;640;480t", false, 0, 0},
      {"\x1b[8;40;80;1t", false, 0, 0}, {"\x1b[8;99999;80t", false, 0, 0},
  };
  for (const Case& c : cases) {
    InputDecoder decoder;
    const std::vector<InputEvent> events = decoder.Feed(c.answer, Duration{0});
    ASSERT_EQ(events.size(), 1u);
    int rows = 0, cols = 0;
    EXPECT_EQ(SizeReport(events[0], rows, cols), c.size) << c.answer.substr(1);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(cols, c.cols);
  }
}

// The innermost multiplexer by the environment: screen where both are set
// (screen inside tmux inherits TMUX; tmux inside screen, STY, and there
// screen's rules are safe too).
TEST(QueriesTest, MultiplexerFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* tmux;
    const char* sty;
    Multiplexer mux;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, nullptr, Multiplexer::kNone},
      {"xterm-256color", "/tmp/t,1,0", nullptr, Multiplexer::kTmux},
      {"tmux-256color", nullptr, nullptr, Multiplexer::kTmux},
      {"xterm-256color", nullptr, "1.pts-0.host", Multiplexer::kScreen},
      {"screen.xterm-256color", nullptr, nullptr, Multiplexer::kScreen},
      {"screen.xterm-256color", "/tmp/t,1,0", "1.pts-0.host", Multiplexer::kScreen},
      {"tmux-256color", "/tmp/t,1,0", "1.pts-0.host", Multiplexer::kScreen},
  };
  const char* names[] = {"TERM", "TMUX", "STY"};
  std::vector<std::optional<std::string>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
  }
  const auto put = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    put("TERM", c.term);
    put("TMUX", c.tmux);
    put("STY", c.sty);
    EXPECT_EQ(MultiplexerFromEnvironment(), c.mux)
        << c.term << (c.tmux ? " TMUX" : "") << (c.sty ? " STY" : "");
  }
  for (std::size_t i = 0; i < std::size(names); ++i)
    put(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

// xterm's entry has bce; screen's lack it, and so does Debian's
// tmux-256color; a TERM with no entry is taken as erasing in colour.
TEST(QueriesTest, EraseInColourFromTheEntry) {
  EXPECT_TRUE(ErasesInColour("xterm-256color"));
  EXPECT_FALSE(ErasesInColour("tmux-256color"));
  EXPECT_FALSE(ErasesInColour("screen"));
  EXPECT_FALSE(ErasesInColour("screen.xterm-256color"));
  EXPECT_TRUE(ErasesInColour("no-such-terminal-kov"));
  EXPECT_TRUE(EntryErasesInColour("not an entry"));
}

}  // namespace
}  // namespace kov
