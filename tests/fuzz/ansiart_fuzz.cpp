// The art player's stream over an arbitrary data file and table, on the
// scripted backend, with or without a key pressed while it plays. It answers
// 1 or -1, and -1 exactly when the entry has no position. After 1 the stream
// has stopped at the first 0xFA or 0xFF or at the end of the file (earlier
// only when a key came, and then surely when the key came well before the
// end), no key is left waiting, and the screen is what the
// ANSI driver draws from exactly the bytes read before the end byte: an
// 80x25 screen with the cursor on it.
//
// Input: the entry number (signed byte), its table value (4 bytes,
// little-endian), the time of a key press in milliseconds (2 bytes, 0 for
// none), then the data file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "art/ansiart.h"
#include "dos/ansi_driver.h"
#include "dos/conio.h"
#include "dos/test_backend.h"
#include "dos/textscreen.h"
#include "driver/kov.h"
#include "reader/article.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The screen the stream should have drawn: standard output turns a line
// feed into CR LF on its way to the driver.
kov::TextScreen Expected(std::string_view stream) {
  kov::TextScreen s;
  s.SetMode(25);
  kov::AnsiDriver driver;
  for (char c : stream)
    driver.Write(s, c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1));
  return s;
}

// A key that comes this long before the stream would have ended, at the
// pace of standard output, must have stopped it.
constexpr std::chrono::milliseconds kKeyMargin(50);

long StreamMs(std::size_t bytes) {
  return static_cast<long>(bytes * 1000 / kov::kStdoutBytesPerSecond);
}

struct Played {
  int result = 0;
  long end = 0;  // the stream's position afterwards
  kov::TextScreen screen;
  int keys_left = 0;
};

Played Play(const kov::fuzz::DataFileInput& input, std::uint16_t key_ms) {
  Played p;
  kov::TestConsole console;
  kov::TestBackend& backend = console.backend();
  backend.idle_limit = std::chrono::hours(24);
  backend.time_limit = std::chrono::hours(24);
  if (key_ms) backend.Key(std::chrono::milliseconds(key_ms), 'k');
  kov::UseEntryTable(input.table.data());
  article = input.entry;
  p.result = ShowAscii();
  kov::UseEntryTable(nullptr);
  p.end = std::ftell(dfp);
  p.screen = kov::Screen();
  p.keys_left = kov::PendingKeys();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::fuzz::Bytes in(data, size);
  const kov::fuzz::DataFileInput input = kov::fuzz::ReadHeader(in);
  const std::uint16_t key_ms = in.U16();
  const std::string_view file = in.Rest();
  dfp = kov::fuzz::OpenDataFile(file);
  if (!dfp) return 0;
  const Played p = Play(input, key_ms);
  std::fclose(dfp);
  dfp = nullptr;

  const long position = input.Position();
  KOV_FUZZ_CHECK(p.result == (position < 0 ? -1 : 1));
  if (p.result < 0) return 0;
  const std::size_t start = static_cast<std::size_t>(position);
  const std::size_t end = kov::fuzz::StreamEnd(file, start);
  const std::size_t stop = static_cast<std::size_t>(p.end);
  KOV_FUZZ_CHECK(key_ms ? (stop <= end && (stop > start || end == start)) : stop == end);
  if (key_ms && StreamMs(end - start) > key_ms + kKeyMargin.count()) KOV_FUZZ_CHECK(stop < end);
  KOV_FUZZ_CHECK(p.keys_left == 0);

  // What was read, less the end byte if reading got that far.
  std::string_view stream = stop > start ? file.substr(start, stop - start) : std::string_view{};
  if (!stream.empty() && stop == end && end <= file.size()) {
    const auto last = static_cast<std::uint8_t>(stream.back());
    if (last == 0xFA || last == 0xFF) stream.remove_suffix(1);
  }
  KOV_FUZZ_CHECK(p.screen.rows == 25);
  KOV_FUZZ_CHECK(p.screen.OnScreen(p.screen.cursor_col, p.screen.cursor_row));
  KOV_FUZZ_CHECK(p.screen == Expected(stream));
  return 0;
}
