// A long random walk through kov: keys and mouse events on every screen
// (menus, articles, art pages, the picture viewer), the same walk from the
// same seed, with the screen, the process and its memory checked on the way.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "reader/frame.h"
#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kWalk = 90s;
constexpr auto kCheckEvery = 5s;
// Growth is measured from the first check after this.
constexpr auto kWarmUp = 60s;
constexpr long kGrowthKb = 400;
constexpr long kMemoryBoundKb = 16 * 1024;
constexpr unsigned kSeed = 20240607;
// Menus whose first entry is the picture, an art page and an article.
constexpr int kTour[] = {2, 1, 4};

// One user: looks at the screen, then does one thing a user could do there.
// Escape goes only to the article viewer and the art prompt, where it
// closes them, never to the main menu, which it would leave.
class Walker {
 public:
  Walker(Session& s, unsigned seed) : s_(s), gen_(seed) {}

  void Step() {
    switch (WhatIsShown(s_)) {
      case Shown::kMainMenu:
        ++visits_["main menu"];
        OnMenu();
        break;
      case Shown::kArticle:
        ++visits_["article"];
        OnArticle();
        break;
      case Shown::kArtPrompt:
        ++visits_["art page"];
        OnArtPrompt();
        break;
      default:
        OnOther();
        break;
    }
  }

  // Brings the walk to a screen it knows, clicking the picture viewer
  // away; false when none comes.
  bool Settle() {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      const Shown now = WhatIsShown(s_);
      if (now == Shown::kMainMenu || now == Shown::kArticle || now == Shown::kArtPrompt) {
        return true;
      }
      if (now != Shown::kOther) return false;
      OnOther();
    }
    return false;
  }

  // From a known screen back to the main menu.
  bool ToMenu() {
    if (!Settle()) return false;
    if (WhatIsShown(s_) == Shown::kArticle) Key("Enter");
    if (WhatIsShown(s_) == Shown::kArtPrompt) Send(" ");
    return s_.WaitFor([&] { return WhatIsShown(s_) == Shown::kMainMenu; }, kKovTimeout);
  }

  // Opens entry 1 of `menu` from wherever the walk is. A change of menu
  // makes entry 1 current, so the way leads through the next menu first.
  // A click of the walk's into the pop-up may have started an entry that a
  // loaded machine is still bringing up when the visit begins; its screen
  // then comes instead of the menu, and the visit starts once more from it.
  bool Visit(int menu) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!ToMenu()) return false;
      if (OpenThrough(menu)) {
        Key("Enter");
        Leaves(Shown::kMainMenu);
        return true;
      }
      if (WhatIsShown(s_) == Shown::kMainMenu) return false;
      Note("visit interrupted by another screen; again");
    }
    return false;
  }

  // Steps taken on each screen.
  const std::map<std::string, int>& visits() const { return visits_; }

  // The last things the walk did, oldest first, for a failure's message.
  std::string Trail() const {
    std::string out;
    for (const std::string& step : trail_) out += "  " + step + "\n";
    return out;
  }

 private:
  void Note(std::string step) {
    const auto ms = std::chrono::duration_cast<Millis>(Clock::now() - born_).count();
    trail_.push_back(std::to_string(ms) + " ms: " + std::move(step));
    if (trail_.size() > 16) trail_.pop_front();
  }
  void Key(const char* name) {
    Note(std::string("key ") + name);
    s_.Key(name);
  }
  void Send(const char* bytes) {
    Note(std::string("send \"") + bytes + "\"");
    s_.Send(bytes);
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  int Between(int lo, int hi) { return lo + Pick(hi - lo + 1); }

  void Click(int col, int row, int button = kLeftButton) {
    Note("click " + std::to_string(col) + "," + std::to_string(row) + " button " +
         std::to_string(button));
    s_.MouseSgr(col, row, button, true);
    s_.MouseSgr(col, row, button, false);
  }

  // Menu `menu` open, its pop-up grown, by way of the next menu: each
  // click on a caption waits for what it opens, however long that takes.
  bool OpenThrough(int menu) {
    for (int m : {menu % 9 + 1, menu}) {
      Click(kCaptionCol[m - 1], 49);
      if (!s_.WaitFor([&] { return PopUpOpen(s_, m); }, kKovTimeout)) return false;
    }
    return true;
  }

  // Until the screen is no longer `from`.
  void Leaves(Shown from) {
    s_.WaitFor([&] { return WhatIsShown(s_) != from; }, kKovTimeout);
  }

  void OnMenu() {
    static const char* const kKeys[] = {"Up", "Down", "Down", "Left", "Right", "Right"};
    switch (Pick(10)) {
      case 0:
      case 1:
      case 2: {
        // Each moves the entry or the menu. The walk waits to see it (and
        // the pop-up grown), so that no key of its own still waits in kov
        // when it goes on: a click would be handled before it.
        const Shot before = Snapshot(s_, 2);
        Key(kKeys[Pick(std::size(kKeys))]);
        s_.WaitFor([&] { return Snapshot(s_, 2) != before && PopUpBox(s_); }, kKovTimeout);
        break;
      }
      case 3:
        Key(Pick(2) ? "Enter" : "Space");  // opens the entry, however slowly
        Leaves(Shown::kMainMenu);
        return;
      case 4:
      case 5:
        s_.MouseMove(Between(1, 80), Between(1, 50));
        break;
      case 6: {
        // A caption (any of its letters), opening its menu unless it is open.
        const int menu = 1 + Pick(9);
        const bool opens = !MenuOpen(s_, menu);
        Click(kCaptionCol[menu - 1] + Pick(4), 49);
        if (opens) s_.WaitFor([&] { return PopUpOpen(s_, menu); }, kKovTimeout);
        break;
      }
      case 7:
        s_.MouseMove(Between(30, 50), Between(27, 45));  // over the titles
        break;
      case 8: {
        // Around the pop-up: inside it (its frame too) the entry runs.
        const int col = Between(30, 50), row = Between(28, 44);
        const std::optional<Box> box = PopUpBox(s_);
        Click(col, row);
        if (box && box->Holds(col, row)) {
          Leaves(Shown::kMainMenu);
          return;
        }
        break;
      }
      default:
        Click(Between(1, 80), Between(2, 24));  // the logo: nothing
        break;
    }
    s_.WaitQuiet(Millis(Between(20, 200)), kKovTimeout);
  }

  void OnArticle() {
    static const char* const kKeys[] = {"Up", "Down", "Down", "PgUp", "PgDn", "Home", "End"};
    const int choice = Pick(20);
    if (choice < 9) {
      Key(kKeys[Pick(std::size(kKeys))]);
    } else if (choice < 12) {
      const FrameLabel& label = Pick(2) ? kUpLabel : kDownLabel;
      Click(Between(label.first, label.last), TermRow(s_, label.row));
    } else if (choice < 14) {
      // the bar in the right-hand column
      Click(kTrackColumn, TermRow(s_, Between(1, kTrackDownRow)));
    } else if (choice < 16) {
      s_.MouseMove(Between(1, 80), TermRow(s_, Between(1, 25)));
    } else {
      Close();
      return;
    }
    s_.WaitQuiet(Millis(Between(20, 150)), kKovTimeout);
  }

  void Close() {
    switch (Pick(6)) {
      case 0:
        Key("Escape");
        break;
      case 1:
        Key("Enter");
        break;
      case 2:
        Key("Space");
        break;
      case 3:
        Key("Ctrl-L");
        break;
      case 4:
        Click(Between(kEscLabel.first, kEscLabel.last), TermRow(s_, kEscLabel.row));
        break;
      default:
        Click(Between(1, 80), TermRow(s_, Between(5, 21)), kRightButton);
        break;
    }
    Leaves(Shown::kArticle);
  }

  void OnArtPrompt() {
    static const char* const kKeys[] = {"Escape", "Enter", "Space", "Down"};
    if (Pick(3) == 0) {
      // A click ends the prompt at the end of the cycle after it.
      Click(Between(1, 80), TermRow(s_, Between(1, 25)));
      Leaves(Shown::kArtPrompt);
      return;
    }
    Key(kKeys[Pick(std::size(kKeys))]);
    Leaves(Shown::kArtPrompt);
  }

  // Art still playing, the picture viewer, or a screen on its way: waits
  // for it to become known; the picture viewer, once drawn, gets a key or a click.
  // A key that reaches kov instead (it stops an art page, or waits in the
  // menu) does nothing harmful there.
  void OnOther() {
    if (s_.WaitFor([&] { return WhatIsShown(s_) != Shown::kOther; }, 2s)) return;
    if (!PictureShown(s_) || !s_.WaitQuiet(300ms, kKovTimeout)) {
      Send("x");
      Leaves(Shown::kOther);
      return;
    }
    ++visits_["picture viewer"];
    if (Pick(2)) {
      Click(Between(1, 80), Between(1, 50));
    } else {
      Send(Pick(2) ? "x" : " ");
    }
    Leaves(Shown::kOther);
  }

  Session& s_;
  std::mt19937 gen_;
  std::map<std::string, int> visits_;
  std::deque<std::string> trail_;
  Clock::time_point born_ = Clock::now();
};

