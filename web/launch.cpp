#include "web/launch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "web/gif.h"

namespace kov {

namespace {

constexpr const char kViewer[] = "KOV2.DAT";

bool IsViewer(const char* path) {
  if (!path || std::strlen(path) != sizeof kViewer - 1) return false;
  for (std::size_t i = 0; kViewer[i]; ++i) {
    const char c = path[i];
    if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != kViewer[i]) return false;
  }
  return true;
}

// The whole file, or false with the system's reason.
bool ReadFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::string& error) {
  errno = 0;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno ? errno : ENOENT);
    return false;
  }
  std::uint8_t buf[16384];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
    bytes.insert(bytes.end(), buf, buf + n);
  }
  const bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) error = "cannot read the file";
  return !failed;
}

}  // namespace

int LaunchViewer(const char* path, const char* const argv[], const ShowPicture& show,
                 const ViewerMessage& message) {
  if (!IsViewer(path)) return kCannotStart;
  std::vector<std::string> args;
  for (std::size_t i = 1; argv && argv[0] && argv[i]; ++i) args.emplace_back(argv[i]);
  // The messages name the program as the picture viewer does: by its file name.
  const std::string program = argv && argv[0] && *argv[0] ? argv[0] : kViewer;
  const picview::ViewerOptions options = picview::ParseViewerOptions(args);
  if (!options.error.empty()) {
    message(program + ": " + options.error);
    return kViewerBadOptions;
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  picview::Picture picture;
  if (!ReadFile(options.picture, bytes, error) ||
      !DecodeGif(bytes.data(), bytes.size(), picture, error)) {
    message(program + ": " + options.picture + ": " + error);
    return kViewerBadPicture;
  }
  return show(picture, options);
}

}  // namespace kov
