#include "picview/options.h"

#include <cctype>
#include <cstddef>

namespace kov::picview {

namespace {

constexpr int kMaxSide = 4096;  // larger than any display mode of the era
constexpr int kMinColors = 2;
constexpr int kMaxColors = 256;  // a GIF palette holds no more

std::string Upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Reads a decimal number of up to 6 digits at `pos`; -1 when there is none.
int ReadNumber(const std::string& s, std::size_t& pos) {
  int value = 0;
  std::size_t start = pos;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])) && pos - start < 6) {
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  return pos == start ? -1 : value;
}

bool ReadSeparator(const std::string& s, std::size_t& pos) {
  if (pos >= s.size() || (s[pos] != 'x' && s[pos] != 'X')) return false;
  ++pos;
  return true;
}

}  // namespace

bool ParseDisplayMode(const std::string& text, DisplayMode& mode) {
  std::size_t pos = 0;
  int w = ReadNumber(text, pos);
  if (!ReadSeparator(text, pos)) return false;
  int h = ReadNumber(text, pos);
  if (!ReadSeparator(text, pos)) return false;
  int c = ReadNumber(text, pos);
  if (pos != text.size()) return false;
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || c < kMinColors || c > kMaxColors) {
    return false;
  }
  mode = DisplayMode{w, h, c};
  return true;
}

ViewerOptions ParseViewerOptions(const std::vector<std::string>& args) {
  ViewerOptions o;
  bool have_mode = false;
  for (std::size_t i = 0; i < args.size() && o.error.empty(); ++i) {
    const std::string& a = args[i];
    std::string u = Upper(a);
    if (u == "-SUPPRESS") {
      o.suppress = true;
    } else if (u == "-Q") {
      o.quiet = true;
    } else if (u == "-M") {
      if (i + 1 == args.size()) {
        o.error = "-M needs a display mode such as 320x200x256";
      } else if (!ParseDisplayMode(args[++i], o.mode)) {
        o.error = "bad display mode '" + args[i] + "' (expected WxHxC, such as 320x200x256)";
      } else {
        have_mode = true;
      }
    } else if (!a.empty() && a[0] == '-') {
      o.error = "unknown option '" + a + "'";
    } else if (!o.picture.empty()) {
      o.error = "more than one picture file given";
    } else {
      o.picture = a;
    }
  }
  if (o.error.empty() && !have_mode) o.error = "no display mode given (-M WxHxC)";
  if (o.error.empty() && o.picture.empty()) o.error = "no picture file given";
  return o;
}

}  // namespace kov::picview
