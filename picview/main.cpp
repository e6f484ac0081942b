// KOV2.DAT, the picture viewer: shows one GIF picture in the terminal until
// a key or a mouse click, then gives the terminal back as it found it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "picview/input.h"
#include "picview/layout.h"
#include "picview/options.h"
#include "picview/picture.h"
#include "picview/probe.h"
#include "picview/render.h"
#include "picview/scale.h"
#include "picview/terminal.h"
#include "term/queries.h"

namespace kov::picview {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kProbeTimeout{200};
constexpr milliseconds kReleaseTimeout{250};

// The time the input decoder counts in.
Duration Now() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

struct Showing {
  const Picture& picture;
  const ViewerOptions& options;
  ProbeResult probe;
  ColorDepth depth;
};

// `text` with its control characters shown as '?', so that a file name
// cannot send the terminal a sequence.
std::string Harmless(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// One line on stderr, control characters and all made harmless.
int Fail(const std::string& program, const std::string& message, int status) {
  std::fprintf(stderr, "%s\n", Harmless(program + ": " + message).c_str());
  return status;
}

std::string ProgramName(const char* argv0) {
  std::string name = argv0 != nullptr ? argv0 : "";
  std::size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name.empty() ? "KOV2.DAT" : name;
}

// Sends the queries and reads answers until DA1 has come or time is up.
ProbeResult Probe(const TerminalSession& term) {
  term.Write(ProbeQuery(MayAskKitty()));
  auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
  ProbeParser parser;
  while (!parser.Done()) {
    auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds::zero()) break;
    std::string got;
    if (term.Read(left, got) == TerminalSession::ReadResult::kClosed) break;
    parser.Feed(got);
  }
  return parser.Result();
}

TermSize Measure(const TerminalSession& term, const ProbeResult& probe) {
  int cols = 80, rows = 24, xpixel = 0, ypixel = 0;
  term.WindowSize(cols, rows, xpixel, ypixel);
  return MeasureTerm(cols, rows, xpixel, ypixel, probe.cell_width, probe.cell_height);
}

std::string Colors(ColorDepth depth, bool foreground, int grey) {
  std::string g = std::to_string(grey);
  if (depth == ColorDepth::kTrueColor) {
    return std::string(foreground ? "38" : "48") + ";2;" + g + ";" + g + ";" + g;
  }
  // The 24 greys of the 256-colour palette run from 8 to 238.
  int index = grey < 8 ? 16 : 232 + std::min(23, (grey - 8) / 10);
  return std::string(foreground ? "38" : "48") + ";5;" + std::to_string(index);
}

// The bottom line: the banner on the left, the prompt on the right.
std::string StatusLine(const Showing& s, const TermSize& size) {
  std::string left, right;
  if (!s.options.suppress) {
    left = Harmless(s.options.picture) + "  " + std::to_string(s.picture.width) + "x" +
           std::to_string(s.picture.height) + ", " + std::to_string(s.options.mode.colors) +
           " colours";
  }
  if (!s.options.quiet) right = "press a key or click to go back";
  std::string line = left;
  int gap = size.cols - int(left.size()) - int(right.size());
  if (gap > 0) line += std::string(std::size_t(gap), ' ') + right;
  line.resize(std::size_t(size.cols), ' ');
  return "\x1b[" + std::to_string(size.rows) + ";1H\x1b[" + Colors(s.depth, true, 168) + "m" + line;
}

void Draw(const TerminalSession& term, const Showing& s) {
  TermSize size = Measure(term, s.probe);
  bool status = !s.options.suppress || !s.options.quiet;
  // Graphics that touch the bottom row can scroll the screen, so they keep
  // off it, as does the status line.
  TermSize area = size;
  if ((status || s.probe.mode != GraphicsMode::kSymbols) && area.rows > 1) area.rows -= 1;
  PictureLayout layout = FitPicture(area, s.options.mode.width, s.options.mode.height);
  RgbaImage image = ScaleToLayout(s.picture, s.options.mode, layout, size);
  std::string frame = "\x1b[0;" + Colors(s.depth, false, 0) + "m\x1b[2J";
  if (s.probe.mode == GraphicsMode::kKitty) frame += "\x1b_Ga=d\x1b\\";
  frame += RenderPicture(image, layout, size, s.probe.mode, s.depth);
  frame += "\x1b[0;" + Colors(s.depth, false, 0) + "m";
  if (status) frame += StatusLine(s, size);
  term.Write(frame);
}

// Waits for a key or a click, redrawing when the window changes size.
InputEvent WaitForRequest(const TerminalSession& term, const Showing& s, InputWatcher& watcher) {
  for (;;) {
    std::string got;
    std::optional<milliseconds> timeout;
    if (const auto due = watcher.Deadline()) {
      timeout = std::max(milliseconds(0), std::chrono::ceil<milliseconds>(*due - Now()));
    }
    InputEvent e = InputEvent::kNone;
    switch (term.Read(timeout, got)) {
      case TerminalSession::ReadResult::kClosed:
        return InputEvent::kKey;
      case TerminalSession::ReadResult::kResized:
        Draw(term, s);
        break;
      case TerminalSession::ReadResult::kTimeout:
        e = watcher.Expire(Now());
        break;
      case TerminalSession::ReadResult::kInput:
        e = watcher.Feed(got, Now());
        break;
    }
    if (e == InputEvent::kKey || e == InputEvent::kClick) return e;
  }
}

// Lets the release of the button that was clicked arrive, so that it is
// dropped here and does not reach the program that started the picture viewer.
void AwaitRelease(const TerminalSession& term, InputWatcher& watcher) {
  auto deadline = std::chrono::steady_clock::now() + kReleaseTimeout;
  for (;;) {
    auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    std::string got;
    if (left <= milliseconds::zero()) return;
    TerminalSession::ReadResult r = term.Read(left, got);
    if (r == TerminalSession::ReadResult::kClosed) return;
    if (r == TerminalSession::ReadResult::kInput &&
        watcher.Feed(got, Now()) == InputEvent::kRelease)
      return;
  }
}

int Show(const Picture& picture, const ViewerOptions& options) {
  TerminalSession term;
  if (!term.Begin()) return 0;
  ProbeResult probe = Probe(term);
  if (probe.mode == GraphicsMode::kKitty) term.UseKittyCleanup();
  // GNU screen holds a lone Escape until the next key while mouse reports
  // are on, and has no 24-bit colour.
  const bool screen = MultiplexerFromEnvironment() == Multiplexer::kScreen;
  if (!screen) term.EnableMouse();
  ColorDepth depth = ChooseColorDepth(std::getenv("COLORTERM"), std::getenv("TERM"), probe.mode);
  if (screen) depth = ColorDepth::k256;
  Showing s{picture, options, probe, depth};
  Draw(term, s);
  InputWatcher watcher;  // one for the showing: it knows the buttons down
  if (WaitForRequest(term, s, watcher) == InputEvent::kClick) AwaitRelease(term, watcher);
  term.End();
  return 0;
}

}  // namespace
}  // namespace kov::picview

namespace kov::picview {
namespace {

int Run(const std::string& program, int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ViewerOptions options = ParseViewerOptions(args);
  if (!options.error.empty()) return Fail(program, options.error, 2);
  Picture picture;
  std::string error;
  if (!LoadGifPicture(options.picture, picture, error)) {
    return Fail(program, options.picture + ": " + error, 1);
  }
  // Not on a terminal (a test, a pipe): the picture is good, and that is all.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return 0;
  return Show(picture, options);
}

}  // namespace
}  // namespace kov::picview

int main(int argc, char** argv) {
  const std::string program = kov::picview::ProgramName(argc > 0 ? argv[0] : nullptr);
  // The terminal, if taken, is given back on the way out, before the message.
  try {
    return kov::picview::Run(program, argc, argv);
  } catch (const std::bad_alloc&) {
    return kov::picview::Fail(program, "not enough memory", 1);
  }
}
