// kov when things go wrong: a damaged issue folder, a broken picture
// viewer, a terminal that changes size, signals, a suspend, and a flood of
// input. In every case kov must neither crash nor hang, show its own error
// where it has one, and leave the terminal as it found it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::AssertionResult;
using testing::AssertionSuccess;

// A full redraw of the main menu writes every cell at least once.
constexpr std::size_t kFullFrameBytes = 4000;

bool Blank(const Session& s, int first, int last) {
  for (int row = first; row <= last; ++row) {
    if (!s.RowText(row).empty()) return false;
  }
  return true;
}

// From menu 1, Right until menu `menu` is open.
AssertionResult ToMenu(Session& s, int menu) {
  Presses(s, "Right", menu - 1);
  return Open(s, menu);
}

// Menu 4, its first entry: a poem that fills more than the view.
AssertionResult ToArticle(Session& s) {
  if (auto r = ToMenu(s, 4); !r) return r;
  s.Key("Enter");
  if (auto r = Shows(s, Shown::kArticle); !r) return r;
  return Settles(s);
}

// Menu 1, its first entry: an art page, caught while it still plays.
AssertionResult ToPlayingArt(Session& s) {
  s.Key("Enter");
  if (s.WaitFor([&] { return !s.RowText(TermRow(s, 2)).empty() && !RowHas(s, 49, "Info"); },
                kKovTimeout)) {
    return AssertionSuccess();
  }
  return Failed(s, "the art page does not start");
}

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::string IssueFile(std::string_view name) {
  std::ifstream in(fs::path(KOV_ISSUE_DIR) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---------------------------------------------------------------------------
// A damaged data file

// Where the body of the poem of ToArticle starts, and where the cut data
// file ends: a few lines into it.
constexpr std::string_view kCutTitle = "Inventory of a Drawer\xFA";
constexpr std::size_t kCutInto = 300;

std::size_t BodyStart(const std::string& dat) {
  const std::size_t title = dat.find(kCutTitle);
  if (title == std::string::npos) return std::string::npos;
  return dat.find('\xFA', title + kCutTitle.size()) + 1;
}

// The lines of the body that a line feed ends before the cut.
std::vector<std::string> LinesBeforeCut() {
  const std::string dat = IssueFile("KOV1.DAT");
  const std::string body = dat.substr(BodyStart(dat), kCutInto);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t lf; (lf = body.find('\n', from)) != std::string::npos; from = lf + 1) {
    std::string line = body.substr(from, lf - from);
    std::erase(line, '\r');
    lines.push_back(line);
  }
  return lines;
}

enum class Loads {
  kNotFound,  // the loader's own error on the main menu
  kNothing,   // an empty article, an empty art page
  kCut,       // the article up to the cut, the art pages (after it) empty
  kJunk,      // whatever the bytes say, and back to the menu
};

struct DataCase {
  const char* name;
  void (*damage)(const IssueDir&);
  Loads loads;
  bool unreadable;  // KOV1.DAT without read permission
};

const DataCase kDataCases[] = {
    {"Missing", [](const IssueDir& d) { fs::remove(d / "KOV1.DAT"); }, Loads::kNotFound, false},
    {"Empty", [](const IssueDir& d) { d.Write("KOV1.DAT", ""); }, Loads::kNothing, false},
    {"CutInsideAnEntry",
     [](const IssueDir& d) {
       const std::string dat = d.Read("KOV1.DAT");
       d.Write("KOV1.DAT", dat.substr(0, BodyStart(dat) + kCutInto));
     },
     Loads::kCut, false},
    {"RandomBytes",
     [](const IssueDir& d) { d.Write("KOV1.DAT", RandomBytes(d.Read("KOV1.DAT").size(), 1995)); },
     Loads::kJunk, false},
    {"Unreadable", [](const IssueDir& d) { chmod((d / "KOV1.DAT").c_str(), 0); }, Loads::kNotFound,
     true},
    {"ADirectory",
     [](const IssueDir& d) {
       fs::remove(d / "KOV1.DAT");
       fs::create_directory(d / "KOV1.DAT");
     },
     Loads::kNotFound, false},
};

void PrintTo(const DataCase& c, std::ostream* out) {
  *out << c.name;
}

class DataFileTest : public testing::TestWithParam<DataCase> {
 protected:
  // kov as a user whom permissions stop, also when the tests run as root.
  SessionOptions Options() {
    SessionOptions o = KovOptions(dir_);
    if (!GetParam().unreadable || geteuid() != 0) return o;
    chmod(dir_.path().c_str(), 0755);
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", o.path};
    o.path = "setpriv";
    return o;
  }
  bool CanDropRoot() {
    return std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
  }
  IssueDir dir_;
};

AssertionResult ArtPageLoads(Session& s, Loads loads) {
  s.Key("Enter");
  if (loads == Loads::kNotFound) {
    if (!s.WaitForRowText(1, "ERROR: cannot find ascii!", kKovTimeout)) {
      return Failed(s, "no art error");
    }
    if (WhatIsShown(s) != Shown::kMainMenu) return Failed(s, "the error is not on the menu");
    return AssertionSuccess();
  }
  if (auto r = Shows(s, Shown::kArtPrompt); !r) return r;
  if (loads != Loads::kJunk && !Blank(s, TermRow(s, 1), TermRow(s, 24))) {
    return Failed(s, "art from nowhere");
  }
  s.Send(" ");
  return Open(s, 1);
}

AssertionResult ArticleLoads(Session& s, Loads loads) {
  if (auto r = ToMenu(s, 4); !r) return r;
  s.Key("Enter");
  if (loads == Loads::kNotFound) {
    if (!s.WaitForRowText(1, "ERROR: cannot find article!", kKovTimeout)) {
      return Failed(s, "no article error");
    }
    if (WhatIsShown(s) != Shown::kMainMenu) return Failed(s, "the error is not on the menu");
    return AssertionSuccess();
  }
  if (auto r = Shows(s, Shown::kArticle); !r) return r;
  if (auto r = Settles(s); !r) return r;
  if (loads == Loads::kNothing &&
      !(Blank(s, TermRow(s, 5), TermRow(s, 21)) && RowHas(s, TermRow(s, 3), "100%"))) {
    return Failed(s, "text from nowhere");
  }
  if (loads == Loads::kCut) {
    if (!RowHas(s, TermRow(s, 3), "Inventory of a Drawer")) return Failed(s, "no title");
    const auto lines = LinesBeforeCut();
    if (lines.empty()) return Failed(s, "the cut leaves no whole line to compare");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int row = TermRow(s, 5 + static_cast<int>(i));
      if (s.RowText(row) != lines[i]) return Failed(s, "row " + std::to_string(row) + " differs");
    }
    if (!Blank(s, TermRow(s, 5 + static_cast<int>(lines.size())), TermRow(s, 21))) {
      return Failed(s, "text past the cut");
    }
  }
  s.Key("End");
  s.Key("Escape");
  return Open(s, 4);
}

