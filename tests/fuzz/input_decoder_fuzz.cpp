// The terminal input decoder on arbitrary bytes at arbitrary times. Every
// key is a code that getch could return (a plain key is never 0, which would
// read as the first half of an extended key; an extended key is a DOS scan
// code), every mouse report names a cell and known buttons, the deadline is
// the one the last byte set, and once the time is up nothing stays pending.
// A short input decodes to the same events in one feed as in many.
//
// Input: records of an opcode and its bytes. The opcode's high nibble picks
// the time step before it; its low nibble is 0 for Expire, 1-14 for a feed
// of that many bytes, 15 for a feed whose length is the next byte.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/input_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using kov::Duration;
using kov::InputDecoder;
using kov::InputEvent;
using Events = std::vector<InputEvent>;
using std::chrono::milliseconds;

constexpr Duration kTimeout = InputDecoder::kEscapeTimeout;

// Time steps around the Escape timeout, and long idle gaps.
constexpr Duration kSteps[16] = {
    Duration{0},
    Duration{1},
    milliseconds(1),
    milliseconds(10),
    kTimeout / 2,
    kTimeout - Duration{1},
    kTimeout,
    kTimeout + Duration{1},
    kTimeout * 2,
    std::chrono::seconds(1),
    std::chrono::minutes(1),
    std::chrono::hours(24),
    Duration{0},
    Duration{0},
    milliseconds(5),
    kTimeout - milliseconds(1),
};

// The highest scan code a DOS extended key has (Alt+keypad Enter).
constexpr int kMaxScanCode = 166;
// Cells beyond this would overflow the driver units (8 per cell) of an int
// long before any terminal has them; the decoder must not report them.
constexpr int kMaxCell = 1 << 20;

void CheckEvent(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      KOV_FUZZ_CHECK(e.code != 0);
      KOV_FUZZ_CHECK(!e.extended || e.code <= kMaxScanCode);
      break;
    case InputEvent::Kind::kMouse:
      KOV_FUZZ_CHECK(e.col >= 1 && e.col <= kMaxCell);
      KOV_FUZZ_CHECK(e.row >= 1 && e.row <= kMaxCell);
      KOV_FUZZ_CHECK(e.buttons >= 0 && e.buttons <= 7);
      break;
    case InputEvent::Kind::kFocusLost:
      break;
  }
}

void CheckAll(const Events& events, Events& log) {
  for (const InputEvent& e : events) CheckEvent(e);
  log.insert(log.end(), events.begin(), events.end());
}

struct Record {
  Duration step;
  bool expire;
  std::string_view bytes;
};

std::vector<Record> ReadRecords(kov::fuzz::Bytes& in) {
  std::vector<Record> records;
  while (!in.Done()) {
    const std::uint8_t op = in.U8();
    const int n = op & 0x0F;
    const std::size_t length = n == 15 ? in.U8() : static_cast<std::size_t>(n);
    records.push_back({kSteps[op >> 4], n == 0, n == 0 ? std::string_view{} : in.Take(length)});
  }
  return records;
}

// Feeds and expiries at their times, checking the decoder after each.
void RunTimed(const std::vector<Record>& records) {
  InputDecoder d;
  Events log;
  Duration now{0};
  for (const Record& r : records) {
    now += r.step;
    const std::optional<Duration> due = d.Deadline();
    if (r.expire) {
      const Events out = d.Expire(now);
      KOV_FUZZ_CHECK(out.empty() || (due && now >= *due));
      CheckAll(out, log);
      if (due && now >= *due) KOV_FUZZ_CHECK(!d.Deadline());
      continue;
    }
    CheckAll(d.Feed(r.bytes, now), log);
    const std::optional<Duration> next = d.Deadline();
    if (!r.bytes.empty()) KOV_FUZZ_CHECK(!next || *next == now + kTimeout);
  }
  now += std::chrono::hours(1);
  CheckAll(d.Expire(now), log);
  KOV_FUZZ_CHECK(!d.Deadline());
  KOV_FUZZ_CHECK(d.Feed("a", now) == Events{InputEvent::Key('a')});
}

// The records' bytes with no time passing: in one feed, or feed by feed.
Events Untimed(const std::vector<Record>& records, bool whole) {
  InputDecoder d;
  Events out;
  std::string all;
  for (const Record& r : records) {
    if (whole) {
      all.append(r.bytes);
    } else {
      const Events e = d.Feed(r.bytes, Duration{0});
      out.insert(out.end(), e.begin(), e.end());
    }
  }
  if (whole) out = d.Feed(all, Duration{0});
  const Events rest = d.Expire(std::chrono::hours(1));
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::fuzz::Bytes in(data, size);
  const std::vector<Record> records = ReadRecords(in);
  RunTimed(records);
  // Past kMaxSequence a sequence split across feeds is dropped while one fed
  // whole is decoded, so the two agree only on shorter inputs.
  std::size_t total = 0;
  for (const Record& r : records) total += r.bytes.size();
  if (total <= InputDecoder::kMaxSequence) {
    KOV_FUZZ_CHECK(Untimed(records, true) == Untimed(records, false));
  }
  return 0;
}
