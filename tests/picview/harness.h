// Runs the viewer program for the tests: plainly with pipes (not on a
// terminal), or on a pseudo-terminal that the test plays the part of.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kov::test {

// The built viewer and the issue folder with the generated pictures.
std::string ViewerPath();
std::string IssueDir();

struct RunResult {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the viewer with `args` (argv[1]...) in `cwd`, stdin from /dev/null.
RunResult RunViewer(const std::vector<std::string>& args, const std::string& cwd);

// The viewer on a pty of `cols` x `rows` cells and `xpixel` x `ypixel`.
class PtyViewer {
 public:
  PtyViewer(const std::vector<std::string>& args, int cols, int rows, int xpixel, int ypixel);
  ~PtyViewer();

  // Reads output until it holds `needle`; false when time runs out first.
  bool ReadUntil(std::string_view needle, std::chrono::milliseconds timeout);
  void Send(std::string_view bytes) const;
  void Resize(int cols, int rows) const;
  void Signal(int sig) const;
  // Waits for the end; the raw wait status, or -1 on a timeout.
  int Wait(std::chrono::milliseconds timeout);

  const std::string& output() const { return output_; }
  // The terminal's settings before the viewer started, and now.
  const struct termios& before() const { return before_; }
  struct termios Now() const;

 private:
  void Drain(std::chrono::milliseconds wait);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  struct termios before_ {};
};

}  // namespace kov::test
