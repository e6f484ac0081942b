// The picture viewer's launch in the page. A page cannot start programs,
// so `spawnl` of the picture viewer does its work here: the command line is
// checked by the picture viewer's own option parser, the picture file is read and
// decoded, and the page shows it. The status is the picture viewer's.
#pragma once

#include <functional>
#include <string>

#include "picview/options.h"
#include "picview/picture.h"

namespace kov {

// The picture viewer's exit statuses.
inline constexpr int kViewerShown = 0;
inline constexpr int kViewerBadPicture = 1;  // missing, unreadable or damaged
inline constexpr int kViewerBadOptions = 2;
// spawnl's answer for a program that does not exist.
inline constexpr int kCannotStart = -1;

// Shows a good picture until the user dismisses it; returns the status.
using ShowPicture =
    std::function<int(const picview::Picture& picture, const picview::ViewerOptions& options)>;
// Where the picture viewer's messages go (its standard error, a line each).
using ViewerMessage = std::function<void(const std::string& line)>;

// Runs the picture viewer named `path` from the current directory with `argv`
// (null-terminated, argv[0] the program's name). Only the picture viewer,
// "KOV2.DAT" in any case, can start.
int LaunchViewer(const char* path, const char* const argv[], const ShowPicture& show,
                 const ViewerMessage& message);

}  // namespace kov
