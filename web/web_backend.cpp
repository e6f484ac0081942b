#include "web/web_backend.h"

#include <emscripten.h>
#include <emscripten/heap.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "dos/pointer.h"
#include "dos/textscreen.h"
#include "picview/options.h"
#include "picview/scale.h"
#include "term/sequences.h"
#include "web/launch.h"

// The page's side of the backend (web/page/kov.js).

// Hands a frame's bytes to the page's terminal.
EM_JS(void, kov_page_write, (const char* data, int size),
      { Module.page.write(HEAPU8.slice(data, data + size)); });

// The text mode changed: the page's terminal takes `rows` rows and its font.
EM_JS(void, kov_page_mode, (int rows), { Module.page.mode(rows); });

// Copies the next piece of the terminal's input into `buf`; returns its
// size, negative when more of the same piece is left, 0 when none waits.
EM_JS(int, kov_page_take, (char* buf, int capacity),
      { return Module.page.take(HEAPU8.subarray(buf, buf + capacity)); });

// Gives the thread back to the browser until input arrives or `ms` pass
// (never when negative; at once, after the browser's turn, when 0).
// `idle`: the program waits for input, having handled all it was given.
EM_ASYNC_JS(void, kov_page_wait, (double ms, int idle), { await Module.page.wait(ms, idle); });

// Shows a picture of w x h RGBA pixels until a key or a click.
EM_ASYNC_JS(void, kov_page_picture, (const unsigned char* rgba, int w, int h),
            { await Module.page.picture(HEAPU8.slice(rgba, rgba + w * h * 4), w, h); });

// Fetches `name` from beside the page into the program's files, if it can
// (a picture, when first shown).
EM_ASYNC_JS(void, kov_page_fetch, (const char* name), {
  const file = UTF8ToString(name);
  const bytes = await Module.page.fetchFile(file);
  if (bytes) FS.writeFile(file, bytes);
});

// A line the picture viewer would have written to its standard error.
EM_JS(void, kov_page_message, (const char* text), { Module.page.message(UTF8ToString(text)); });

// A line for a screen reader (UTF-8, `size` bytes).
EM_JS(void, kov_page_announce, (const char* text, int size),
      { Module.page.announce(UTF8ToString(text, size)); });

namespace kov {

namespace {

// A program that polls without waiting still lets the browser have the
// thread this often, so that the page draws and takes input.
constexpr Duration kYieldEvery = std::chrono::milliseconds(8);
// Waits longer than this wait for input alone.
constexpr Duration kLongWait = std::chrono::hours(1);

// Autowrap off, cursor off, mouse and focus reports (the page's terminal
// is the screen already; the page gives it back).
constexpr char kEnterScreen[] = KOV_AUTOWRAP_OFF KOV_CURSOR_OFF KOV_MOUSE_ON KOV_FOCUS_ON;

// The picture a command line names, fetched when not among the program's
// files yet; one that cannot be fetched stays missing, which the picture
// viewer's launch reports.
void FetchPicture(const char* const argv[]) {
  std::vector<std::string> args;
  for (std::size_t i = 1; argv && argv[0] && argv[i]; ++i) args.emplace_back(argv[i]);
  const picview::ViewerOptions options = picview::ParseViewerOptions(args);
  if (options.picture.empty() || access(options.picture.c_str(), F_OK) == 0) return;
  kov_page_fetch(options.picture.c_str());
}

}  // namespace

void WebBackend::Start() {
  start_ms_ = emscripten_get_now();
  renderer_ = Renderer(ColorMode::kTrueColor, Glyphs::kUtf8, true);  // xterm.js takes REP
  kov_page_write(kEnterScreen, sizeof kEnterScreen - 1);
  SetBackend(this);
}

void WebBackend::Finish() {
  if (CurrentBackend() != this) return;
  frames_.Want();
  Present(Now(), false);
  SetBackend(nullptr);
}

Duration WebBackend::Now() {
  const double ms = emscripten_get_now() - start_ms_;
  return Duration(static_cast<Duration::rep>(ms * 1e6));
}

void WebBackend::Present(Duration now, bool) {
  const TextScreen& s = Screen();
  if (s.rows != page_rows_) {
    kov_page_mode(s.rows);
    page_rows_ = s.rows;
    renderer_.Invalidate();
  }
  const std::string frame = renderer_.Render(s, CurrentPointer(), FrameClock::BlinkOn(now),
                                             RenderView{1, s.rows, kScreenCols});
  if (!frame.empty()) kov_page_write(frame.data(), static_cast<int>(frame.size()));
  frames_.Presented(now, !frame.empty());
}

// Waits up to `timeout` for input (yielding to the browser), then delivers
// the events of what the page's terminal has sent.
void WebBackend::Gather(Duration timeout) {
  if (timeout > Duration{0} || Now() - last_yield_ >= kYieldEvery) {
    kov_page_wait(timeout >= kLongWait ? -1.0 : static_cast<double>(timeout.count()) / 1e6,
                  awaiting_input_);
    last_yield_ = Now();
  }
  std::vector<InputEvent> events;
  char buf[4096];
  for (int n; (n = kov_page_take(buf, sizeof buf)) != 0;) {
    const std::string_view bytes(buf, static_cast<std::size_t>(std::abs(n)));
    auto more = decoder_.Feed(bytes, Now());
    events.insert(events.end(), more.begin(), more.end());
    // The page's terminal hands over each key's bytes in one piece, so
    // nothing can follow a lone Escape: it is the key, at once.
    if (auto deadline = decoder_.Deadline(); n > 0 && deadline) {
      auto late = decoder_.Expire(*deadline);
      events.insert(events.end(), late.begin(), late.end());
    }
  }
  DeliverAll(std::move(events));
}

int WebBackend::Spawn(const char* path, const char* const argv[]) {
  frames_.Want();
  Present(Now(), false);
  FetchPicture(argv);
  auto show = [this](const picview::Picture& picture, const picview::ViewerOptions& options) {
    const std::vector<std::uint8_t> rgb = picview::ComposeScreen(picture, options.mode);
    std::vector<unsigned char> rgba(rgb.size() / 3 * 4, 255);
    for (std::size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
      std::copy_n(&rgb[i], 3, &rgba[o]);
    }
    kov_page_picture(rgba.data(), options.mode.width, options.mode.height);
    // What was pending when the picture went belongs to no one now.
    decoder_.Reset();
    frames_.Want();
    return kViewerShown;
  };
  auto message = [](const std::string& line) { kov_page_message(line.c_str()); };
  return LaunchViewer(path, argv, show, message);
}

void WebBackend::Announce(std::string_view text) {
  kov_page_announce(text.data(), static_cast<int>(text.size()));
}

std::uint32_t WebBackend::FreeMemory(bool far_heap) {
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uint64_t max = emscripten_get_heap_max();
  const std::uint64_t unclaimed = max > top ? max - top : 0;
  const std::uint64_t avail = unclaimed + static_cast<std::uint64_t>(mallinfo().fordblks);
  const std::uint64_t limit = far_heap ? 0xFFFFFFFFu : 0xFFFFu;
  return static_cast<std::uint32_t>(std::min(avail, limit));
}

}  // namespace kov
