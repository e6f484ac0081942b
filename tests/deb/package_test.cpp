// The Debian package as a user meets it: what it depends on and holds, and
// its command unpacked into a temporary root, started from another folder
// on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tests/deb/deb_support.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/kov_support.h"

namespace kov::deb {
namespace {

using e2e::Session;
using e2e::SessionOptions;

std::string Field(const std::string& name) {
  return RunProgram({"dpkg-deb", "--field", PackageFile().string(), name}).output;
}

TEST(Package, DependsOnTheRuntimeLibrariesAndNoTestLibrary) {
  ASSERT_FALSE(PackageFile().empty()) << "no package in " KOV_DEB_DIR;
  const std::string depends = Field("Depends");
  for (const char* wanted : {"libc6", "libstdc++6", "libgif7", "libchafa0", "libglib2.0-0"}) {
    EXPECT_NE(depends.find(wanted), std::string::npos) << wanted << " missing: " << depends;
  }
  for (const char* test_only : {"gtest", "gmock", "benchmark", "vterm", "clang", "-dev"}) {
    EXPECT_EQ(depends.find(test_only), std::string::npos) << test_only << " in: " << depends;
  }
  EXPECT_EQ(Field("Package"), "kov\n");
  EXPECT_EQ(Field("Section"), "games\n");
}

// Exactly the package's own files: a build tree's leftovers or a test
// program would show here.
TEST(Package, HoldsTheCommandTheIssueFolderAndTheDocumentsOnly) {
  ASSERT_FALSE(PackageFile().empty()) << "no package in " KOV_DEB_DIR;
  const std::set<std::string> expected = {
      "./usr/games/kov",
      "./usr/lib/games/kov/issue7/kov",
      "./usr/lib/games/kov/issue7/KOV1.DAT",
      "./usr/lib/games/kov/issue7/KOV2.DAT",
      "./usr/lib/games/kov/issue7/KOV3.DAT",
      "./usr/lib/games/kov/issue7/KOV4.DAT",
      "./usr/share/man/man6/kov.6.gz",
      "./usr/share/doc/kov/copyright",
      "./usr/share/doc/kov/changelog.gz",
      "./usr/share/doc/kov/ssh-door.md",
      "./usr/share/doc/kov/credits.txt",
      "./usr/share/doc/kov/examples/kov-door.conf",
      "./usr/share/doc/kov/examples/kov-door-limits.conf",
  };
  std::set<std::string> files;
  std::istringstream names(
      RunProgram({"sh", "-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -t", PackageFile().string()})
          .output);
  for (std::string name; std::getline(names, name);) {
    if (!name.ends_with("/")) files.insert(name);
  }
  EXPECT_EQ(files, expected);
}

TEST(Command, HelpVersionAndBadArgumentsAnswerWithoutTheReader) {
  UnpackedRoot root;
  ASSERT_EQ(root.error(), "");
  struct Case {
    const char* arg;
    int status;
    const char* says;
  };
  // Standard input is not a terminal here: the reader would refuse to
  // start, so an answer shows it was never started.
  const Case cases[] = {
      // argument     status  output starts
      {"--help", 0, "Usage: kov [--idle=TIME]"},
      {"--version", 0, "kov 1."},
      {"--idle=5x", 2, "kov: cannot use '--idle=5x'"},
      // As long as the clock cannot count: refused, not wrapped to now.
      {"--idle=99999999h", 2, "kov: cannot use '--idle=99999999h'"},
      {"-x", 2, "kov: cannot use '-x'"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunProgram({root.Command().string(), c.arg});
    EXPECT_EQ(r.status, c.status) << c.arg << ": " << r.output;
    EXPECT_EQ(r.output.rfind(c.says, 0), 0u) << c.arg << ": " << r.output;
  }
  // A login shell's command never fails, and the reader is what it runs.
  const RunResult shell = RunProgram({root.Command().string(), "-c", "cat /etc/passwd"});
  EXPECT_EQ(shell.status, 1) << shell.output;
  EXPECT_NE(shell.output.find("must be a terminal"), std::string::npos) << shell.output;
  EXPECT_EQ(shell.output.find("root:"), std::string::npos) << shell.output;
}

// A script that calls kov with an idle limit outlives it: the limit hangs
// up the reader alone (and what the reader started), not the script's
// process group.
TEST(Command, AnIdleLimitEndsTheReaderAndNotTheScriptThatCalledIt) {
  UnpackedRoot root;
  ASSERT_EQ(root.error(), "");
  Session s(e2e::ShellScript(root.Command().string() +
                             " --idle=2s; echo script-goes-on $?; read line; exit 7"));
  ASSERT_TRUE(s.WaitForText("Choice:", e2e::kKovTimeout)) << s.Dump();
  EXPECT_TRUE(s.WaitForText("no key for 2s; the reader has ended.", e2e::kKovTimeout)) << s.Dump();
  ASSERT_TRUE(s.WaitForText("script-goes-on " + std::to_string(128 + SIGHUP))) << s.Dump();
  s.Send("\n");
  EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 7);
}

// Started as a login shell (its name begins with '-', as sshd and login
// start one), with no sshd block to add --idle, the command keeps an idle
// limit: it stays as the reader's watcher rather than become the reader.
TEST(Command, ALoginShellHasAnIdleLimit) {
  UnpackedRoot root;
  ASSERT_EQ(root.error(), "");
  for (const std::string& how : {std::string("exec -a -kov "), std::string("exec ")}) {
    for (const std::string& args : {std::string(""), std::string(" -c 'echo hello'")}) {
      const bool limited = how != "exec " || !args.empty();
      SCOPED_TRACE(how + args);
      SessionOptions o;
      o.path = "bash";
      o.args = {"-c", how + root.Command().string() + args};
      Session s(o);
      ASSERT_TRUE(s.WaitForText("Choice:", e2e::kKovTimeout)) << s.Dump();
      std::error_code ec;
      const fs::path exe = fs::read_symlink("/proc/" + std::to_string(s.Pid()) + "/exe", ec);
      EXPECT_EQ(exe == fs::weakly_canonical(root.Command()), limited)
          << exe << (limited ? ": no idle limit" : ": an idle limit nobody asked for");
      s.Key("Ctrl-C");
      EXPECT_EQ(s.WaitExit(e2e::kKovTimeout), 130);
    }
  }
}

// Every file under `dir` with its size and modification time.
std::map<std::string, std::string> Listing(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    files[entry.path().string()] = std::to_string(st.st_size) + " " +
                                   std::to_string(st.st_mtim.tv_sec) + "." +
                                   std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

// Started from an empty folder elsewhere, the command finds its issue
// folder, an article reads, and the reader leaves through the banner,
// having written nothing in either folder.
TEST(Command, StartsTheReaderFromAnotherFolderAndWritesNothing) {
  UnpackedRoot root;
  ASSERT_EQ(root.error(), "");
  TempDir elsewhere;
  const auto before = Listing(root.path());
  SessionOptions o;
  o.path = root.Command().string();
  o.cwd = elsewhere.path().string();
  Session s(o);
  ASSERT_TRUE(e2e::ToMainMenu(s));
  e2e::Presses(s, "Right", 3);
  ASSERT_TRUE(s.WaitForText("Inventory of a Drawer")) << s.Dump();
  ASSERT_TRUE(e2e::Settles(s));
  s.Key("Enter");
  ASSERT_TRUE(e2e::Shows(s, e2e::Shown::kArticle));
  EXPECT_TRUE(s.WaitForRowText(e2e::TermRow(s, 3), "Inventory of a Drawer")) << s.Dump();
  s.Key("PgDn");
  ASSERT_TRUE(s.WaitFor([&] {
    return s.RowText(e2e::TermRow(s, 3)).find("0%") == std::string::npos;
  })) << s.Dump();
  s.Key("Escape");
  ASSERT_TRUE(e2e::Open(s, 4));
  ASSERT_TRUE(e2e::LeaveToBanner(s));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_EQ(Listing(root.path()), before);
}

// Started as a session leader, as a terminal or sshd starts it, nothing
// could resume a stopped reader: Ctrl-Z changes nothing on the screen, and
// keys go on working.
TEST(Command, CtrlZDoesNothingWithoutAJobControlShell) {
  UnpackedRoot root;
  ASSERT_EQ(root.error(), "");
  SessionOptions o;
  o.path = root.Command().string();
  Session s(o);
  ASSERT_TRUE(e2e::ToMainMenu(s));
  const e2e::Shot menu = e2e::Snapshot(s);
  const std::size_t bytes = s.BytesReceived();
  s.Key("Ctrl-Z");
  EXPECT_TRUE(s.WaitQuiet(milliseconds(500)));
  EXPECT_EQ(s.BytesReceived(), bytes) << "Ctrl-Z made the reader draw";
  EXPECT_EQ(e2e::Difference(s, menu), "none");
  s.Key("Right");
  ASSERT_TRUE(e2e::Open(s, 2));
  ASSERT_TRUE(e2e::LeaveToBanner(s));
}

}  // namespace
}  // namespace kov::deb
