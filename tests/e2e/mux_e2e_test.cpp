// kov inside the multiplexers users run it in, tmux and GNU screen as
// Debian ships them, each on a private socket: the multiplexer itself runs
// on the pseudo-terminal, so libvterm shows what it draws of kov's pane,
// and every screen of a tour must match, cell for cell, what libvterm
// shows of kov run directly with the same TERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

namespace fs = std::filesystem;

enum class Mux { kTmux, kScreen };

struct MuxCase {
  const char* name;
  Mux mux;
  const char* inner_term;  // TERM inside; null for the multiplexer's own
  bool light_theme;        // the outer terminal black on white, as xterm's default
  int cols = 80;
  int rows = 50;
};

std::ostream& operator<<(std::ostream& out, const MuxCase& c) {
  return out << c.name;
}

// The output of `argv` run to its end; none when it fails.
std::optional<std::string> Command(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::string>& env = {}) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);  // "no server running" after the end
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// A multiplexer server of our own: its socket and configuration in a
// private folder, and the server ended with the test.
class MuxServer {
 public:
  explicit MuxServer(const MuxCase& c) : case_(c) {
    char tmpl[] = "/tmp/kov-mux-XXXXXX";
    dir_ = mkdtemp(tmpl);
    chmod(dir_.c_str(), 0700);  // screen refuses a socket folder others can read
    std::ofstream conf(dir_ / "conf");
    if (c.mux == Mux::kTmux) {
      conf << "set -g status off\n"
              // The outer terminal, libvterm, takes 24-bit colour.
              "set -as terminal-features ',xterm-256color:RGB'\n";
      if (c.inner_term) conf << "set -g default-terminal " << c.inner_term << "\n";
    } else {
      conf << "startup_message off\n";
      if (c.inner_term) conf << "term " << c.inner_term << "\n";
    }
  }
  ~MuxServer() {
    if (case_.mux == Mux::kTmux) {
      Command({"tmux", "-S", Socket(), "kill-server"});
    } else {
      Command({"screen", "-S", "kov", "-X", "quit"}, {{"SCREENDIR", Socket()}});
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  MuxServer(const MuxServer&) = delete;
  MuxServer& operator=(const MuxServer&) = delete;

  std::string Socket() const {
    return (dir_ / (case_.mux == Mux::kTmux ? "tmux" : "screens")).string();
  }

  // `kov` in `dir`, inside the multiplexer on the emulator.
  SessionOptions Options(const IssueDir& dir, std::vector<std::string> tmux_options = {}) const {
    SessionOptions o = KovOptions(dir, case_.cols, case_.rows);
    o.light_theme = case_.light_theme;
    const std::string kov = (dir / "kov").string();
    if (case_.mux == Mux::kTmux) {
      o.path = "tmux";
      o.args = {"-S", Socket(), "-f", (dir_ / "conf").string(), "new-session", "-c", o.cwd};
      o.args.insert(o.args.end(), tmux_options.begin(), tmux_options.end());
      o.args.push_back(kov);
    } else {
      fs::create_directory(Socket());
      chmod(Socket().c_str(), 0700);
      o.path = "screen";
      o.args = {"-U", "-c", (dir_ / "conf").string(), "-S", "kov", kov};
      o.env["SCREENDIR"] = Socket();
      // Screen 4 has no 24-bit colour: the outer terminal is said to take
      // 256, and the direct run has the same.
      o.colorterm.clear();
    }
    return o;
  }

  // kov run directly, with the environment it has inside.
  SessionOptions Direct(const IssueDir& dir) const {
    SessionOptions o = KovOptions(dir, case_.cols, case_.rows);
    o.light_theme = case_.light_theme;
    // The multiplexers' own: tmux 3.3a's default, and the one screen 4.9
    // chooses on an xterm-256color terminal.
    const char* own = case_.mux == Mux::kTmux ? "tmux-256color" : "screen.xterm-256color";
    o.term = case_.inner_term ? case_.inner_term : own;
    if (case_.mux == Mux::kScreen) o.colorterm.clear();
    return o;
  }

  // What tmux says of its pane (`#{pane_title}`, for instance).
  std::string Display(const std::string& format) const {
    std::string out =
        Command({"tmux", "-S", Socket(), "display-message", "-p", format}).value_or("");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  MuxCase case_;
  fs::path dir_;
};

// The multiplexer shows what the direct run shows, within `timeout`: both
// are sampled again and again, as a blinking cell or the pulsing prompt may
// stand in another phase in each.
testing::AssertionResult SameScreen(Session& direct, Session& mux, std::string_view what) {
  const auto deadline = std::chrono::steady_clock::now() + kKovTimeout;
  Shot want;
  while (std::chrono::steady_clock::now() < deadline) {
    want = Snapshot(direct);
    if (mux.WaitFor([&] { return Snapshot(mux) == want; }, Millis(700))) {
      return testing::AssertionSuccess();
    }
  }
  int differ = 0;
  const Shot got = Snapshot(mux);
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) differ += got[i] != want[i];
  return testing::AssertionFailure() << what << ": " << differ << " cells differ; first at "
                                     << Difference(mux, want) << "\ndirectly:\n"
                                     << direct.Dump();
}

// The main menu drawn and still: in 256 colours the current caption is
// not the VGA's light magenta that Open() looks for.
testing::AssertionResult AtMenu(Session& s, std::string_view entry) {
  if (!s.WaitForText(entry, kKovTimeout)) return Failed(s, "no menu with " + std::string(entry));
  if (auto shown = Shows(s, Shown::kMainMenu); !shown) return shown;
  return Settles(s);
}

class MuxTest : public testing::TestWithParam<MuxCase> {
 protected:
  IssueDir dir_;
  MuxServer server_{GetParam()};
};

// The tour: the opening, the main menu, an art page, the article viewer,
// each the same in the multiplexer as directly.
TEST_P(MuxTest, EveryScreenOfTheTourMatchesTheDirectRun) {
  Session direct(server_.Direct(dir_));
  Session mux(server_.Options(dir_));
  for (Session* s : {&direct, &mux})
    ASSERT_TRUE(s->WaitForText("Choice:", kKovTimeout)) << s->Dump();
  EXPECT_TRUE(SameScreen(direct, mux, "the opening"));
  for (Session* s : {&direct, &mux}) {
    s->Send("y");
    ASSERT_TRUE(AtMenu(*s, "About This Issue"));
  }
  EXPECT_TRUE(SameScreen(direct, mux, "the main menu"));
  for (Session* s : {&direct, &mux}) {
    s->Key("Enter");
    ASSERT_TRUE(Shows(*s, Shown::kArtPrompt));
  }
  EXPECT_TRUE(SameScreen(direct, mux, "an art page"));
  for (Session* s : {&direct, &mux}) {
    s->Send(" ");
    ASSERT_TRUE(AtMenu(*s, "About This Issue"));
    Presses(*s, "Right", 3);
    ASSERT_TRUE(AtMenu(*s, "Inventory of a Drawer"));
    s->Key("Enter");
    ASSERT_TRUE(Shows(*s, Shown::kArticle));
    ASSERT_TRUE(Settles(*s));
  }
  EXPECT_TRUE(SameScreen(direct, mux, "the article viewer"));
  // Lines that scroll in, and a page.
  for (const char* key : {"Down", "Down", "PgDn"}) {
    for (Session* s : {&direct, &mux}) {
      s->Key(key);
      ASSERT_TRUE(Settles(*s));
    }
    EXPECT_TRUE(SameScreen(direct, mux, std::string("the article viewer after ") + key));
  }
  for (Session* s : {&direct, &mux}) {
    s->Key("Escape");
    ASSERT_TRUE(AtMenu(*s, "Inventory of a Drawer"));
  }
  // The closing question and the closing screen.
  const struct {
    const char* key;
    const char* mark;
    const char* what;
  } closing[] = {{"\x1b", "Choice :", "the closing question"},
                 {"n", "Press any key to continue!", "the closing screen"}};
  for (const auto& step : closing) {
    for (Session* s : {&direct, &mux}) {
      s->Send(step.key);
      ASSERT_TRUE(s->WaitForText(step.mark, kKovTimeout)) << s->Dump();
      ASSERT_TRUE(Settles(*s));
    }
    EXPECT_TRUE(SameScreen(direct, mux, step.what));
  }
  for (Session* s : {&direct, &mux}) {
    s->Send("x");
    EXPECT_TRUE(Ended(*s, 0));
  }
}

void EscapeClosesTheArticleViewer(bool in_tmux);

// Escape acts at once under GNU screen, which with mouse tracking on would
// hold a lone Escape until the next key: from the article viewer to the
// menu within half a second (screen's own wait for a sequence is 300 ms).
// Screen started inside tmux inherits TMUX: screen, the inner one, counts.
TEST(ScreenTest, EscapeClosesTheArticleViewerWithinHalfASecond) {
  for (const bool in_tmux : {false, true}) {
    SCOPED_TRACE(in_tmux ? "screen inside tmux" : "screen");
    EscapeClosesTheArticleViewer(in_tmux);
  }
}

void EscapeClosesTheArticleViewer(bool in_tmux) {
  const MuxCase screen{"Screen", Mux::kScreen, nullptr, true};
  MuxServer server(screen);
  IssueDir dir;
  SessionOptions o = server.Options(dir);
  if (in_tmux) o.env["TMUX"] = "/tmp/tmux-0/default,1234,0";
  Session s(o);
  ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
  s.Send("y");
  ASSERT_TRUE(AtMenu(s, "About This Issue"));
  for (int time = 0; time < 3; ++time) {
    s.Key("Enter");
    ASSERT_TRUE(Shows(s, Shown::kArtPrompt));
    s.Send(" ");
    ASSERT_TRUE(AtMenu(s, "About This Issue"));
  }
  Presses(s, "Right", 3);
  ASSERT_TRUE(AtMenu(s, "Inventory of a Drawer"));
  s.Key("Enter");
  ASSERT_TRUE(Shows(s, Shown::kArticle));
  ASSERT_TRUE(Settles(s));
  const auto pressed = std::chrono::steady_clock::now();
  s.Key("Escape");
  ASSERT_TRUE(Shows(s, Shown::kMainMenu, Millis(5000)))
      << "Escape did not close the article viewer";
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, Millis(500));
  EXPECT_TRUE(AtMenu(s, "Inventory of a Drawer"));
  EXPECT_TRUE(LeaveWith(s, 0));
}

// The picture under GNU screen, from a terminal that says it takes 24-bit
// colour (COLORTERM comes through screen): drawn in colours screen can
// show, and closed by Escape within half a second.
TEST(ScreenTest, ThePictureShowsInColourAndEscapeClosesIt) {
  const MuxCase screen{"Screen", Mux::kScreen, nullptr, false};
  MuxServer server(screen);
  IssueDir dir;
  SessionOptions o = server.Options(dir);
  o.colorterm = "truecolor";
  Session s(o);
  ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
  s.Send("y");
  ASSERT_TRUE(AtMenu(s, "About This Issue"));
  s.Key("Right");
  ASSERT_TRUE(AtMenu(s, "Salt Lake at Dusk"));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return PictureShown(s); }, kKovTimeout)) << s.Dump();
  ASSERT_TRUE(s.WaitQuiet(Millis(500), kKovTimeout));
  // The picture's middle row holds colours beyond black and grey.
  int coloured = 0;
  for (int col = 1; col <= s.Cols(); ++col) {
    const CellInfo c = s.Cell(col, 25);
    const auto grey = [](std::uint32_t rgb) {
      return (rgb >> 16) == ((rgb >> 8) & 0xFF) && ((rgb >> 8) & 0xFF) == (rgb & 0xFF);
    };
    coloured += !grey(c.fg) || !grey(c.bg);
  }
  EXPECT_GT(coloured, 20) << s.Dump();
  const auto pressed = std::chrono::steady_clock::now();
  s.Key("Escape");
  ASSERT_TRUE(Shows(s, Shown::kMainMenu, Millis(5000))) << "Escape did not close the picture";
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, Millis(500));
  ASSERT_TRUE(AtMenu(s, "Salt Lake at Dusk"));
  EXPECT_TRUE(LeaveWith(s, 0));
}

