// The SSH door: OpenSSH's sshd on 127.0.0.1 with the door's Match block
// applied to the user running the test, serving the package unpacked into
// a temporary root; ssh and sftp as the users' clients, the screen read
// back through libvterm.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/deb/deb_support.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/kov_support.h"

namespace kov::deb {
namespace {

using e2e::Session;
using e2e::SessionOptions;
using e2e::Shown;

constexpr milliseconds kStart{10000};

std::string UserName() {
  const passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : "";
}

// A port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// `text` with `from` replaced by `to`; `from` must be there.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the door snippet no longer has \"" << from << "\"";
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Everything a door needs but the running sshd: the package unpacked, a
// host key and a client key made for the run, and an sshd_config laid out
// as Debian's, which includes sshd_config.d/ at its top and sets
// X11Forwarding and AcceptEnv LANG LC_* for everyone. The snippet is the
// one we ship, pointed at this user, this root and this key file.
class DoorSite {
 public:
  explicit DoorSite(const std::string& idle = "20m") : port_(FreePort()) {
    if (!root_.error().empty()) return;
    for (const char* key : {"host", "client"}) {
      RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "kov-door-test", "-f",
                  (dir_ / key).string()});
    }
    fs::copy_file(dir_ / "client.pub", dir_ / "authorized_keys");
    WriteFile(dir_ / "known_hosts",
              "[127.0.0.1]:" + std::to_string(port_) + " " + ReadFile(dir_ / "host.pub"));
    std::string door = ReadFile(KOV_DOOR_SNIPPET);
    door = Replace(door, "Match User kov", "Match User " + UserName());
    door = Replace(door, "ForceCommand /usr/games/kov --idle=20m",
                   "ForceCommand " + root_.Command().string() + " --idle=" + idle);
    door = Replace(door, "AuthorizedKeysFile /etc/ssh/kov-door.keys",
                   "AuthorizedKeysFile " + (dir_ / "authorized_keys").string());
    WriteFile(dir_ / "door.conf", door);
    // The key files lie under /tmp, which is world-writable: no StrictModes.
    const std::string config[] = {
        "Include " + (dir_ / "door.conf").string(),
        "ListenAddress 127.0.0.1:" + std::to_string(port_),
        "HostKey " + (dir_ / "host").string(),
        "PidFile none",
        "UsePAM no",
        "StrictModes no",
        "X11Forwarding yes",
        "AcceptEnv LANG LC_*",
        "Subsystem sftp /usr/lib/openssh/sftp-server",
    };
    std::string text;
    for (const std::string& line : config) text += line + "\n";
    WriteFile(dir_ / "sshd_config", text);
  }
  const std::string& error() const { return root_.error(); }
  const UnpackedRoot& root() const { return root_; }
  const TempDir& dir() const { return dir_; }
  int port() const { return port_; }
  fs::path Config() const { return dir_ / "sshd_config"; }

  // The options every client here takes, then `more`, then the host.
  std::vector<std::string> Client(const std::string& program,
                                  const std::vector<std::string>& more) const {
    std::vector<std::string> args = {
        program == "sftp" ? "-P" : "-p", std::to_string(port_), "-F", "/dev/null", "-i",
        (dir_ / "client").string()};
    const std::string options[] = {"IdentitiesOnly=yes",
                                   "UserKnownHostsFile=" + (dir_ / "known_hosts").string(),
                                   "GlobalKnownHostsFile=/dev/null",
                                   "StrictHostKeyChecking=yes",
                                   "BatchMode=yes",
                                   "LogLevel=ERROR",
                                   "ConnectTimeout=10"};
    for (const std::string& option : options) args.insert(args.end(), {"-o", option});
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(UserName() + "@127.0.0.1");
    return args;
  }

 private:
  UnpackedRoot root_;
  TempDir dir_;
  int port_;
};

