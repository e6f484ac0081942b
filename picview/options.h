// The picture viewer's command line: KOV2.DAT [-SUPPRESS] [-Q] -M WxHxC picture
//   -SUPPRESS  no banner or messages of its own on the screen
//   -Q         quiet: no prompt under the picture
//   -M WxHxC   the display mode the picture was made for (width x height x
//              colours), which gives the shape it is shown in
// Options are read without regard to case, as DOS programs did.
#pragma once

#include <string>
#include <vector>

namespace kov::picview {

struct DisplayMode {
  int width = 0;
  int height = 0;
  int colors = 0;
};

struct ViewerOptions {
  bool suppress = false;
  bool quiet = false;
  DisplayMode mode;
  std::string picture;
  std::string error;  // empty when the command line is good
};

// Parses "WxHxC"; false for anything else or a size out of range.
bool ParseDisplayMode(const std::string& text, DisplayMode& mode);

// Parses the arguments after the program name.
ViewerOptions ParseViewerOptions(const std::vector<std::string>& args);

}  // namespace kov::picview
