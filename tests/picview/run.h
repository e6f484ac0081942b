// Runs the picture viewer off a terminal, with pipes, for the tests (on a
// terminal, the tests run it on the end-to-end harness's pty).
#pragma once

#include <string>
#include <vector>

namespace kov::test {

// The built picture viewer and the issue folder with the generated pictures.
std::string ViewerPath();
std::string IssueDir();

struct RunResult {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the picture viewer with `args` (argv[1]...) in `cwd`, stdin from /dev/null.
RunResult RunViewer(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace kov::test