// sshd -D -e on a site, from start to stop; stopping waits for its
// sessions to end and checks that no reader is left.
class Sshd {
 public:
  explicit Sshd(const DoorSite& site) : site_(site) {
    const std::string log = (site.dir() / "sshd.log").string();
    // The fixture made the privilege separation folder if it was missing;
    // another build tree's clean-up may have taken it away since.
    if (getuid() == 0 && mkdir("/run/sshd", 0755) == 0) {
      WriteFile("/run/sshd/.made-by-kov-tests", "");
    }
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", site.Config().c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    listening_ = WaitUntil(
        [&] {
          return ReadFile(log).find("Server listening on 127.0.0.1") != std::string::npos ||
                 waitpid(pid_, nullptr, WNOHANG) == pid_;
        },
        kStart);
    listening_ = listening_ && ReadFile(log).find("Server listening") != std::string::npos;
  }
  ~Sshd() {
    const bool sessions_ended = WaitUntil([&] { return ChildrenOf(pid_).empty(); }, kStart);
    kill(pid_, SIGTERM);
    if (!WaitUntil([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, kStart)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    EXPECT_TRUE(sessions_ended) << "sshd sessions outlived their clients";
    EXPECT_TRUE(WaitUntil([&] { return ProcessesUnder(site_.root().path()).empty(); }, kStart))
        << "a reader outlived its session";
  }
  Sshd(const Sshd&) = delete;
  Sshd& operator=(const Sshd&) = delete;
  bool listening() const { return listening_; }
  pid_t pid() const { return pid_; }
  std::string Log() const { return ReadFile(site_.dir() / "sshd.log"); }

 private:
  const DoorSite& site_;
  pid_t pid_ = -1;
  bool listening_ = false;
};

// The effective settings for the door's user and for anyone else, as sshd
// itself reports them.
TEST(DoorConfig, TheMatchBlockLocksTheDoorUserInAndNobodyElse) {
  DoorSite site;
  ASSERT_EQ(site.error(), "");
  auto settings = [&](const std::string& user) {
    const RunResult r = RunProgram({"/usr/sbin/sshd", "-T", "-f", site.Config().string(), "-C",
                                    "user=" + user + ",host=localhost,addr=127.0.0.1"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::set<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
  };
  const auto door = settings(UserName());
  const std::string force = "forcecommand " + site.root().Command().string() + " --idle=20m";
  for (const std::string& want : {force,
                                  std::string("permittty yes"),
                                  std::string("disableforwarding yes"),
                                  std::string("allowtcpforwarding no"),
                                  std::string("allowstreamlocalforwarding no"),
                                  std::string("allowagentforwarding no"),
                                  std::string("x11forwarding no"),
                                  std::string("permittunnel no"),
                                  std::string("gatewayports no"),
                                  std::string("permitopen none"),
                                  std::string("permitlisten none"),
                                  std::string("permituserrc no"),
                                  std::string("permituserenvironment no"),
                                  std::string("acceptenv COLORTERM"),
                                  std::string("setenv LANG=C.UTF-8"),
                                  std::string("setenv LC_ALL=C.UTF-8"),
                                  std::string("maxsessions 1"),
                                  std::string("clientaliveinterval 60"),
                                  std::string("clientalivecountmax 3"),
                                  std::string("passwordauthentication no"),
                                  std::string("kbdinteractiveauthentication no"),
                                  std::string("permitemptypasswords no")}) {
    EXPECT_TRUE(door.count(want)) << "door user lacks: " << want;
  }
  EXPECT_FALSE(door.count("acceptenv LANG")) << "the client's locale would reach the reader";
  // The block ends with its file: the settings after the Include hold for
  // everyone else.
  const auto other = settings("someone-else");
  EXPECT_TRUE(other.count("forcecommand none"));
  EXPECT_TRUE(other.count("x11forwarding yes"));
  EXPECT_TRUE(other.count("acceptenv LANG"));
}

class DoorTest : public testing::Test {
 protected:
  // A site and its sshd; a port another test took in the meantime means
  // a new site on another port.
  void Serve(const std::string& idle = "20m") {
    for (int attempt = 0; attempt < 3; ++attempt) {
      sshd_.reset();
      site_ = std::make_unique<DoorSite>(idle);
      ASSERT_EQ(site_->error(), "");
      sshd_ = std::make_unique<Sshd>(*site_);
      if (sshd_->listening() || sshd_->Log().find("Address already in use") == std::string::npos) {
        break;
      }
    }
    ASSERT_TRUE(sshd_->listening()) << sshd_->Log();
  }
  void TearDown() override {
    sessions_.clear();
    sshd_.reset();
    site_.reset();
  }
  // `ssh -tt` on a pseudo-terminal, with a C locale of its own to send.
  Session& Login(const std::vector<std::string>& more = {}, const std::string& command = "") {
    std::vector<std::string> extra = {"-tt", "-o", "SendEnv=LANG LC_ALL COLORTERM"};
    extra.insert(extra.end(), more.begin(), more.end());
    SessionOptions o;
    o.path = "ssh";
    o.args = site_->Client("ssh", extra);
    if (!command.empty()) o.args.push_back(command);
    o.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
    sessions_.push_back(std::make_unique<Session>(o));
    return *sessions_.back();
  }
  RunResult Client(const std::string& program, const std::vector<std::string>& more,
                   const std::vector<std::string>& after = {}) {
    std::vector<std::string> argv = {program};
    for (const auto& a : site_->Client(program, more)) argv.push_back(a);
    argv.insert(argv.end(), after.begin(), after.end());
    return RunProgram(argv);
  }
  std::vector<pid_t> Readers() const {
    std::vector<pid_t> readers;
    for (pid_t pid : ProcessesUnder(site_->root().IssueFolder())) {
      std::error_code ec;
      if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == "kov") {
        readers.push_back(pid);
      }
    }
    return readers;
  }

  std::unique_ptr<DoorSite> site_;
  std::unique_ptr<Sshd> sshd_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

// A user logs in with a C locale of its own, which the door overrides,
// reads an article and leaves through the banner, ending the session.
TEST_F(DoorTest, ReadsAnArticleAndLeaves) {
  Serve();
  Session& s = Login();
  ASSERT_TRUE(e2e::ToMainMenu(s));
  e2e::Presses(s, "Right", 3);
  ASSERT_TRUE(s.WaitForText("Inventory of a Drawer")) << s.Dump();
  ASSERT_TRUE(e2e::Settles(s));
  s.Key("Enter");
  ASSERT_TRUE(e2e::Shows(s, Shown::kArticle));
  EXPECT_TRUE(s.WaitForRowText(e2e::TermRow(s, 3), "Inventory of a Drawer")) << s.Dump();
  // Box drawing came through as such: the reader saw a UTF-8 locale.
  EXPECT_EQ(s.Text(1, e2e::TermRow(s, 1)), "┌") << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(e2e::Open(s, 4));
  ASSERT_TRUE(e2e::LeaveToBanner(s));
}

// Ctrl-Z in the door changes nothing on the screen and the reader goes on;
// Ctrl-C ends the reader and with it the session, with the reader's 130.
TEST_F(DoorTest, CtrlZDoesNothingAndCtrlCEndsTheSession) {
  Serve();
  Session& s = Login();
  ASSERT_TRUE(e2e::ToMainMenu(s));
  const e2e::Shot menu = e2e::Snapshot(s);
  const std::size_t bytes = s.BytesReceived();
  s.Key("Ctrl-Z");
  EXPECT_TRUE(s.WaitQuiet(milliseconds(700)));
  EXPECT_EQ(s.BytesReceived(), bytes) << "Ctrl-Z made the reader draw";
  EXPECT_EQ(e2e::Difference(s, menu), "none");
  s.Key("Right");
  ASSERT_TRUE(e2e::Open(s, 2));
  s.Key("Ctrl-C");
  EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 130) << s.Dump();
}

// The picture viewer runs over the door as anywhere; without it, the
// failure block shows and one key brings the menu back.
TEST_F(DoorTest, ThePictureShowsAndAMissingPictureViewerGivesTheFailureBlock) {
  Serve();
  {
    Session& s = Login();
    ASSERT_TRUE(e2e::ToMainMenu(s));
    s.Key("Right");
    ASSERT_TRUE(e2e::Open(s, 2));
    s.Key("Enter");
    ASSERT_TRUE(s.WaitFor([&] { return e2e::PictureShown(s); }, e2e::kKovTimeout)) << s.Dump();
    ASSERT_TRUE(s.WaitQuiet(milliseconds(300), e2e::kKovTimeout));
    // Ctrl-Z reaches the picture viewer too, and does nothing there either.
    const std::size_t bytes = s.BytesReceived();
    s.Key("Ctrl-Z");
    EXPECT_TRUE(s.WaitQuiet(milliseconds(700)));
    EXPECT_EQ(s.BytesReceived(), bytes) << "Ctrl-Z changed the picture\n" << s.Dump();
    s.Send("x");
    ASSERT_TRUE(e2e::Open(s, 2));
    s.Key("Ctrl-C");
    EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 130);
  }
  fs::remove(site_->root().IssueFolder() / "KOV2.DAT");
  Session& s = Login();
  ASSERT_TRUE(e2e::ToMainMenu(s));
  s.Key("Right");
  ASSERT_TRUE(e2e::Open(s, 2));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitForRowText(1, "ERROR: KOV2.DAT does not exist, or not enough memory!"))
      << s.Dump();
  EXPECT_TRUE(s.WaitForRowText(4, "press any key to continue")) << s.Dump();
  s.Send("x");
  ASSERT_TRUE(s.WaitFor([&] { return s.RowText(1).find("ERROR") == std::string::npos; }))
      << s.Dump();
  ASSERT_TRUE(e2e::Open(s, 2));
  s.Key("Ctrl-C");
  EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 130);
}