TEST_P(DataFileTest, MenusRunAndEntriesShowWhatThereIs) {
  if (GetParam().unreadable && geteuid() == 0 && !CanDropRoot()) {
    GTEST_SKIP() << "running as root without setpriv: permissions would not stop the read";
  }
  GetParam().damage(dir_);
  Session s(Options());
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ArtPageLoads(s, GetParam().loads));
  ASSERT_TRUE(ArticleLoads(s, GetParam().loads));
  EXPECT_TRUE(LeaveToBanner(s));
}

INSTANTIATE_TEST_SUITE_P(DataFile, DataFileTest, testing::ValuesIn(kDataCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A broken picture viewer or picture

enum class Launch {
  kFailureBlock,  // the launch failed: the block, one key
  kBackAtOnce,    // the picture viewer ended by itself, no message
  kPicture,       // the picture viewer shows the picture until a key
};

struct PictureViewerCase {
  const char* name;
  void (*damage)(const IssueDir&);
  Launch entry;          // the picture entry of menu 2
  bool closing_picture;  // the closing picture is shown
};

const PictureViewerCase kPictureViewerCases[] = {
    {"ViewerMissing", [](const IssueDir& d) { fs::remove(d / "KOV2.DAT"); }, Launch::kFailureBlock,
     false},
    {"ViewerNotExecutable", [](const IssueDir& d) { chmod((d / "KOV2.DAT").c_str(), 0644); },
     Launch::kFailureBlock, false},
    {"ViewerNotAProgram",
     [](const IssueDir& d) { d.Write("KOV2.DAT", RandomBytes(4096, 3), 0755); },
     Launch::kFailureBlock, false},
    {"ViewerExitsWithStatus3",
     [](const IssueDir& d) { d.Write("KOV2.DAT", "#!/bin/sh\nexit 3\n", 0755); },
     Launch::kBackAtOnce, false},
    {"PictureMissing", [](const IssueDir& d) { fs::remove(d / "KOV4.DAT"); }, Launch::kBackAtOnce,
     true},
    {"PictureCorrupt", [](const IssueDir& d) { d.Write("KOV4.DAT", RandomBytes(64000, 4)); },
     Launch::kBackAtOnce, true},
    // A FIFO nobody writes: the viewer neither waits to open it nor to
    // read it.
    {"PictureFifo",
     [](const IssueDir& d) {
       fs::remove(d / "KOV4.DAT");
       mkfifo((d / "KOV4.DAT").c_str(), 0600);
     },
     Launch::kBackAtOnce, true},
    {"ClosingPictureMissing", [](const IssueDir& d) { fs::remove(d / "KOV3.DAT"); },
     Launch::kPicture, false},
    {"ClosingPictureCut",
     [](const IssueDir& d) {
       const std::string gif = d.Read("KOV3.DAT");
       d.Write("KOV3.DAT", gif.substr(0, gif.size() / 2));
     },
     Launch::kPicture, false},
};

void PrintTo(const PictureViewerCase& c, std::ostream* out) {
  *out << c.name;
}

class PictureViewerTest : public testing::TestWithParam<PictureViewerCase> {
 protected:
  IssueDir dir_;
};

AssertionResult PictureEntry(Session& s, Launch launch) {
  const std::size_t before = s.BytesReceived();
  s.Key("Enter");
  switch (launch) {
    case Launch::kFailureBlock:
      if (!s.WaitForRowText(1, "ERROR: KOV2.DAT does not exist, or not enough memory!",
                            kKovTimeout) ||
          !RowHas(s, 4, "press any key to continue")) {
        return Failed(s, "no failure block");
      }
      s.Send("x");
      break;
    case Launch::kBackAtOnce:
      // Nothing is drawn before the launch; after it the whole menu is.
      if (!s.WaitFor([&] { return s.BytesReceived() > before + kFullFrameBytes; }, kKovTimeout)) {
        return Failed(s, "no redraw after the picture viewer");
      }
      break;
    case Launch::kPicture:
      if (!s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) return Failed(s, "no picture");
      if (!s.WaitQuiet(300ms, kKovTimeout)) return Failed(s, "the picture never settles");
      s.Send("x");
      break;
  }
  if (auto r = Open(s, 2); !r) return r;
  if (RowHas(s, 1, "ERROR")) return Failed(s, "an error after the picture viewer");
  return AssertionSuccess();
}

// The closing picture answered yes: its picture viewer, if it shows one, then the
// closing screen and the banner.
AssertionResult ClosingPicture(Session& s, bool shown) {
  s.Key("Escape");
  if (!s.WaitForText("Choice :", kKovTimeout)) return Failed(s, "no closing question");
  s.Send("y");
  if (shown) {
    if (!s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) return Failed(s, "no picture");
    if (!s.WaitQuiet(300ms, kKovTimeout)) return Failed(s, "the picture never settles");
    s.Send("x");
  }
  if (!s.WaitForText("Press any key to continue!", kKovTimeout)) {
    return Failed(s, "no closing screen");
  }
  s.Send("x");
  return Ended(s, 0);
}

TEST_P(PictureViewerTest, KovCarriesOnToTheMenuAndTheClosingScreen) {
  GetParam().damage(dir_);
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  ASSERT_TRUE(ToMenu(s, 2));
  ASSERT_TRUE(PictureEntry(s, GetParam().entry));
  s.Key("Right");  // the menu still answers
  ASSERT_TRUE(Open(s, 3));
  EXPECT_TRUE(ClosingPicture(s, GetParam().closing_picture));
}

INSTANTIATE_TEST_SUITE_P(PictureViewer, PictureViewerTest, testing::ValuesIn(kPictureViewerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The terminal changes size

enum class Place { kQuestion, kMainMenu, kPopUp, kArticle, kArt };

struct ResizeCase {
  const char* name;
  Place place;
  int cols, rows;  // the size in between; back to 80x50 after it
};

const ResizeCase kResizeCases[] = {
    // name, place, the size in between: what it does
    {"PopUpGrowingNarrower", Place::kPopUp, 60, 50},  // the notice wipes the screen
    {"PopUpGrowingWider", Place::kPopUp, 100, 60},    // more room, then less
    {"ArticleNarrower", Place::kArticle, 60, 25},     // the notice
    {"ArticleShorter", Place::kArticle, 80, 12},      // the viewport
    {"ArtPlayingShorter", Place::kArt, 80, 20},       // the viewport
    {"ArtPlayingNarrower", Place::kArt, 40, 25},      // the notice
};

void PrintTo(const ResizeCase& c, std::ostream* out) {
  *out << c.name;
}

class ResizeTest : public testing::TestWithParam<ResizeCase> {
 protected:
  IssueDir dir_;
};

// From the main menu to the place, caught where the resize goes: the
// pop-up as it grows, the article shown, the art while it plays.
AssertionResult Arrive(Session& s, Place place) {
  switch (place) {
    case Place::kPopUp:
      s.Key("Right");
      if (s.WaitFor([&] { return s.Dump().find("About This Issue") == std::string::npos; },
                    kKovTimeout)) {
        return AssertionSuccess();
      }
      return Failed(s, "the old menu stays");
    case Place::kArticle:
      return ToArticle(s);
    case Place::kArt:
      return ToPlayingArt(s);
    default:
      return Failed(s, "not a place to resize");
  }
}

AssertionResult Settled(Session& s, Place place) {
  switch (place) {
    case Place::kPopUp:
      return Open(s, 2);
    case Place::kArt:
      return Shows(s, Shown::kArtPrompt);
    default:
      return Settles(s);
  }
}

AssertionResult BackToMenu(Session& s, Place place) {
  switch (place) {
    case Place::kPopUp:
      s.Key("Left");
      return Open(s, 1);
    case Place::kArticle:
      s.Key("Escape");
      if (auto r = Open(s, 4); !r) return r;
      Presses(s, "Left", 3);
      return Open(s, 1);
    default:
      s.Send(" ");
      return Open(s, 1);
  }
}

TEST_P(ResizeTest, TheScreenIsDrawnInFullAgain) {
  const ResizeCase& c = GetParam();
  Session s(KovOptions(dir_));
  ASSERT_TRUE(ToMainMenu(s));
  // The place as it looks when no resize comes between.
  ASSERT_TRUE(Arrive(s, c.place));
  ASSERT_TRUE(Settled(s, c.place));
  const Shot expected = Snapshot(s);
  ASSERT_TRUE(BackToMenu(s, c.place));

  ASSERT_TRUE(Arrive(s, c.place));
  s.Resize(c.cols, c.rows);
  if (c.cols < 80) {
    EXPECT_TRUE(s.WaitForText("This terminal: " + std::to_string(c.cols) + " x ")) << s.Dump();
  }
  s.Resize(80, 50);
  ASSERT_TRUE(Settled(s, c.place));
  EXPECT_TRUE(s.WaitFor([&] { return Snapshot(s) == expected; })) << Difference(s, expected);
  ASSERT_TRUE(BackToMenu(s, c.place));
  EXPECT_TRUE(LeaveToBanner(s));
}

INSTANTIATE_TEST_SUITE_P(Resize, ResizeTest, testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Too narrow and short for the screen: a notice with the needed and the
// actual size, which a key does not draw over, then the menus as they
// were once the terminal is large again, the key taken.
TEST(TooSmallTest, NoticeUntilTheTerminalGrows) {
  IssueDir dir;
  Session s(KovOptions(dir));
  ASSERT_TRUE(ToMainMenu(s));
  s.Key("Right");
  ASSERT_TRUE(Open(s, 2));
  const Shot menu2 = Snapshot(s);
  s.Key("Left");
  ASSERT_TRUE(Open(s, 1));

  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitForText("Needed: 80 x 50")) << s.Dump();
  EXPECT_TRUE(RowHas(s, 2, "This terminal: 60 x 20")) << s.Dump();
  s.Key("Right");
  ASSERT_TRUE(s.WaitQuiet(500ms, kKovTimeout));
  EXPECT_TRUE(s.WaitForText("Needed: 80 x 50")) << "the notice stays: " << s.Dump();
  s.Resize(80, 50);
  ASSERT_TRUE(Open(s, 2));
  EXPECT_TRUE(s.WaitFor([&] { return Snapshot(s) == menu2; })) << Difference(s, menu2);
  EXPECT_TRUE(LeaveToBanner(s));
}

// ---------------------------------------------------------------------------
// Signals and a suspend, at each screen

const Place kSignalPlaces[] = {Place::kQuestion, Place::kMainMenu, Place::kArticle, Place::kArt};

std::string PlaceName(Place place) {
  switch (place) {
    case Place::kQuestion:
      return "OpeningQuestion";
    case Place::kMainMenu:
      return "MainMenu";
    case Place::kArticle:
      return "Article";
    case Place::kArt:
      return "ArtPage";
    default:
      return "Elsewhere";
  }
}

void PrintTo(Place place, std::ostream* out) {
  *out << PlaceName(place);
}

// From the start of kov to the place.
AssertionResult Reach(Session& s, Place place) {
  if (place == Place::kQuestion) {
    return s.WaitForText("Choice:", kKovTimeout) ? AssertionSuccess() : Failed(s, "no question");
  }
  if (auto r = ToMainMenu(s); !r || place == Place::kMainMenu) return r;
  if (place == Place::kArticle) return ToArticle(s);
  return ToPlayingArt(s);
}

class SignalTest : public testing::TestWithParam<std::tuple<Place, int>> {
 protected:
  IssueDir dir_;
};

TEST_P(SignalTest, EndsWithTheTerminalRestored) {
  const auto [place, sig] = GetParam();
  Session s(KovOptions(dir_));
  ASSERT_TRUE(Reach(s, place));
  s.Signal(sig);
  EXPECT_TRUE(Ended(s, 128 + sig));
}

INSTANTIATE_TEST_SUITE_P(Signal, SignalTest,
                         testing::Combine(testing::ValuesIn(kSignalPlaces),
                                          testing::Values(SIGHUP, SIGTERM, SIGINT)),
                         [](const auto& info) {
                           const int sig = std::get<1>(info.param);
                           const char* name = sig == SIGHUP    ? "Hup"
                                              : sig == SIGTERM ? "Term"
                                                               : "Int";
                           return PlaceName(std::get<0>(info.param)) + name;
                         });

class SuspendTest : public testing::TestWithParam<Place> {
 protected:
  // kov under a job-control shell, which takes the terminal back while kov
  // is stopped and gives it back with fg.
  SessionOptions UnderShell() {
    return ShellScript("set -m; cd '" + dir_.path().string() +
                       "' && ./kov; echo kov-stopped; read line; fg");
  }
  IssueDir dir_;
};

// A key that shows kov listens again, and what it leads to.
AssertionResult KeyWorks(Session& s, Place place) {
  switch (place) {
    case Place::kQuestion:
      s.Send("y");
      return Open(s, 1);
    case Place::kMainMenu:
      s.Key("Right");
      return Open(s, 2);
    case Place::kArticle:
      s.Key("End");
      if (!s.WaitFor([&] { return RowHas(s, TermRow(s, 3), "100%"); })) {
        return Failed(s, "End does nothing");
      }
      s.Key("Escape");
      return Open(s, 4);
    default:
      s.Send(" ");
      return Open(s, 1);
  }
}

TEST_P(SuspendTest, ScreenComesBackAndKeysWork) {
  const Place place = GetParam();
  Session s(UnderShell());
  Shot expected;
  if (place == Place::kArt) {  // the page as it looks when played through
    ASSERT_TRUE(ToMainMenu(s));
    ASSERT_TRUE(ToPlayingArt(s));
    ASSERT_TRUE(Shows(s, Shown::kArtPrompt));
    expected = Snapshot(s);
    s.Send(" ");
    ASSERT_TRUE(Open(s, 1));
    ASSERT_TRUE(ToPlayingArt(s));
  } else {
    ASSERT_TRUE(Reach(s, place));
    ASSERT_TRUE(Settles(s));
    expected = Snapshot(s);
  }
  s.Send("\x1a");  // Ctrl-Z
  ASSERT_TRUE(s.WaitForText("kov-stopped")) << s.Dump();
  EXPECT_FALSE(s.AltScreen());
  s.Send("\n");
  ASSERT_TRUE(s.WaitFor([&] { return s.AltScreen(); })) << s.Dump();
  if (place == Place::kArt) {
    ASSERT_TRUE(Shows(s, Shown::kArtPrompt));
  }
  EXPECT_TRUE(s.WaitFor([&] { return Snapshot(s) == expected; })) << Difference(s, expected);
  ASSERT_TRUE(KeyWorks(s, place));
  EXPECT_TRUE(LeaveToBanner(s));
}

INSTANTIATE_TEST_SUITE_P(Suspend, SuspendTest, testing::ValuesIn(kSignalPlaces),
                         [](const auto& info) { return PlaceName(info.param); });

// ---------------------------------------------------------------------------
// A flood of input

constexpr long kMemoryBoundKb = 16 * 1024;

// Half a million arrow keys and as many mouse motions, as fast as the
// terminal takes them: kov works through them for minutes, holds on to a
// bounded part, and SIGTERM still ends it cleanly.
TEST(FloodTest, MemoryStaysBoundedAndSigtermStillRestores) {
  IssueDir dir;
  Session s(KovOptions(dir));
  ASSERT_TRUE(ToMainMenu(s));
  const char* const kArrows[] = {"\x1b[B", "\x1b[C", "\x1b[A", "\x1b[B", "\x1b[D"};
  constexpr int kEvents = 500'000, kChunk = 100;
  long peak_kb = 0;
  auto sample = [&] { peak_kb = std::max(peak_kb, VmRssKb(s.Pid()).value_or(0)); };
  for (int first = 0; first < kEvents; first += kChunk) {
    std::string chunk;
    for (int i = first; i < first + kChunk; ++i) {
      chunk += kArrows[i % std::size(kArrows)];
      chunk += "\x1b[<35;" + std::to_string(1 + i % 80) + ";" + std::to_string(2 + i % 48) + "M";
    }
    s.Send(chunk);
    sample();
  }
  for (int i = 0; i < 10; ++i) {  // a while after the flood
    std::this_thread::sleep_for(200ms);
    sample();
  }
  RecordProperty("peak_rss_kb", static_cast<int>(peak_kb));
  EXPECT_GT(peak_kb, 0);
  if (kMemoryShowsLeaks) {
    EXPECT_LT(peak_kb, kMemoryBoundKb);
  }
  EXPECT_EQ(WhatIsShown(s), Shown::kMainMenu) << s.Dump();
  s.Signal(SIGTERM);
  EXPECT_TRUE(Ended(s, 128 + SIGTERM));
}

}  // namespace
}  // namespace kov::e2e