// Nothing kov or the picture viewer sends stays behind in tmux: the pane's
// title after kov has ended is the one it had before (an APC string, the
// kitty graphics query, would have become the title).
TEST(TmuxTest, ThePaneKeepsItsTitleAfterThePicture) {
  const MuxCase tmux{"Tmux", Mux::kTmux, "xterm-256color", false};
  MuxServer server(tmux);
  IssueDir dir;
  // The environment of kitty, whose graphics query the picture viewer might send.
  Session s(server.Options(dir, {"-e", "KITTY_WINDOW_ID=1", "-e", "TERM_PROGRAM=WezTerm"}));
  ASSERT_TRUE(s.WaitForText("Choice:", kKovTimeout)) << s.Dump();
  const std::string title = server.Display("#{pane_title}");
  ASSERT_FALSE(title.empty());
  ASSERT_TRUE(Command({"tmux", "-S", server.Socket(), "set", "-g", "remain-on-exit", "on"}));
  s.Send("y");
  ASSERT_TRUE(AtMenu(s, "About This Issue"));
  s.Key("Right");
  ASSERT_TRUE(AtMenu(s, "Salt Lake at Dusk"));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return WhatIsShown(s) != Shown::kMainMenu; }, kKovTimeout));
  ASSERT_TRUE(s.WaitQuiet(Millis(500), kKovTimeout));
  s.Send("x");
  ASSERT_TRUE(AtMenu(s, "Salt Lake at Dusk"));
  s.Key("Escape");
  ASSERT_TRUE(s.WaitForText("Choice :", kKovTimeout)) << s.Dump();
  s.Send("n");
  ASSERT_TRUE(s.WaitForText("Press any key to continue!", kKovTimeout)) << s.Dump();
  s.Send("x");
  ASSERT_TRUE(s.WaitFor([&] { return server.Display("#{pane_dead}") == "1"; }, kKovTimeout));
  EXPECT_EQ(server.Display("#{pane_title}"), title);
}

INSTANTIATE_TEST_SUITE_P(
    Multiplexers, MuxTest,
    testing::Values(MuxCase{"TmuxOwnTerm", Mux::kTmux, nullptr, false},
                    MuxCase{"TmuxXterm256", Mux::kTmux, "xterm-256color", false},
                    MuxCase{"ScreenOwnTermLight", Mux::kScreen, nullptr, true},
                    MuxCase{"ScreenXterm256", Mux::kScreen, "xterm-256color", false},
                    // Centred on black: the black around the screen is drawn too.
                    MuxCase{"ScreenOwnTermLightWide", Mux::kScreen, nullptr, true, 96, 56}),
    [](const testing::TestParamInfo<MuxCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kov::e2e
