#include "picview/probe.h"

namespace kov::picview {

namespace {

constexpr std::string_view kQuery =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[c";

// The kitty answer is "Gi=31;OK" on success and "Gi=31;ERROR..." otherwise.
bool IsKittyOk(const SeqToken& t) {
  const std::string& p = t.payload;
  if (p.empty() || p[0] != 'G') return false;
  auto semi = p.find(';');
  if (semi == std::string::npos) return false;
  std::string_view keys = std::string_view(p).substr(1, semi - 1);
  bool ours = keys == "i=31" || keys.starts_with("i=31,");
  return ours && std::string_view(p).substr(semi + 1) == "OK";
}

// The first DA1 attribute is the device class; the rest list features.
bool ListsSixel(const SeqToken& t) {
  for (int i = 1; i < t.count; ++i) {
    if (t.params[i] == 4) return true;
  }
  return false;
}

}  // namespace

std::string_view ProbeQuery() {
  return kQuery;
}

void ProbeReader::Feed(std::string_view bytes) {
  tokens_.clear();
  scanner_.Feed(bytes, tokens_);
  for (const SeqToken& t : tokens_) Take(t);
}

void ProbeReader::Take(const SeqToken& t) {
  if (t.kind == SeqToken::Kind::kApc) {
    kitty_ = kitty_ || IsKittyOk(t);
  } else if (t.kind == SeqToken::Kind::kCsi && t.marker == '?' && t.byte == 'c') {
    da1_seen_ = true;
    sixel_ = ListsSixel(t);
  } else if (t.kind == SeqToken::Kind::kCsi && t.marker == 0 && t.byte == 't' && t.Param(0) == 6 &&
             t.count >= 3 && t.Param(1) > 0 && t.Param(2) > 0) {
    cell_height_ = t.Param(1);
    cell_width_ = t.Param(2);
  }
}

ProbeResult ProbeReader::Result() const {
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
  ProbeReader reader;
  reader.Feed(answered);
  return reader.Result();
}

}  // namespace kov::picview
