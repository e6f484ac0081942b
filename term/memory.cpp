// The memory figures of the terminal backend, from /proc and the limits.
#include "term/terminal.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

namespace kov {

namespace {

// A figure from a "Name:  1234 kB" file of /proc, in bytes.
std::optional<std::uint64_t> ProcKilobytes(const char* file, const char* name) {
  std::ifstream in(file);
  std::string key;
  std::uint64_t kb = 0;
  while (in >> key >> kb) {
    // The key keeps its colon, since extraction splits only at white space, so callers pass names
    // such as "MemAvailable:".
    if (key == name) return kb * 1024;
    // Drops the "kB" left on the line, which would otherwise be read as the next key.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

std::uint64_t BoundByLimit(std::uint64_t avail, int resource, const char* used_name) {
  rlimit lim{};
  // A limit that is unset or cannot be read leaves the figure as it was.
  if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return avail;
  const std::uint64_t used = ProcKilobytes("/proc/self/status", used_name).value_or(0);
  return std::min<std::uint64_t>(avail, lim.rlim_cur > used ? lim.rlim_cur - used : 0);
}

}  // namespace

std::uint32_t TerminalBackend::FreeMemory(bool far_heap) {
  std::uint64_t avail = 0;
  if (auto mem = ProcKilobytes("/proc/meminfo", "MemAvailable:")) {
    avail = *mem;
  } else {
    // sysconf gives -1 on failure, which the unsigned cast would turn into a huge figure.
    const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    avail = pages > 0 && size > 0
                ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
                : 0;
  }
  avail = BoundByLimit(avail, RLIMIT_AS, "VmSize:");
  avail = BoundByLimit(avail, RLIMIT_DATA, "VmData:");
  // Capped before the narrowing: 8 GiB free would otherwise be cut to 0, but comes out as
  // 4294967295, or 65535 for the near heap.
  const std::uint64_t limit = far_heap ? 0xFFFFFFFFu : 0xFFFFu;
  return static_cast<std::uint32_t>(std::min(avail, limit));
}

}  // namespace kov
