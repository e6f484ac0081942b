// The .kimg parser: layers, defaults, and a table of faulty sources.
#include "tools/kimg.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/content_text.h"

namespace kov {
namespace {

constexpr std::uint16_t Cell(std::uint8_t ch, std::uint8_t attr) {
  return static_cast<std::uint16_t>(ch | attr << 8);
}

TEST(Kimg, LayersCombineIntoCellsWithDefaults) {
  const std::string text =
      "# a comment before @size\r\n"
      "@size 80x25\r\n"
      "@chars\r\n"
      "A█·■é\r\n"
      "\r\n"
      "xy\r\n"
      "@bg\r\n"
      "1. 7\r\n"
      "@fg\r\n"
      "f.9e\r\n"
      "\r\n"
      "C\r\n"
      "@blink\r\n"
      ".1\r\n"
      "@end\r\n";
  const Kimg img = ParseKimg(text, "t.kimg");
  ASSERT_EQ(img.rows, 25);
  ASSERT_EQ(img.cells.size(), 25u * 80u);
  EXPECT_EQ(img.chars_line, 4);
  EXPECT_EQ(img.At(1, 1), Cell('A', 0x1F));
  EXPECT_EQ(img.At(2, 1), Cell(219, 0x87));  // '.' keeps fg 7 and bg 0; blink set
  EXPECT_EQ(img.At(3, 1), Cell(250, 0x09));
  EXPECT_EQ(img.At(4, 1), Cell(254, 0x7E));
  EXPECT_EQ(img.At(5, 1), Cell(0x82, 0x07));
  EXPECT_EQ(img.At(6, 1), Cell(' ', 0x07));  // past the end of the line
  EXPECT_EQ(img.At(1, 2), Cell(' ', 0x07));  // an empty line is a blank row
  EXPECT_EQ(img.At(1, 3), Cell('x', 0x0C));
  EXPECT_EQ(img.At(80, 25), Cell(' ', 0x07));  // rows the layers do not give
}

TEST(Kimg, TallImageAndFullWidthLine) {
  std::string text = "@size 80x50\n@chars\n";
  for (int row = 1; row <= 50; ++row)
    text += std::string(row == 50 ? 80 : 1, 'a' + row % 26) + "\n";
  text += "@end\n\n";
  const Kimg img = ParseKimg(text, "t.kimg");
  ASSERT_EQ(img.rows, 50);
  EXPECT_EQ(img.At(1, 50), Cell('a' + 50 % 26, 7));
  EXPECT_EQ(img.At(80, 50), Cell('a' + 50 % 26, 7));
  EXPECT_EQ(img.LineOfRow(50), 52);
}

struct BadCase {
  const char* name;
  std::string text;
  int line;
  const char* message;
};

TEST(Kimg, FaultsNameFileLineAndCause) {
  const std::string head = "@size 80x25\n@chars\n";
  std::string rows26;
  for (int i = 0; i < 26; ++i) rows26 += "x\n";
  const BadCase cases[] = {
      {"unknown section", head + "ab\n@colour\n1\n@end\n", 4, "unknown section @colour"},
      {"line over 80 cells", head + std::string(81, 'x') + "\n@end\n", 3, "81 cells"},
      {"81 cells of UTF-8", head + "é" + std::string(80, 'x') + "\n@end\n", 3, "81 cells"},
      {"more rows than @size", head + rows26 + "@end\n", 28, "more rows than @size"},
      {"no CP437 glyph", head + "ok☃\n@end\n", 3, "U+2603"},
      {"no-break space", head + "a\u00A0b\n@end\n", 3, "U+00A0"},
      {"control character", head + "a\tb\n@end\n", 3, "control character U+0009"},
      {"bad foreground digit", head + "ab\n@fg\n7g\n@end\n", 5, "bad colour digit U+0067 'g'"},
      {"background over 7", head + "ab\n@bg\n08\n@end\n", 5, "bad colour digit U+0038 '8'"},
      {"bad blink mark", head + "ab\n@blink\n2\n@end\n", 5, "bad colour digit"},
      {"section twice", head + "a\n@fg\n@fg\n@end\n", 5, "@fg given twice"},
      {"layer before @chars", "@size 80x25\n@fg\n@end\n", 2, "expected @chars"},
      {"missing @size", "@chars\n@end\n", 1, "missing @size"},
      {"bad size", "@size 80x43\n", 1, "bad size"},
      {"missing @end", head + "a\n", 3, "missing @end"},
      {"text after @end", head + "a\n@end\nb\n", 5, "text after @end"},
      {"malformed UTF-8", head + "a\xC3(\n@end\n", 3, "malformed UTF-8"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseKimg(c.text, "bad.kimg");
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("bad.kimg:" + std::to_string(c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace kov
