#include "dos/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace kov {
namespace {

TEST(Cp437, GlyphsOfControlBytesAndHighHalf) {
  struct Case {
    int byte;
    char32_t cp;
  } cases[] = {
      {0x01, U'☺'}, {0x0A, U'◙'}, {0x1B, U'←'}, {0x1F, U'▼'},      {0x41, U'A'},
      {0x7F, U'⌂'}, {0x80, U'Ç'}, {0xB3, U'│'}, {0xC4, U'─'},      {0xDB, U'█'},
      {0xDC, U'▄'}, {0xDD, U'▌'}, {0xDE, U'▐'}, {0xDF, U'▀'},      {0xE1, U'ß'},
      {0xF9, U'∙'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(kCp437[c.byte], c.cp) << "byte " << c.byte;
}

TEST(Cp437, EveryByteOneDistinctGlyphAndBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(kCp437[b]).second) << "byte " << b;
    EXPECT_EQ(Cp437FromUnicode(kCp437[b]), b) << "byte " << b;
  }
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'ã'), std::nullopt);
}

TEST(Cp437, Utf8) {
  std::string s;
  AppendCp437(s, 0xFA);
  AppendCp437(s, 'a');
  AppendCp437(s, 0xDB);
  EXPECT_EQ(s,
            "\xC2\xB7"
            "a"
            "\xE2\x96\x88");
}

}  // namespace
}  // namespace kov
