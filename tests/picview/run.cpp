#include "tests/picview/run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kov::test {

namespace {

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The child's side: the working folder, a fixed terminal type, then exec.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::string& cwd) {
  if (chdir(cwd.c_str()) != 0) _exit(126);
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  const std::string path = ViewerPath();
  // argv points into these strings, so they live until exec.
  const std::string name = "KOV2.DAT";
  std::vector<char*> argv = Argv(name, args);
  execv(path.c_str(), argv.data());
  _exit(127);
}

void ReadAll(int fd, std::string& into) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    into.append(buf, std::size_t(n));
  }
}

}  // namespace

std::string ViewerPath() {
  return KOV_PICVIEW_BIN;
}
std::string IssueDir() {
  return KOV_ISSUE_DIR;
}

RunResult RunViewer(const std::vector<std::string>& args, const std::string& cwd) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    Exec(args, cwd);
  }
  close(out[1]);
  close(err[1]);
  RunResult r;
  // The outputs are small one-liners: read one pipe after the other.
  ReadAll(out[0], r.out);
  ReadAll(err[0], r.err);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace kov::test