TEST(SoakTest, RandomWalkThroughEveryScreen) {
  IssueDir dir;
  Session s(KovOptions(dir));
  ASSERT_TRUE(ToMainMenu(s));
  Walker walker(s, kSeed);
  const auto start = Clock::now();
  auto next_check = start + kCheckEvery;
  std::optional<long> settled_kb;  // the first reading after the warm-up
  long peak_kb = 0;
  std::size_t checks = 0;
  while (Clock::now() - start < kWalk) {
    walker.Step();
    if (Clock::now() < next_check) continue;
    next_check += kCheckEvery;
    ASSERT_TRUE(walker.Settle()) << "an unknown screen\n" << s.Dump() << walker.Trail();
    const std::optional<long> kb = VmRssKb(s.Pid());
    ASSERT_TRUE(kb.has_value()) << "kov is gone\n" << s.Dump();
    peak_kb = std::max(peak_kb, *kb);
    // On from a screen of each kind in turn, so that the walk sees them all.
    ASSERT_TRUE(walker.Visit(kTour[checks++ % std::size(kTour)]))
        << s.Dump() << "the walk's last steps:\n"
        << walker.Trail();
    if (Clock::now() - start < kWarmUp) continue;
    if (!settled_kb) settled_kb = kb;
    if (kMemoryShowsLeaks) {
      EXPECT_LE(*kb, *settled_kb + kGrowthKb) << "resident memory grows";
    }
  }
  RecordProperty("peak_rss_kb", static_cast<int>(peak_kb));
  if (kMemoryShowsLeaks) {
    EXPECT_LT(peak_kb, kMemoryBoundKb);
  }
  for (const char* screen : {"main menu", "article", "art page", "picture viewer"}) {
    EXPECT_GT(walker.visits().count(screen), 0u) << "the walk never reached the " << screen;
  }
  for (const auto& [screen, steps] : walker.visits()) RecordProperty(screen, steps);
  ASSERT_TRUE(settled_kb.has_value());
  ASSERT_TRUE(walker.ToMenu()) << s.Dump();
  EXPECT_TRUE(LeaveToBanner(s));
}

}  // namespace
}  // namespace kov::e2e
