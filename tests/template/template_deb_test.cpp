// The template issue's package installed beside issue Seven's in one root
// (tests/template/install_beside.cmake): each command starts its own
// issue's reader, and each package has its own manual page and documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/harness.h"

namespace kov::e2e {
namespace {

// Paths joined to this root are written without a leading slash: an absolute right-hand side would
// replace the root, and the test would look at the machine's own files.
const std::filesystem::path kRoot = KOV_TEMPLATE_ROOT;

TEST(TemplatePackage, EachCommandStartsItsOwnIssue) {
  const struct {
    const char* command;
    // The opening question tells the issues apart, so a command that started the other package's
    // reader would time out waiting for it.
    const char* question;
  } issues[] = {{"kov", "(Are you sure you're ready to feel the pain?)"},
                {"kov-starter", "(Ready to read issue One?)"}};
  for (const auto& issue : issues) {
    SCOPED_TRACE(issue.command);
    SessionOptions o;
    o.path = (kRoot / "usr/games" / issue.command).string();
    // Started from the top folder, the command gets no help from the working folder in finding its
    // issue.
    o.cwd = "/";
    Session s(o);
    ASSERT_TRUE(s.WaitForText(issue.question, Millis(15000))) << s.Dump();
    s.Send("n");
    EXPECT_EQ(s.WaitExit(Millis(15000)), 0);
  }
}

TEST(TemplatePackage, ItsOwnManualPageAndDocuments) {
  // The list also holds files of the kov package, to show that both sets are present in the one
  // root.
  for (const char* file :
       {"usr/share/man/man6/kov-starter.6.gz", "usr/share/doc/kov-starter/copyright",
        "usr/share/doc/kov-starter/credits.txt", "usr/lib/games/kov-starter/issue1/KOV4.DAT",
        "usr/share/man/man6/kov.6.gz", "usr/lib/games/kov/issue7/KOV1.DAT"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kRoot / file)) << file;
  }
  const std::string cmd = "zcat " + (kRoot / "usr/share/man/man6/kov-starter.6.gz").string();
  std::string page;
  // If zcat cannot be started or gives nothing, the page stays empty and the .TH check below
  // fails.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) page.append(buf, n);
    pclose(p);
  }
  // With position 0, rfind can match only at the very start, so this asks whether the page begins
  // with the title line.
  EXPECT_EQ(page.rfind(".TH KOV-STARTER 6", 0), 0u) << page.substr(0, 80);
  EXPECT_NE(page.find("STARTER Magazine, issue One"), std::string::npos);
  EXPECT_NE(page.find("/usr/lib/games/kov-starter/issue1"), std::string::npos);
  EXPECT_EQ(page.find("issue Seven"), std::string::npos);
  EXPECT_NE(page.find("\n.B kov-starter \\-c"), std::string::npos);
  // The space after kov matters: without it the pattern would also match the kov-starter line
  // required just above.
  EXPECT_EQ(page.find("\n.B kov "), std::string::npos);
  EXPECT_EQ(page.find("/usr/share/doc/kov/"), std::string::npos);
  // The door's snippets name its command, account and keys file only.
  for (const char* file : {"kov-starter-door.conf", "kov-starter-door-limits.conf"}) {
    std::ifstream in(kRoot / "usr/share/doc/kov-starter/examples" / file);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened gives an empty text, which would pass each of the stale checks;
    // this one catches it.
    EXPECT_NE(text.find("kov-starter"), std::string::npos) << file;
    // Each pattern has a character or word after kov that kov-starter lacks, so the package's own
    // name is not taken for the other's.
    for (const char* stale :
         {" kov ", " kov\n", "kov door", "/doc/kov/", "/games/kov ", "\nkov\t"}) {
      EXPECT_EQ(text.find(stale), std::string::npos) << file << ": \"" << stale << "\"";
    }
  }
}

}  // namespace
}  // namespace kov::e2e
