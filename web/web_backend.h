// The backend in a web page: frames from the renderer go to the page's
// terminal (xterm.js), the terminal's input bytes go through the same input
// decoder as on a real terminal, time is the page's monotonic clock, and
// every wait hands the thread back to the browser (Asyncify), so that the
// page stays live while the program waits and costs nothing while idle.
//
// The page's side is web/page/kov.js; the two meet through a few functions
// on the module's `page` object.
#pragma once

#include <cstdint>
#include <string_view>

#include "term/loop_backend.h"

namespace kov {

class WebBackend : public LoopBackend {
 public:
  // Sets the page's terminal up (autowrap off, mouse and focus reports on)
  // and installs this object as the console's backend.
  void Start();
  // Sends the last frame, which stays on the page, and detaches.
  void Finish();

  Duration Now() override;
  bool MousePresent() override { return true; }
  // Only the picture viewer starts: the page shows the picture itself.
  int Spawn(const char* path, const char* const argv[]) override;
  // The wasm heap: what may still be allocated, clamped to 32 bits (far)
  // or to 65535 (near, as a 64 KB data segment would allow).
  std::uint32_t FreeMemory(bool far_heap) override;
  // To the page's live region, which a screen reader speaks.
  void Announce(std::string_view text) override;

 private:
  void Present(Duration now, bool waiting) override;
  void Gather(Duration timeout) override;

  double start_ms_ = 0;
  int page_rows_ = 0;  // the rows of the page's terminal
  Duration last_yield_{0};
};

}  // namespace kov
