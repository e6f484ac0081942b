// The input decoder: what each terminal family sends, split reads, the
// Escape timeout, sequences to swallow, and mouse reports.
#include "term/input_decoder.h"
#include "dos/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov {

void PrintTo(const InputEvent& e, std::ostream* os) {
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      *os << (e.extended ? "Ext(" : "Key(") << int{e.code} << ")";
      break;
    case InputEvent::Kind::kMouse:
      *os << "Mouse(" << e.col << "," << e.row << "," << e.buttons << ")";
      break;
    case InputEvent::Kind::kWheel:
      *os << "Wheel(" << e.col << "," << e.row << "," << e.buttons << "," << e.notches << ")";
      break;
    case InputEvent::Kind::kFocusLost:
      *os << "FocusLost";
      break;
    case InputEvent::Kind::kReport:
      *os << "Report(" << (e.marker ? e.marker : ' ') << e.final << ",\"" << e.text << "\")";
      break;
  }
}

namespace {

using std::chrono::milliseconds;
using Events = std::vector<InputEvent>;

InputEvent K(int c) {
  return InputEvent::Key(static_cast<std::uint8_t>(c));
}
InputEvent X(int scan) {
  return InputEvent::Ext(static_cast<std::uint8_t>(scan));
}
InputEvent R(char marker, char final, const char* text) {
  return InputEvent::Report(marker, final, text);
}
// A key as the terminal marks it.
InputEvent Marked(InputEvent e, KeyPress press) {
  e.press = press;
  return e;
}
InputEvent Rep(InputEvent e) {
  return Marked(e, KeyPress::kRepeat);
}

struct Case {
  const char* family;
  std::string bytes;
  Events expected;
};

// Key sequences as the terminals send them, by family.
const std::vector<Case>& KeyCases() {
  static const std::vector<Case> cases = {
      // family     bytes                expected
      {"plain", "a", {K('a')}},
      {"plain", "Z~", {K('Z'), K('~')}},
      {"plain", "\r", {K(13)}},
      {"plain", "\n", {K(13)}},
      {"plain", "\x7f", {K(8)}},
      {"plain", "\x08", {K(8)}},
      {"plain", "\t", {K(9)}},
      {"plain", "\x01\x1a", {K(1), K(26)}},
      {"plain", std::string(1, '\0'), {X(3)}},
      {"utf-8", "\xc3\xa9", {K(0x82)}},      // é
      {"utf-8", "\xe2\x96\x91", {K(0xB0)}},  // ░
      {"utf-8", "\xe2\x82\xac", {}},         // € is not in CP437
      {"utf-8",
       "\xff"
       "a",
       {K('a')}},  // not UTF-8 at all
      {"alt", "\x1bx", {X(45)}},
      {"alt",
       "\x1b"
       "A",
       {X(30)}},
      {"alt", "\x1bq\x1bm", {X(16), X(50)}},
      {"alt",
       "\x1b"
       "1",
       {X(120)}},
      {"alt", "\x1b\xc3\xa9", {}},
      {"xterm",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {X(kScanUp), X(kScanDown), X(kScanRight), X(kScanLeft)}},
      {"xterm",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {X(kScanUp), X(kScanDown), X(kScanRight), X(kScanLeft)}},
      {"xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {X(kScanHome), X(kScanEnd), X(kScanHome), X(kScanEnd)}},
      {"xterm",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {X(kScanIns), X(kScanDel), X(kScanPgUp), X(kScanPgDn)}},
      {"xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X(kScanF1), X(60), X(61), X(62)}},
      {"xterm", "\x1b[15~\x1b[17~\x1b[21~", {X(63), X(64), X(68)}},
      {"xterm", "\x1b[23~\x1b[24~", {X(133), X(134)}},
      {"xterm", "\x1b[1;5D\x1b[1;5C", {X(115), X(116)}},
      {"xterm", "\x1b[1;5H\x1b[1;5F", {X(119), X(117)}},
      {"xterm", "\x1b[5;5~\x1b[6;5~", {X(132), X(118)}},
      {"xterm", "\x1b[1;2P\x1b[21;2~", {X(84), X(93)}},
      {"xterm", "\x1b[1;5P\x1b[21;5~", {X(94), X(103)}},
      {"xterm", "\x1b[1;3P\x1b[21;3~", {X(104), X(113)}},
      {"xterm", "\x1b[1;2A\x1b[Z", {X(kScanUp), X(15)}},
      {"xterm", "\x1bO2P\x1bO5D", {X(84), X(115)}},
      {"xterm", "\x1bOM\x1bOp\x1bOk", {K(13), K('0'), K('+')}},
      {"tmux", "\x1b[1~\x1b[4~", {X(kScanHome), X(kScanEnd)}},
      {"rxvt", "\x1b[7~\x1b[8~", {X(kScanHome), X(kScanEnd)}},
      {"rxvt", "\x1b[11~\x1b[14~", {X(kScanF1), X(62)}},
      {"rxvt", "\x1b[7^\x1b[8^", {X(119), X(117)}},
      {"rxvt", "\x1b[5^\x1b[6^", {X(132), X(118)}},
      {"rxvt", "\x1b[11^\x1b[21^", {X(94), X(103)}},
      {"rxvt", "\x1b[2$\x1b[23$", {X(kScanIns), X(135)}},
      {"rxvt", "\x1b[11@", {X(94)}},
      {"rxvt", "\x1b[25~\x1b[34~", {X(86), X(93)}},
      {"rxvt", "\x1bOd\x1bOc", {X(115), X(116)}},
      {"rxvt", "\x1b[a\x1b[d", {X(kScanUp), X(kScanLeft)}},
      {"linux", "\x1b[[A\x1b[[E", {X(kScanF1), X(63)}},
      // The kitty keyboard protocol with event types: a press as before, a
      // repeat marked, a release dropped; Escape, Ctrl and Alt keys and the
      // keypad in CSI u.
      {"kitty", "\x1b[C\x1b[1;1:2C\x1b[1;1:3C", {X(kScanRight), Rep(X(kScanRight))}},
      {"kitty", "\x1b[1;1:1B\x1b[1;5:2D", {Marked(X(kScanDown), KeyPress::kPress), Rep(X(115))}},
      {"kitty", "\x1b[6~\x1b[6;1:2~\x1b[6;1:3~", {X(kScanPgDn), Rep(X(kScanPgDn))}},
      {"kitty", "\x1b[H\x1b[1;1:2F\x1b[1;129A", {X(kScanHome), Rep(X(kScanEnd)), X(kScanUp)}},
      {"kitty", "\x1b[27u\x1b[27;1:3u", {K(27)}},
      {"kitty", "y\x1b[121;1:3u\x1b[13;1:3u", {K('y')}},
      {"kitty", "\x1b[99;5u\x1b[108;5u\x1b[122;5u\x1b[92;5u", {K(3), K(12), K(26), K(28)}},
      {"kitty", "\x1b[32;5u\x1b[120;3u\x1b[97;2u", {X(3), X(45), K('A')}},
      {"kitty", "\x1b[9;2u\x1b[127u\x1b[13u\x1b[9u", {X(15), K(8), K(13), K(9)}},
      {"kitty",
       "\x1b[57419u\x1b[57420;1:2u\x1b[57421u\x1b[57414u\x1b[57399u\x1b[57441u",
       {X(kScanUp), Rep(X(kScanDown)), X(kScanPgUp), K(13), K('0')}},
      {"kitty", "\x1b[?3uq", {R('?', 'u', "3"), K('q')}},  // the answer to CSI ? u
      // Answers to queries come whole as reports; what is neither a key nor
      // an answer is swallowed whole.
      {"report", "\x1b[?1;2cq", {R('?', 'c', "1;2"), K('q')}},                      // DA1
      {"report", "\x1b[>1;2;3cq", {R('>', 'c', "1;2;3"), K('q')}},                  // DA2
      {"report", "\x1b[6;16;8tq", {R(0, 't', "6;16;8"), K('q')}},                   // cell size
      {"report", "\x1b[0nq", {R(0, 'n', "0"), K('q')}},                             // DSR
      {"report", "\x1b[?2004;1$yq", {R('?', 'y', "2004;1$"), K('q')}},              // DECRPM
      {"report", "\x1b]11;rgb:0/0/0\x07q", {R(0, ']', "11;rgb:0/0/0"), K('q')}},    // OSC, BEL
      {"report", "\x1b]11;rgb:0/0/0\x1b\\q", {R(0, ']', "11;rgb:0/0/0"), K('q')}},  // OSC, ST
      {"report", "\x1bP1$r0m\x1b\\q", {R(0, 'P', "1$r0m"), K('q')}},                // DCS
      {"report", "\x1b_Gi=1;OK\x1b\\q", {R(0, '_', "Gi=1;OK"), K('q')}},            // APC
      {"swallow", "\x1b[12;40Rq", {K('q')}},                 // CPR, as Ctrl+F3 would be
      {"swallow", "\x1b[Iq", {K('q')}},                      // focus in
      {"swallow", "\x1b[99~\x1b[200~\x1b[1;5Eq", {K('q')}},  // unmapped keys
  };
  return cases;
}

std::string Describe(const Case& c) {
  std::string s = std::string(c.family) + " ";
  for (unsigned char b : c.bytes) {
    s += b == 0x1b               ? std::string("ESC")
         : b < 0x20 || b >= 0x7f ? "\\x" + std::to_string(b)
                                 : std::string(1, b);
  }
  return s;
}

TEST(InputDecoderTest, KeysOfEachTerminalFamily) {
  for (const Case& c : KeyCases()) {
    InputDecoder d;
    Events got = d.Feed(c.bytes, milliseconds(0));
    const Events late = d.Expire(milliseconds(1000));
    got.insert(got.end(), late.begin(), late.end());
    EXPECT_EQ(got, c.expected) << Describe(c);
  }
}

// A read boundary anywhere, or one byte a read, changes nothing: no
// Escape and no stray characters.
TEST(InputDecoderTest, SplitReadsDecodeAlike) {
  for (const Case& c : KeyCases()) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      InputDecoder d;
      Events got = d.Feed(c.bytes.substr(0, cut), milliseconds(0));
      const Events rest = d.Feed(c.bytes.substr(cut), milliseconds(40));
      got.insert(got.end(), rest.begin(), rest.end());
      const Events late = d.Expire(milliseconds(1000));
      got.insert(got.end(), late.begin(), late.end());
      EXPECT_EQ(got, c.expected) << Describe(c) << " cut at " << cut;
    }
    InputDecoder d;
    Events got;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      const Events e = d.Feed(c.bytes.substr(i, 1), milliseconds(10 * static_cast<int>(i)));
      got.insert(got.end(), e.begin(), e.end());
    }
    const Events late = d.Expire(milliseconds(10000));
    got.insert(got.end(), late.begin(), late.end());
    EXPECT_EQ(got, c.expected) << Describe(c) << " byte by byte";
  }
}

