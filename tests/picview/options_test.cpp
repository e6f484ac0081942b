// The picture viewer's command line, as the reader gives it and as it goes wrong.
#include "picview/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kov::picview {
namespace {

TEST(PicViewOptionsTest, TheReadersTwoCommandLines) {
  ViewerOptions art = ParseViewerOptions({"-SUPPRESS", "-Q", "-M", "320x200x256", "KOV4.DAT"});
  EXPECT_EQ(art.error, "");
  EXPECT_TRUE(art.suppress);
  EXPECT_TRUE(art.quiet);
  EXPECT_EQ(art.mode.width, 320);
  EXPECT_EQ(art.mode.height, 200);
  EXPECT_EQ(art.mode.colors, 256);
  EXPECT_EQ(art.picture, "KOV4.DAT");

  ViewerOptions closing = ParseViewerOptions({"-SUPPRESS", "-Q", "-M", "640x480x256", "KOV3.DAT"});
  EXPECT_EQ(closing.error, "");
  EXPECT_EQ(closing.mode.width, 640);
  EXPECT_EQ(closing.mode.height, 480);
  EXPECT_EQ(closing.picture, "KOV3.DAT");
}

TEST(PicViewOptionsTest, OptionsInAnyCaseAndOrder) {
  ViewerOptions o = ParseViewerOptions({"pic.gif", "-m", "640X480X16", "-q"});
  EXPECT_EQ(o.error, "");
  EXPECT_FALSE(o.suppress);
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.mode.colors, 16);
}

TEST(PicViewOptionsTest, BadCommandLinesSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // part of the message
  };
  const Case kCases[] = {
      {{"-M", "320x200x256"}, "no picture file"},
      {{"KOV4.DAT"}, "no display mode"},
      {{"KOV4.DAT", "-M"}, "-M needs"},
      {{"-M", "320x200", "KOV4.DAT"}, "bad display mode '320x200'"},
      {{"-M", "320x200x256x1", "KOV4.DAT"}, "bad display mode"},
      {{"-M", "0x200x256", "KOV4.DAT"}, "bad display mode"},
      {{"-M", "320x200x65536", "KOV4.DAT"}, "bad display mode"},
      {{"-M", "320 x200x256", "KOV4.DAT"}, "bad display mode"},
      {{"-M", "320x200x256", "-X", "KOV4.DAT"}, "unknown option '-X'"},
      {{"-M", "320x200x256", "KOV4.DAT", "KOV3.DAT"}, "more than one"},
  };
  for (const Case& c : kCases) {
    ViewerOptions o = ParseViewerOptions(c.args);
    EXPECT_NE(o.error.find(c.says), std::string::npos) << "got: " << o.error;
  }
}

}  // namespace
}  // namespace kov::picview
