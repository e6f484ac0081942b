// The terminal input decoder on arbitrary bytes at arbitrary times. Every
// key is a code that getch could return (a plain key is never 0, which would
// read as the first half of an extended key; an extended key is a DOS scan
// code), every mouse report names a cell and known buttons, the deadline is
// the one the last byte set, and once the time is up nothing stays pending.
// The decoder's heap stays bounded, and a short input decodes to the same
// events in one feed as in many.
//
// Input: records of an opcode and its bytes. The opcode's high nibble picks
// the time step before it; its low nibble is 0 for Expire, 1-13 for a feed
// of that many bytes, 14 for the last feed again 16 times the next byte,
// 15 for a feed whose length is the next byte. The clock stops after a
// month, as long as any session lasts; the decoder's own bound at the end
// of time has its unit test.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/input_decoder.h"
#include "tests/fuzz/fuzz_support.h"

// The allocator's figures come with AddressSanitizer, where its header is.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOV_HEAP_STATS __has_include(<sanitizer/allocator_interface.h>)
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KOV_HEAP_STATS __has_include(<sanitizer/allocator_interface.h>)
#endif
#if KOV_HEAP_STATS
#include <sanitizer/allocator_interface.h>
#endif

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

constexpr Duration kLongestSession = std::chrono::days(31);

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
    case InputEvent::Kind::kWheel:
      KOV_FUZZ_CHECK(e.col >= 1 && e.col <= kMaxCell);
      KOV_FUZZ_CHECK(e.row >= 1 && e.row <= kMaxCell);
      KOV_FUZZ_CHECK(e.buttons >= 0 && e.buttons <= 7);
      KOV_FUZZ_CHECK(e.kind == InputEvent::Kind::kMouse ? e.notches == 0
                                                        : e.notches == 1 || e.notches == -1);
      break;
    case InputEvent::Kind::kFocusLost:
      break;
    case InputEvent::Kind::kReport:
      KOV_FUZZ_CHECK(e.final != 0);
      KOV_FUZZ_CHECK(e.text.size() <= InputDecoder::kMaxSequence);
      break;
  }
}

void CheckAll(const Events& events) {
  for (const InputEvent& e : events) CheckEvent(e);
}

// What the decoder holds on the heap stays within its sequence limit plus
// one read (with room for a string's growth), however long the input: the
// sanitizer's allocator counts it, in the builds that have one.
class HeapWatch {
 public:
#if KOV_HEAP_STATS
  static constexpr std::size_t kBound = 4 * (InputDecoder::kMaxSequence + 255);
  HeapWatch() : base_(__sanitizer_get_current_allocated_bytes()) {}
  void Check() const {
    KOV_FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() - base_ <= kBound);
  }

 private:
  std::size_t base_;
#else
  void Check() const {}
#endif
};

struct Record {
  Duration step;
  bool expire;
  std::string_view bytes;
};

// A repeat feeds the last bytes again this many times per count, so that a
// short input can send a long burst; the whole stays below kMaxFed bytes.
constexpr int kRepeatUnit = 16;
constexpr std::size_t kMaxFed = 1 << 14;

std::vector<Record> ReadRecords(kov::fuzz::Bytes& in) {
  std::vector<Record> records;
  std::string_view last;
  std::size_t fed = 0;
  while (!in.Done()) {
    const std::uint8_t op = in.U8();
    const Duration step = kSteps[op >> 4];
    const int n = op & 0x0F;
    if (n == 0) {
      records.push_back({step, true, {}});
      continue;
    }
    const int times = n == 14 ? in.U8() * kRepeatUnit : 1;
    if (n != 14) last = in.Take(n == 15 ? in.U8() : static_cast<std::size_t>(n));
    // An empty feed counts as one byte, so that repeats of nothing stay few.
    const std::size_t cost = std::max<std::size_t>(last.size(), 1);
    for (int i = 0; i < times && fed + cost <= kMaxFed; ++i) {
      records.push_back({step, false, last});
      fed += cost;
    }
  }
  return records;
}

// Feeds and expiries at their times, checking the decoder after each.
void RunTimed(const std::vector<Record>& records) {
  InputDecoder d;
  const HeapWatch heap;
  Duration now{0};
  for (const Record& r : records) {
    now = std::min(now + r.step, kLongestSession);
    const std::optional<Duration> due = d.Deadline();
    if (r.expire) {
      const Events out = d.Expire(now);
      KOV_FUZZ_CHECK(out.empty() || (due && now >= *due));
      CheckAll(out);
      if (due && now >= *due) KOV_FUZZ_CHECK(!d.Deadline());
      continue;
    }
    CheckAll(d.Feed(r.bytes, now));
    heap.Check();
    const std::optional<Duration> next = d.Deadline();
    if (!r.bytes.empty()) KOV_FUZZ_CHECK(!next || *next == now + kTimeout);
  }
  now += std::chrono::hours(1);
  CheckAll(d.Expire(now));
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
  // The character tables behind the decoder are built on first use; that
  // happens here, before any heap is measured.
  static const bool warmed = !InputDecoder().Feed("\xc3\xa9", Duration{0}).empty();
  (void)warmed;
  kov::fuzz::Bytes in(data, size);
  const std::vector<Record> records = ReadRecords(in);
  RunTimed(records);
  // Past kMaxSequence a sequence split across feeds is dropped by its length
  // so far, one fed whole by its grammar, which may end it elsewhere: the two
  // are compared on shorter inputs.
  std::size_t total = 0;
  for (const Record& r : records) total += r.bytes.size();
  if (total <= InputDecoder::kMaxSequence) {
    KOV_FUZZ_CHECK(Untimed(records, true) == Untimed(records, false));
  }
  return 0;
}