TEST(InputDecoderTest, EscapeOnlyAfterTheTimeout) {
  InputDecoder d;
  const auto t0 = milliseconds(500);
  EXPECT_TRUE(d.Feed("\x1b", t0).empty());
  EXPECT_EQ(d.Deadline(), t0 + InputDecoder::kEscapeTimeout);
  EXPECT_TRUE(d.Expire(t0 + milliseconds(99)).empty());
  EXPECT_EQ(d.Expire(t0 + milliseconds(100)), Events{K(27)});
  EXPECT_FALSE(d.Deadline().has_value());
  EXPECT_TRUE(d.Expire(t0 + milliseconds(500)).empty());
}

// At the far end of the clock the deadline stops at the last instant
// instead of wrapping round to the past.
TEST(InputDecoderTest, DeadlineSaturatesAtTheEndOfTime) {
  InputDecoder d;
  const Duration late = Duration::max() - milliseconds(1);
  EXPECT_TRUE(d.Feed("\x1b", late).empty());
  EXPECT_EQ(d.Deadline(), Duration::max());
  EXPECT_TRUE(d.Expire(late).empty());
  EXPECT_EQ(d.Expire(Duration::max()), Events{K(27)});
}

TEST(InputDecoderTest, EscapeTimeoutCases) {
  struct TimedCase {
    const char* what;
    std::string first;
    int gap_ms;  // until `second` arrives
    std::string second;
    Events expected;  // after a late Expire
  };
  const TimedCase cases[] = {
      {"sequence completed in time", "\x1b", 99, "[A", {X(kScanUp)}},
      {"letter in time is Alt", "\x1b", 99, "x", {X(45)}},
      {"letter too late", "\x1b", 100, "x", {K(27), K('x')}},
      {"Escape twice in one read", "\x1b\x1b", 0, "", {K(27), K(27)}},
      {"ESC O alone is Alt+O", "\x1bO", 0, "", {X(24)}},
      {"ESC [ alone is dropped", "\x1b[", 0, "", {}},
      {"unfinished sequence is dropped", "\x1b[1;", 200, "q", {K('q')}},
      {"unfinished UTF-8 is dropped", "\xe2\x96", 200, "q", {K('q')}},
  };
  for (const TimedCase& c : cases) {
    InputDecoder d;
    Events got = d.Feed(c.first, milliseconds(0));
    Events e = d.Feed(c.second, milliseconds(c.gap_ms));
    got.insert(got.end(), e.begin(), e.end());
    e = d.Expire(milliseconds(c.gap_ms + 1000));
    got.insert(got.end(), e.begin(), e.end());
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// A sequence of more than kMaxSequence bytes is dropped, whether it comes
// in pieces or whole in one read; one of exactly that many is not.
TEST(InputDecoderTest, OverlongSequencesAreDroppedWhole) {
  const std::string digits(InputDecoder::kMaxSequence + 50, '1');
  const std::string text(InputDecoder::kMaxSequence * 3, 'x');
  // A report of 256 bytes (ESC [, 253 digits, t) and one of 257.
  const std::string longest(InputDecoder::kMaxSequence - 3, '1');
  const struct {
    std::string bytes;
    Events expected;
  } cases[] = {
      {"\x1b[" + digits + "Aq", {K('q')}},
      {"\x1b]0;" + text + "\x07q", {K('q')}},
      {"\x1bP" + text + "\x1b\\q", {K('q')}},
      {"\x1b[" + longest + "tq", {InputEvent::Report(0, 't', longest), K('q')}},
      {"\x1b[" + longest + "1tq", {K('q')}},
      {"\x1bO" + longest + "1Pq", {K('q')}},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{100}, c.bytes.size()}) {
      InputDecoder d;
      Events got;
      for (std::size_t i = 0; i < c.bytes.size(); i += piece) {
        const Events e = d.Feed(c.bytes.substr(i, piece), milliseconds(static_cast<int>(i / 100)));
        got.insert(got.end(), e.begin(), e.end());
      }
      EXPECT_EQ(got, c.expected) << c.bytes.substr(0, 8) << " of " << c.bytes.size()
                                 << " bytes in pieces of " << piece;
    }
  }
}

