// What ends the showing: keys and clicks do; releases, the wheel and late
// answers to the probe do not.
#include "picview/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::picview {
namespace {

struct InputCase {
  const char* name;
  std::vector<std::string> pieces;  // fed one after another
  InputEvent last;                  // what the last piece gives
};

const InputCase kInputCases[] = {
    // name                 pieces                                        last
    {"Letter", {"q"}, InputEvent::kKey},
    {"CtrlC", {"\x03"}, InputEvent::kKey},
    {"Arrow", {"\x1b[A"}, InputEvent::kKey},
    {"Ss3Arrow", {"\x1bOB"}, InputEvent::kKey},
    {"LeftPress", {"\x1b[<0;10;5M"}, InputEvent::kClick},
    {"RightPress", {"\x1b[<2;80;24M"}, InputEvent::kClick},
    {"Release", {"\x1b[<0;10;5m"}, InputEvent::kRelease},
    {"WheelUp", {"\x1b[<64;10;5M"}, InputEvent::kNone},
    {"Drag", {"\x1b[<32;11;5M"}, InputEvent::kNone},
    {"LateDa1", {"\x1b[?62;4;22c"}, InputEvent::kNone},
    {"LateKittyAnswer", {"\x1b_Gi=31;OK\x1b\\"}, InputEvent::kNone},
    {"LateCellSize", {"\x1b[6;16;8t"}, InputEvent::kNone},
    {"PressSplit", {"\x1b[<0;1", "0;5M"}, InputEvent::kClick},
    {"EscSplitFromBracket", {"\x1b", "[B"}, InputEvent::kKey},
    {"ReleaseThenPress", {"\x1b[<0;3;3m\x1b[<0;3;3M"}, InputEvent::kClick},
    {"AnswerThenKey", {"\x1b[?62c", "x"}, InputEvent::kKey},
};

TEST(PicViewInputWatcherTest, Classifies) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.name);
    InputWatcher w;
    for (std::size_t i = 0; i + 1 < c.pieces.size(); ++i) {
      EXPECT_EQ(w.Feed(c.pieces[i]), InputEvent::kNone) << "piece " << i;
    }
    EXPECT_EQ(w.Feed(c.pieces.back()), c.last);
    EXPECT_FALSE(w.Pending());
  }
}

// Escape alone is a key, but only once nothing has followed it in time.
TEST(PicViewInputWatcherTest, LoneEscapeIsAKeyAfterTheTimeout) {
  InputWatcher w;
  EXPECT_EQ(w.Feed("\x1b"), InputEvent::kNone);
  EXPECT_TRUE(w.Pending());
  EXPECT_EQ(w.Expire(), InputEvent::kKey);
  EXPECT_FALSE(w.Pending());
  EXPECT_EQ(w.Expire(), InputEvent::kNone);
}

}  // namespace
}  // namespace kov::picview
