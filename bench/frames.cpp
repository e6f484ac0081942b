#include "bench/frames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "bench/streams.h"
#include "dos/conio.h"
#include "dos/test_backend.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "reader/viewer.h"
#include "screen/modes.h"

namespace kov::bench {

namespace {

using std::chrono::milliseconds;

// The terminal backend's frame interval.
constexpr Duration kFrameInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
constexpr int kDown = 80, kEscape = 27;

// Every state of the screen with the time it was drawn. The scripted clock
// calls back after each advance; what it finds then was drawn when the
// wait began, at the time of the previous call.
class Recorder {
 public:
  explicit Recorder(TestBackend& backend) : backend_(backend), last_(backend.Now()) {
    backend_.on_time = [this](Duration now) {
      Note(last_);
      last_ = now;
    };
  }
  ~Recorder() { backend_.on_time = nullptr; }

  // The screen as it is now, when drawing ended without a wait.
  void Finish() { Note(last_); }

  // The frames a presenter that sends the latest state at most once per
  // frame interval would have sent: a state replaced before its turn came
  // is never seen.
  std::vector<TextScreen> Frames() const {
    std::vector<TextScreen> frames;
    Duration next = Duration::min();
    for (std::size_t i = 0; i < states_.size(); ++i) {
      const Duration at = std::max(states_[i].first, next);
      if (i + 1 < states_.size() && at >= states_[i + 1].first) continue;
      frames.push_back(states_[i].second);
      next = at + kFrameInterval;
    }
    return frames;
  }

  // The last state drawn before `t`, and the first from `t` on.
  const TextScreen& Before(Duration t) const {
    const TextScreen* found = nullptr;
    for (const auto& [at, screen] : states_) {
      if (at < t) found = &screen;
    }
    if (!found) throw std::runtime_error("nothing drawn before the key");
    return *found;
  }
  const TextScreen& After(Duration t) const {
    for (const auto& [at, screen] : states_) {
      if (at >= t) return screen;
    }
    throw std::runtime_error("nothing drawn after the key");
  }

 private:
  void Note(Duration at) {
    if (states_.empty() || states_.back().second != Screen()) states_.emplace_back(at, Screen());
  }

  TestBackend& backend_;
  Duration last_;
  std::vector<std::pair<Duration, TextScreen>> states_;
};

// The article viewer on menu 4's first entry, one Down, then Escape.
void ReadArticle(TestBackend& backend, Screens& out) {
  currentmenu = 4;
  currentselect = 1;
  const Duration down = backend.Now() + milliseconds(100);
  backend.ExtKey(down, kDown);
  backend.Key(down + milliseconds(200), kEscape);
  Recorder recorder(backend);
  ShowArticle();
  recorder.Finish();
  out.article = recorder.Before(down);
  out.article_down = recorder.After(down);
}

// Each art page through standard output onto a cleared 80x25 screen.
void DrawArt(TestBackend& backend, const std::string& data_file, Screens& out) {
  const std::string dat = ReadWholeFile(data_file);
  for (int entry = 1; entry <= 3; ++entry) {
    const std::string page = ArtPage(dat, entry);
    textbackground(0);
    clrscr();
    LowRes();
    WriteStdout(page.data(), page.size());
    backend.RunUntil(backend.Now() + std::chrono::seconds(1));
    const auto lfs = static_cast<std::size_t>(std::count(page.begin(), page.end(), '\n'));
    out.art.push_back({Screen(), page.size() + lfs});
  }
}

}  // namespace

Screens DrawScreens(const std::string& data_file) {
  Screens out;
  TestConsole console;
  dfp = std::fopen(data_file.c_str(), "rb");
  if (!dfp) throw std::runtime_error("cannot open " + data_file);
  Mouse = 0;  // the pointer is not drawn before a terminal's first mouse report
  currentmenu = 3;
  currentselect = 1;
  InitVars();
  _setcursortype(0);  // as start-up leaves it for the menus and the article viewer
  HighRes();
  DrawMainMenu();
  out.main_menu = Screen();
  currentselect = 2;
  DrawMenuSelects();
  out.next_entry = Screen();
  currentselect = 1;
  DrawMenuSelects();
  {
    Recorder recorder(console.backend());
    ChangeMenu(4);
    recorder.Finish();
    out.menu_change = recorder.Frames();
  }
  ReadArticle(console.backend(), out);
  DrawArt(console.backend(), data_file, out);
  std::fclose(dfp);
  dfp = nullptr;
  currentmenu = currentselect = 1;
  InitVars();
  return out;
}

}  // namespace kov::bench
