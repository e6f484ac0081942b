#include "term/queries.h"

#include <charconv>
#include <cstdlib>
#include <vector>

namespace kov {

namespace {

// Terminals known by their XTVERSION answer. A terminal stands here only
// for what was seen of it: xterm 379 (Debian 12's), run under Xvfb,
// repeated a box-drawing glyph, a block, an accented letter and an ASCII
// letter alike with REP, and reported a 24-bit colour back through
// DECRQSS. tmux 3.3a repeats only ASCII characters and GNU screen 4.9 none,
// so neither is here; nor is any version not seen.
struct KnownTerminal {
  std::string_view prefix;  // the answer's text up to the version
  std::string_view since;   // the first version seen to do it, dotted
  bool repeats_any_char;    // REP of any character
  bool direct_colour;       // 24-bit colour (SGR 38;2 and 48;2)
};

constexpr KnownTerminal kKnownTerminals[] = {
    // prefix    since   REP   24-bit
    {"XTerm(", "379", true, true},
};

// "0.26.5" as numbers, up to the first character that is neither a digit
// nor a dot.
std::vector<int> VersionNumbers(std::string_view text) {
  std::vector<int> out;
  while (!text.empty()) {
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{}) break;
    out.push_back(n);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (text.empty() || text[0] != '.') break;
    text.remove_prefix(1);
  }
  return out;
}

const KnownTerminal* Known(std::string_view version) {
  for (const KnownTerminal& t : kKnownTerminals) {
    if (!version.starts_with(t.prefix)) continue;
    const std::vector<int> have = VersionNumbers(version.substr(t.prefix.size()));
    if (!have.empty() && have >= VersionNumbers(t.since)) return &t;
  }
  return nullptr;
}

bool StartsWith(const char* s, std::string_view prefix) {
  return s && std::string_view(s).starts_with(prefix);
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

std::string StartupQueryBytes() {
  std::string out;
  for (const StartupQuery& q : kStartupQueries) out += q.bytes;
  return out;
}

// Screen first: started inside tmux, screen inherits TMUX, and tmux inside
// screen STY, so with both set either may be the inner one, and screen's
// rules (no mouse, no 24-bit colour, no erase in colour) are safe in both.
Multiplexer MultiplexerFromEnvironment() {
  const char* term = std::getenv("TERM");
  if (Set("STY")) return Multiplexer::kScreen;
  if (Set("TMUX") || StartsWith(term, "tmux")) return Multiplexer::kTmux;
  if (StartsWith(term, "screen")) return Multiplexer::kScreen;
  return Multiplexer::kNone;
}

bool TerminalAnswers::Take(const InputEvent& e) {
  if (e.kind != InputEvent::Kind::kReport) return false;
  if (e.final == 'P' && e.text.starts_with(">|")) {  // XTVERSION: DCS > | text ST
    version_ = e.text.substr(2);
    return true;
  }
  if (e.marker == '>' && e.final == 'c') {  // DA2: CSI > class ; version ; rom c
    da2_class_ = 0;
    std::from_chars(e.text.data(), e.text.data() + e.text.size(), da2_class_);
    return true;
  }
  if (e.marker == '?' && e.final == 'c') {  // DA1: CSI ? ... c
    complete_ = true;
    return true;
  }
  return false;
}

Multiplexer TerminalAnswers::multiplexer() const {
  if (version_.starts_with("tmux ") || da2_class_ == 84) return Multiplexer::kTmux;
  if (da2_class_ == 83) return Multiplexer::kScreen;  // 'S'
  return Multiplexer::kNone;
}

bool TerminalAnswers::RepeatsAnyChar() const {
  return VersionRepeatsAnyChar(version_);
}

bool TerminalAnswers::TakesDirectColour() const {
  return VersionTakesDirectColour(version_);
}

bool SizeReport(const InputEvent& e, int& rows, int& cols) {
  constexpr int kMostCells = 10000;
  if (e.kind != InputEvent::Kind::kReport || e.marker != 0 || e.final != 't') return false;
  int kind = 0, r = 0, c = 0;
  const char* p = e.text.c_str();
  const char* end = p + e.text.size();
  for (int* v : {&kind, &r, &c}) {
    const auto [next, ec] = std::from_chars(p, end, *v);
    if (ec != std::errc{}) return false;
    p = next < end && *next == ';' ? next + 1 : next;
  }
  if (p != end || kind != 8 || r < 1 || c < 1 || r > kMostCells || c > kMostCells) return false;
  rows = r;
  cols = c;
  return true;
}

bool VersionRepeatsAnyChar(std::string_view version) {
  const KnownTerminal* t = Known(version);
  return t && t->repeats_any_char;
}

bool VersionTakesDirectColour(std::string_view version) {
  const KnownTerminal* t = Known(version);
  return t && t->direct_colour;
}

}  // namespace kov