TEST(InputDecoderTest, MouseReports) {
  using M = InputEvent;
  struct MouseCase {
    const char* what;
    std::string bytes;
    Events expected;
  };
  const MouseCase cases[] = {
      {"left press and release",
       "\x1b[<0;10;5M\x1b[<0;10;5m",
       {M::Mouse(10, 5, 1), M::Mouse(10, 5, 0)}},
      {"right and middle", "\x1b[<2;1;1M\x1b[<1;1;1M", {M::Mouse(1, 1, 2), M::Mouse(1, 1, 6)}},
      {"release of one of two",
       "\x1b[<0;3;4M\x1b[<2;3;4M\x1b[<2;3;4m",
       {M::Mouse(3, 4, 1), M::Mouse(3, 4, 3), M::Mouse(3, 4, 1)}},
      {"drag keeps the button",
       "\x1b[<0;3;4M\x1b[<32;4;4M",
       {M::Mouse(3, 4, 1), M::Mouse(4, 4, 1)}},
      {"motion without button clears a lost release",
       "\x1b[<0;3;4M\x1b[<35;80;50M",
       {M::Mouse(3, 4, 1), M::Mouse(80, 50, 0)}},
      {"wheel notches, no button",
       "\x1b[<64;3;4M\x1b[<65;3;4M\x1b[<0;3;4M",
       {M::Wheel(3, 4, 0, -1), M::Wheel(3, 4, 0, 1), M::Mouse(3, 4, 1)}},
      {"wheel with a button held",
       "\x1b[<0;3;4M\x1b[<65;5;6M",
       {M::Mouse(3, 4, 1), M::Wheel(5, 6, 1, 1)}},
      {"sideways wheel and wheel releases are nothing",
       "\x1b[<66;3;4M\x1b[<67;3;4M\x1b[<65;3;4m",
       {}},
      {"X10 wheel", "\x1b[M`#$\x1b[Ma#$", {M::Wheel(3, 4, 0, -1), M::Wheel(3, 4, 0, 1)}},
      {"modifier bits ignored", "\x1b[<16;7;8M", {M::Mouse(7, 8, 1)}},
      {"focus lost releases",
       "\x1b[<0;3;4M\x1b[O\x1b[<2;3;4M",
       {M::Mouse(3, 4, 1), M::FocusLost(), M::Mouse(3, 4, 2)}},
      {"X10 form", "\x1b[M *%\x1b[M#*%", {M::Mouse(10, 5, 1), M::Mouse(10, 5, 0)}},
  };
  for (const MouseCase& c : cases) {
    InputDecoder d;
    EXPECT_EQ(d.Feed(c.bytes, milliseconds(0)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace kov