// Two users at once each have a reader of their own.
TEST_F(DoorTest, TwoSessionsGetTwoReaders) {
  Serve();
  Session& a = Login();
  Session& b = Login();
  ASSERT_TRUE(e2e::ToMainMenu(a));
  ASSERT_TRUE(e2e::ToMainMenu(b));
  EXPECT_EQ(Readers().size(), 2u);
  a.Key("Right");
  ASSERT_TRUE(e2e::Open(a, 2));
  EXPECT_TRUE(e2e::MenuOpen(b, 1)) << b.Dump();
  a.Key("Ctrl-C");
  EXPECT_EQ(a.WaitExit(e2e::kKovTimeout), 130);
  b.Key("Left");
  ASSERT_TRUE(e2e::Open(b, 9));
  ASSERT_TRUE(e2e::LeaveToBanner(b));
}

// Whatever a client asks for, it gets the reader or nothing: its own
// command on a terminal starts the reader; without a terminal, the reader
// refuses; sftp, stdio forwarding and a remote forward are refused.
TEST_F(DoorTest, AClientGetsTheReaderOrNothing) {
  Serve();
  Session& s = Login({}, "echo OWNED; exec sh");
  ASSERT_TRUE(s.WaitForText("Choice:", e2e::kKovTimeout)) << s.Dump();
  EXPECT_EQ(s.Dump().find("OWNED"), std::string::npos);
  s.Key("Ctrl-C");
  EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 130);

  const std::string sshd_banner = "SSH-2.0-";
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> options;
    std::vector<std::string> after;
  };
  WriteFile(site_->dir() / "sftp-batch", "ls /\n");
  const std::string here = "127.0.0.1:" + std::to_string(site_->port());
  const Case cases[] = {
      // what                 program  options                                        command
      {"no terminal", "ssh", {"-T"}, {"echo OWNED"}},
      {"sftp", "sftp", {"-b", (site_->dir() / "sftp-batch").string()}, {}},
      {"stdio forwarding", "ssh", {"-W", here}, {}},
      {"remote forward", "ssh", {"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:" + here}, {}},
  };
  for (const Case& c : cases) {
    const RunResult r = Client(c.program, c.options, c.after);
    EXPECT_NE(r.status, 0) << c.what << ": " << r.output;
    EXPECT_EQ(r.output.find("OWNED"), std::string::npos) << c.what << ": " << r.output;
    EXPECT_EQ(r.output.find(sshd_banner), std::string::npos) << c.what << ": " << r.output;
    EXPECT_EQ(r.output.find("etc"), std::string::npos) << c.what << ": " << r.output;
  }
}

