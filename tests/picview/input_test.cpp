// What ends the showing: keys and clicks do; releases, the wheel and late
// answers to the probe do not.
#include "picview/input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kov::picview {
namespace {

using std::chrono::milliseconds;

struct InputCase {
  const char* name;
  std::vector<std::string> pieces;  // fed one after another, 10 ms apart
  std::vector<InputEvent> events;   // what each piece gives
};

const InputCase kInputCases[] = {
    // name                 pieces                                        events
    {"Letter", {"q"}, {InputEvent::kKey}},
    {"CtrlC", {"\x03"}, {InputEvent::kKey}},
    {"Arrow", {"\x1b[A"}, {InputEvent::kKey}},
    {"Ss3Arrow", {"\x1bOB"}, {InputEvent::kKey}},
    {"LeftPress", {"\x1b[<0;10;5M"}, {InputEvent::kClick}},
    {"RightPress", {"\x1b[<2;80;24M"}, {InputEvent::kClick}},
    {"PressThenRelease",
     {"\x1b[<0;10;5M", "\x1b[<0;10;5m"},
     {InputEvent::kClick, InputEvent::kRelease}},
    {"WheelUp", {"\x1b[<64;10;5M"}, {InputEvent::kNone}},
    {"Motion", {"\x1b[<35;11;5M"}, {InputEvent::kNone}},
    {"PressThenDrag", {"\x1b[<0;10;5M", "\x1b[<32;11;5M"}, {InputEvent::kClick, InputEvent::kNone}},
    {"LateDa1", {"\x1b[?62;4;22c"}, {InputEvent::kNone}},
    {"LateKittyAnswer", {"\x1b_Gi=31;OK\x1b\\"}, {InputEvent::kNone}},
    {"LateCellSize", {"\x1b[6;16;8t"}, {InputEvent::kNone}},
    {"PressSplit", {"\x1b[<0;1", "0;5M"}, {InputEvent::kNone, InputEvent::kClick}},
    {"EscSplitFromBracket", {"\x1b", "[B"}, {InputEvent::kNone, InputEvent::kKey}},
    {"ReleaseThenPress", {"\x1b[<0;3;3m\x1b[<0;3;3M"}, {InputEvent::kClick}},
    {"AnswerThenKey", {"\x1b[?62c", "x"}, {InputEvent::kNone, InputEvent::kKey}},
};

TEST(PicViewInputWatcherTest, Classifies) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.pieces.size(), c.events.size());
    InputWatcher w;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(w.Feed(c.pieces[i], milliseconds(10 * i)), c.events[i]) << "piece " << i;
    }
    EXPECT_FALSE(w.Deadline()) << "something still waits";
  }
}

// Escape alone is a key, but only once nothing has followed it in time.
TEST(PicViewInputWatcherTest, LoneEscapeIsAKeyAfterTheTimeout) {
  InputWatcher w;
  EXPECT_EQ(w.Feed("\x1b", milliseconds(0)), InputEvent::kNone);
  ASSERT_TRUE(w.Deadline());
  EXPECT_EQ(w.Expire(*w.Deadline() - milliseconds(1)), InputEvent::kNone);
  EXPECT_EQ(w.Expire(*w.Deadline()), InputEvent::kKey);
  EXPECT_FALSE(w.Deadline());
  EXPECT_EQ(w.Expire(milliseconds(1000)), InputEvent::kNone);
}

}  // namespace
}  // namespace kov::picview
