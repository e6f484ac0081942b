// The wait loop and its frame clock on a virtual clock: the loop that the
// terminal and web backends share, with the renderer they use, and input
// that comes from a script through the real decoder. Time passes only
// where the loop sleeps, so every frame's moment is exact.
#include "term/loop_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/conio.h"
#include "dos/mouse_driver.h"
#include "dos/pointer.h"
#include "dos/textscreen.h"

namespace kov {
namespace {

using std::chrono::milliseconds;
constexpr Duration kForever = Duration::max();
constexpr Duration kFrame = FrameClock::kInterval;

// The program would sleep for ever: no input is left to wake it.
struct NothingMore : std::runtime_error {
  NothingMore() : std::runtime_error("the script is used up") {}
};

class ScriptedLoop : public LoopBackend {
 public:
  struct Frame {
    Duration at;
    bool sent;  // whether it carried any bytes
  };

  // Bytes from the terminal at `at`.
  void Input(Duration at, std::string bytes) { input_.push_back({at, std::move(bytes)}); }

  Duration Now() override { return now_; }
  bool MousePresent() override { return true; }
  int Spawn(const char*, const char* const[]) override { return -1; }
  std::uint32_t FreeMemory(bool) override { return 0; }

  std::vector<Frame> frames;
  int sleeps = 0;  // waits that let time pass

  // The moments of the frames that sent something.
  std::vector<Duration> Sent() const {
    std::vector<Duration> at;
    for (const Frame& f : frames) {
      if (f.sent) at.push_back(f.at);
    }
    return at;
  }

 protected:
  void Present(Duration now, bool) override {
    const TextScreen& s = Screen();
    const std::string out =
        renderer_.Render(s, CurrentPointer(), FrameClock::BlinkOn(now), RenderView{1, s.rows});
    frames.push_back({now, !out.empty()});
    frames_.Presented(now, !out.empty());
  }

  // Sleeps up to `timeout`, or until the next input, which it decodes.
  void Gather(Duration timeout) override {
    const Duration end = timeout >= kForever - now_ ? kForever : now_ + timeout;
    if (timeout > Duration{0}) ++sleeps;
    if (!input_.empty() && input_.front().at <= end) {
      now_ = std::max(now_, input_.front().at);
      std::vector<InputEvent> events = decoder_.Feed(input_.front().bytes, now_);
      input_.pop_front();
      DeliverAll(std::move(events));
      return;
    }
    if (end == kForever) throw NothingMore();
    now_ = end;
    DeliverAll({});
  }

 private:
  struct Bytes {
    Duration at;
    std::string bytes;
  };
  std::deque<Bytes> input_;
  Duration now_{0};
};

class WaitLoopTest : public testing::Test {
 protected:
  WaitLoopTest() {
    ResetConsole();
    ResetMouseDriver();
    SetBackend(&loop_);
  }
  ~WaitLoopTest() override {
    SetBackend(nullptr);
    ResetConsole();
    ResetMouseDriver();
  }

  // A letter drawn at (col, 1).
  static void Draw(int col, char letter) {
    gotoxy(col, 1);
    cprintf("%c", letter);
  }

  ScriptedLoop loop_;
};

// A change every 2 ms for 200 ms: a frame a sixtieth of a second apart,
// each as soon as the last allows, and the last change goes out too.
TEST_F(WaitLoopTest, FramesGoOutAtMost60ASecondAndTheLastChangeToo) {
  for (int i = 0; i < 100; ++i) {
    Draw(1 + i % 40, static_cast<char>('a' + i % 26));
    delay(2);
  }
  const Duration last_change = loop_.Now() - milliseconds(2);
  delay(100);
  const std::vector<Duration> sent = loop_.Sent();
  ASSERT_GE(sent.size(), 2u);
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i] - sent[i - 1], kFrame) << "frame " << i;
  }
  EXPECT_EQ(sent.size(), 13u);  // 0, a sixtieth, ... up to 200 ms
  EXPECT_GE(sent.back(), last_change);
  EXPECT_LT(sent.back(), last_change + kFrame);
}

// After a quiet spell (waits with nothing to show, each offering a frame
// that sends nothing) the first change goes out at once, in each way a
// program waits.
TEST_F(WaitLoopTest, AChangeAfterAQuietSpellGoesOutAtOnce) {
  struct Case {
    const char* quiet;
    void (*wait)();
  };
  const Case cases[] = {
      {"delays of 1 ms", [] { delay(1); }},
      {"delays of 5 ms", [] { delay(5); }},
      {"polls", [] { (void)kbhit(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quiet);
    ResetConsole();
    ScriptedLoop loop;
    SetBackend(&loop);
    Draw(1, 'a');
    delay(100);
    // A key that changes nothing ends the quiet spell, where the polls
    // would otherwise sleep for ever.
    loop.Input(milliseconds(250), "k");
    while (loop.Now() < milliseconds(250)) c.wait();
    const Duration change = loop.Now();
    Draw(2, 'b');
    delay(50);
    ASSERT_EQ(loop.Sent().size(), 2u);
    EXPECT_EQ(loop.Sent()[1], change);
    SetBackend(&loop_);
  }
}

// A blinking cell on screen while the program waits for a key: a frame at
// each turn of the blink, 267 ms each way, and no other wake-up than the
// turns and the key (and, for polls, the frame they asked for a sixtieth
// after the one that sent).
TEST_F(WaitLoopTest, TheBlinkTurnsEvery267msWhileAKeyIsAwaited) {
  struct Case {
    const char* wait;
    void (*for_key)();
    int sleeps;
  };
  const Case cases[] = {
      {"getch", [] { (void)getch(); }, 5},
      {"kbhit in a loop",
       [] {
         while (!kbhit()) {
         }
         (void)getch();
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    ResetConsole();
    ScriptedLoop loop;
    SetBackend(&loop);
    textcolor(15 | 0x80);
    Draw(1, 'X');
    loop.Input(milliseconds(1100), "k");
    c.for_key();
    EXPECT_EQ(loop.Now(), milliseconds(1100));
    const std::vector<Duration> turns = {Duration{0}, milliseconds(267), milliseconds(534),
                                         milliseconds(801), milliseconds(1068)};
    EXPECT_EQ(loop.Sent(), turns);
    EXPECT_EQ(loop.sleeps, c.sleeps);
    SetBackend(&loop_);
  }
}

// Input, frames and a pending Escape during a delay: it ends when it said.
TEST_F(WaitLoopTest, AStatedDelayIsNeverLengthened) {
  textcolor(15 | 0x80);
  Draw(1, 'X');  // the blink wakes the loop too
  loop_.Input(milliseconds(10), "a");
  loop_.Input(milliseconds(150), "\x1b[<35;10;10M");  // the pointer moves: a frame
  loop_.Input(milliseconds(390), "\x1b");             // told from a sequence at 490 ms
  delay(400);
  EXPECT_EQ(loop_.Now(), milliseconds(400));
  EXPECT_EQ(getch(), 'a');
  delay(7);
  EXPECT_EQ(loop_.Now(), milliseconds(407));
  // The Escape once its timeout has passed.
  delay(100);
  EXPECT_EQ(loop_.Now(), milliseconds(507));
  EXPECT_EQ(getch(), 27);
}

}  // namespace
}  // namespace kov
