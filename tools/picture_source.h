// A picture of the issue, GIF or PNG, decoded and written anew as the one
// shape the reader program and the web page meet: a single-image 256-colour GIF of the mode's size.
#pragma once

#include <string>

#include "tools/problems.h"

namespace kov {

struct PictureOut {
  std::string gif;   // the file they get
  std::string mode;  // the picture viewer's mode: "320x200x256" or "640x480x256"
};

// Reads `path` (messages name `shown` for it). A GIF gives its first frame
// as a browser shows it (an image smaller than the screen on black); a
// PNG is quantised to 256 colours. A size other than the two screen modes,
// or a GIF of several images, is a fault in `problems`, and gives false.
bool LoadPicture(const std::string& path, const std::string& shown, PictureOut& out,
                 Problems& problems);

}  // namespace kov
