// What the package and door tests share: the package the ctest fixture
// built, a temporary folder, programs run to their end with their output,
// the package unpacked into a temporary root, and the processes running
// from a folder.
// A target that includes this header defines KOV_DEB_DIR, the folder the
// package was built into.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kov::deb {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The one package in KOV_DEB_DIR; empty when there is none.
inline fs::path PackageFile() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(KOV_DEB_DIR, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("kov_") && name.ends_with(".deb")) return entry.path();
  }
  return {};
}

// A folder of our own under /tmp, gone with the object.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kov-deb-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

struct RunResult {
  int status = -1;     // exit code, 128 + signal, -1 when killed at the timeout
  std::string output;  // standard output and standard error together
};

// Runs `argv` with standard input from /dev/null and its output collected,
// killed after `timeout`.
inline RunResult RunProgram(const std::vector<std::string>& argv,
                            milliseconds timeout = milliseconds(20000)) {
  RunResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool killed = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd pfd{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) == 0) {
      kill(-pid, SIGKILL);
      killed = true;
      break;
    }
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    result.output.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (killed) return result;
  result.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return result;
}

// The package unpacked into a temporary root, as `dpkg -i` would place it
// under /.
class UnpackedRoot {
 public:
  UnpackedRoot() {
    const fs::path deb = PackageFile();
    if (deb.empty()) {
      error_ = "no package in " KOV_DEB_DIR;
      return;
    }
    const RunResult r = RunProgram({"dpkg-deb", "-x", deb.string(), dir_.path().string()});
    if (r.status != 0) error_ = "dpkg-deb -x: " + r.output;
  }
  // Empty when the package is there.
  const std::string& error() const { return error_; }
  const fs::path& path() const { return dir_.path(); }
  fs::path Command() const { return dir_ / "usr/games/kov"; }
  fs::path IssueFolder() const { return dir_ / "usr/lib/games/kov/issue7"; }

 private:
  TempDir dir_;
  std::string error_;
};

// Processes whose program file lies under `folder`.
inline std::vector<pid_t> ProcessesUnder(const fs::path& folder) {
  std::vector<pid_t> pids;
  const std::string prefix = fs::weakly_canonical(folder).string() + "/";
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec && exe.string().starts_with(prefix)) pids.push_back(pid);
  }
  closedir(proc);
  return pids;
}

// The parent of `pid`, from /proc; 0 once it is gone.
inline pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return 0;
  char state = 0;
  int ppid = 0;
  if (std::sscanf(stat.c_str() + close_paren + 1, " %c %d", &state, &ppid) != 2) return 0;
  return ppid;
}

// Every process whose parent is `pid`.
inline std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> kids;
  DIR* proc = opendir("/proc");
  if (!proc) return kids;
  while (dirent* entry = readdir(proc)) {
    const pid_t p = static_cast<pid_t>(std::atoi(entry->d_name));
    if (p > 0 && ParentOf(p) == pid) kids.push_back(p);
  }
  closedir(proc);
  return kids;
}

// Waits up to `timeout` for `done`, looking every 20 ms.
template <typename Done>
bool WaitUntil(Done done, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(20000);
  }
  return true;
}

}  // namespace kov::deb
