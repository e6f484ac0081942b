#include "picview/probe.h"

#include "term/queries.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace kov::picview {

namespace {

constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kQuery =
    "\x1b[16t"
    "\x1b[c";

// Terminals that take the kitty graphics protocol, by what they put in the
// environment: TERM, or TERM_PROGRAM.
constexpr std::string_view kKittyTerms[] = {"xterm-kitty", "xterm-ghostty"};
constexpr std::string_view kKittyPrograms[] = {"WezTerm", "ghostty"};

std::string_view Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A report's parameters "62;4;22" as numbers; one that is not a number,
// or too large, counts as 0.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> out;
  for (;;) {
    const std::size_t semi = text.find(';');
    const std::string_view part = text.substr(0, semi);
    int n = 0;
    if (std::from_chars(part.data(), part.data() + part.size(), n).ec != std::errc{}) n = 0;
    out.push_back(n);
    if (semi == std::string_view::npos) return out;
    text.remove_prefix(semi + 1);
  }
}

// The kitty answer is "Gi=31;OK" on success and "Gi=31;ERROR..." otherwise.
bool IsKittyOk(const std::string& p) {
  if (p.empty() || p[0] != 'G') return false;
  auto semi = p.find(';');
  if (semi == std::string::npos) return false;
  std::string_view keys = std::string_view(p).substr(1, semi - 1);
  bool ours = keys == "i=31" || keys.starts_with("i=31,");
  return ours && std::string_view(p).substr(semi + 1) == "OK";
}

// The first DA1 attribute is the device class; the rest list features.
bool ListsSixel(const std::vector<int>& attributes) {
  for (std::size_t i = 1; i < attributes.size(); ++i) {
    if (attributes[i] == 4) return true;
  }
  return false;
}

}  // namespace

bool MayAskKitty() {
  if (MultiplexerFromEnvironment() != Multiplexer::kNone) return false;
  if (!Env("KITTY_WINDOW_ID").empty()) return true;
  for (std::string_view t : kKittyTerms) {
    if (Env("TERM").starts_with(t)) return true;
  }
  for (std::string_view p : kKittyPrograms) {
    if (Env("TERM_PROGRAM") == p) return true;
  }
  return false;
}

std::string ProbeQuery(bool ask_kitty) {
  return (ask_kitty ? std::string(kKittyQuery) : std::string()) + std::string(kQuery);
}

// The answers carry no time that matters: nothing here waits on the clock.
void ProbeParser::Feed(std::string_view bytes) {
  for (const kov::InputEvent& e : decoder_.Feed(bytes, Duration{0})) Take(e);
}

void ProbeParser::Take(const kov::InputEvent& e) {
  if (e.kind != kov::InputEvent::Kind::kReport) return;
  if (e.final == '_') {
    kitty_ = kitty_ || IsKittyOk(e.text);
  } else if (e.marker == '?' && e.final == 'c') {
    da1_seen_ = true;
    sixel_ = ListsSixel(Numbers(e.text));
  } else if (e.marker == 0 && e.final == 't') {
    const std::vector<int> n = Numbers(e.text);
    if (n.size() >= 3 && n[0] == 6 && n[1] > 0 && n[2] > 0) {
      cell_height_ = n[1];
      cell_width_ = n[2];
    }
  }
}

ProbeResult ProbeParser::Result() const {
  ProbeResult r;
  r.answered = da1_seen_;
  r.cell_width = cell_width_;
  r.cell_height = cell_height_;
  // A kitty answer is complete in itself and stands even when DA1 was
  // late; sixel is only known from a complete DA1 answer.
  if (kitty_) {
    r.mode = GraphicsMode::kKitty;
  } else if (da1_seen_ && sixel_) {
    r.mode = GraphicsMode::kSixel;
  }
  return r;
}

ProbeResult DecideProbe(std::string_view answered, [[maybe_unused]] bool timed_out) {
  ProbeParser parser;
  parser.Feed(answered);
  return parser.Result();
}

}  // namespace kov::picview