// Every process below `pid`, itself left out.
std::vector<pid_t> Descendants(pid_t pid) {
  std::vector<pid_t> all;
  for (pid_t child : ChildrenOf(pid)) {
    all.push_back(child);
    for (pid_t below : Descendants(child)) all.push_back(below);
  }
  return all;
}

// The proportional set size of `pid` in kB, from smaps_rollup.
long PssKb(pid_t pid) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string key; in >> key;) {
    if (key == "Pss:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
  }
  return 0;
}
// User plus system time of `pid` in clock ticks: fields 14 and 15 of stat.
long CpuTicks(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream in(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// What one reader costs the door: the proportional memory of its sshd
// process, the kov command and the reader, and the CPU they take while the
// readers sit at the main menu. Ten at once, so that what they share is
// shared as it would be; the figures go to the test's output.
TEST_F(DoorTest, ReadersAtTheMenuCostLittleMemoryAndCpu) {
  constexpr int kReaders = 10;
  constexpr long kSeconds = 5;
  Serve();
  std::vector<Session*> readers;
  for (int i = 0; i < kReaders; ++i) readers.push_back(&Login());
  for (Session* s : readers) ASSERT_TRUE(e2e::ToMainMenu(*s));
  const auto processes = Descendants(sshd_->pid());
  long pss = 0, before = 0;
  for (pid_t p : processes) {
    pss += PssKb(p);
    before += CpuTicks(p);
  }
  usleep(kSeconds * 1000000);
  long after = 0;
  for (pid_t p : processes) after += CpuTicks(p);
  const long pss_per_reader = pss / kReaders;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double cpu_per_reader = 100.0 * static_cast<double>(after - before) / ticks /
                                static_cast<double>(kSeconds * kReaders);
  std::printf(
      "%d readers, %zu processes: proportional memory %ld kB, %ld kB a reader; "
      "CPU at the menu %.2f%% of a core a reader\n",
      kReaders, processes.size(), pss, pss_per_reader, cpu_per_reader);
  EXPECT_LT(pss_per_reader, 8 * 1024) << "kB a reader";
  EXPECT_LT(cpu_per_reader, 1.0) << "% of a core a reader";
  for (Session* s : readers) {
    s->Key("Ctrl-C");
    EXPECT_EQ(s->WaitExit(e2e::kKovTimeout), 130);
  }
}

// A reader left alone is ended after the idle time; keys keep it going.
TEST_F(DoorTest, AnIdleReaderIsEnded) {
  Serve("3s");
  Session& s = Login();
  ASSERT_TRUE(e2e::ToMainMenu(s));
  // Keys for longer than the idle time, half a second apart.
  for (int i = 0; i < 9; ++i) {
    s.Key(i % 2 ? "Up" : "Down");
    usleep(500000);
  }
  ASSERT_TRUE(e2e::MenuOpen(s, 1)) << "ended while keys came\n" << s.Dump();
  const auto quiet = std::chrono::steady_clock::now();
  EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 128 + SIGHUP);
  EXPECT_GE(std::chrono::steady_clock::now() - quiet, milliseconds(2000));
  EXPECT_TRUE(s.WaitForText("no key for 3s; the reader has ended.")) << s.Dump();
  EXPECT_EQ(s.TerminalRestored(), "");
}

// A user who leaves the picture showing is ended too, picture viewer and
// all (the fixture finds no process left of the package).
TEST_F(DoorTest, AnIdleReaderIsEndedInThePictureViewer) {
  Serve("3s");
  Session& s = Login();
  ASSERT_TRUE(e2e::ToMainMenu(s));
  s.Key("Right");
  ASSERT_TRUE(e2e::Open(s, 2));
  s.Key("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return e2e::PictureShown(s); }, e2e::kKovTimeout)) << s.Dump();
  EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 128 + SIGHUP) << s.Dump();
  EXPECT_TRUE(s.WaitForText("no key for 3s; the reader has ended.")) << s.Dump();
}

}  // namespace
}  // namespace kov::deb
