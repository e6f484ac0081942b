// The picture viewer's launch in the page: which programs start, the command line
// as the picture viewer checks it, and its statuses for good, missing and
// damaged pictures.
#include "web/launch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kov {
namespace {

const std::string kIssue = KOV_ISSUE_DIR;

struct Shown {
  int width = 0, height = 0;  // the picture
  int mode_width = 0, mode_height = 0;
};

struct Outcome {
  int status = 0;
  std::optional<Shown> shown;
  std::vector<std::string> messages;
};

Outcome Launch(const char* path, std::vector<const char*> argv, int show_status = kViewerShown) {
  Outcome o;
  argv.push_back(nullptr);
  o.status = LaunchViewer(
      path, argv.data(),
      [&](const picview::Picture& p, const picview::ViewerOptions& opt) {
        o.shown = Shown{p.width, p.height, opt.mode.width, opt.mode.height};
        return show_status;
      },
      [&](const std::string& line) { o.messages.push_back(line); });
  return o;
}

TEST(WebLaunch, CommandLinesAsThePictureViewerChecksThem) {
  const std::string kov4 = kIssue + "/KOV4.DAT";
  const std::string kov3 = kIssue + "/KOV3.DAT";
  const char* p4 = kov4.c_str();
  const char* p3 = kov3.c_str();
  const struct {
    const char* name;
    const char* path;
    std::vector<const char*> argv;
    int status;
    int mode_width;       // 0: nothing shown
    const char* message;  // the start of the picture viewer's message, "" for none
  } kCases[] = {
      // name            path        argv                                            status  mode
      // message
      {"picture entry",
       "KOV2.DAT",
       {"KOV2.DAT", "-SUPPRESS", "-Q", "-M", "320x200x256", p4},
       0,
       320,
       ""},
      {"closing picture",
       "KOV2.DAT",
       {"KOV2.DAT", "-SUPPRESS", "-Q", "-M", "640x480x256", p3},
       0,
       640,
       ""},
      {"any case", "kov2.dat", {"kov2.dat", "-m", "320x200x256", p4}, 0, 320, ""},
      {"another program", "KOV0.DAT", {"KOV0.DAT", "-M", "320x200x256", p4}, -1, 0, ""},
      {"a path", "./KOV2.DAT", {"KOV2.DAT", "-M", "320x200x256", p4}, -1, 0, ""},
      {"no mode", "KOV2.DAT", {"KOV2.DAT", "-Q", p4}, 2, 0, "KOV2.DAT: no display mode"},
      {"bad mode",
       "KOV2.DAT",
       {"KOV2.DAT", "-M", "320x200", p4},
       2,
       0,
       "KOV2.DAT: bad display mode"},
      {"unknown option",
       "KOV2.DAT",
       {"KOV2.DAT", "-X", "-M", "320x200x256", p4},
       2,
       0,
       "KOV2.DAT: unknown option"},
      {"no picture",
       "KOV2.DAT",
       {"KOV2.DAT", "-M", "320x200x256"},
       2,
       0,
       "KOV2.DAT: no picture file"},
      {"missing picture",
       "KOV2.DAT",
       {"KOV2.DAT", "-M", "320x200x256", "/nonexistent/KOV4.DAT"},
       1,
       0,
       "KOV2.DAT: /nonexistent/KOV4.DAT: No such file"},
      {"not a picture",
       "KOV2.DAT",
       {"KOV2.DAT", "-M", "320x200x256", KOV_SOURCE_DIR "/README.md"},
       1,
       0,
       "KOV2.DAT: " KOV_SOURCE_DIR "/README.md: not a GIF picture"},
  };
  for (const auto& c : kCases) {
    const Outcome o = Launch(c.path, c.argv);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.shown.has_value(), c.mode_width != 0) << c.name;
    if (o.shown) {
      EXPECT_EQ(o.shown->mode_width, c.mode_width) << c.name;
    }
    if (*c.message) {
      ASSERT_EQ(o.messages.size(), 1u) << c.name;
      EXPECT_EQ(o.messages[0].rfind(c.message, 0), 0u) << c.name << ": " << o.messages[0];
    } else {
      EXPECT_TRUE(o.messages.empty()) << c.name << ": " << o.messages[0];
    }
  }
}

TEST(WebLaunch, TheShownPictureAndTheStatusOfItsShowing) {
  const std::string kov4 = kIssue + "/KOV4.DAT";
  const Outcome o = Launch("KOV2.DAT", {"KOV2.DAT", "-M", "320x200x256", kov4.c_str()}, 7);
  EXPECT_EQ(o.status, 7);
  ASSERT_TRUE(o.shown);
  EXPECT_EQ(o.shown->width, 320);
  EXPECT_EQ(o.shown->height, 200);
}

TEST(WebLaunch, ADamagedPictureIsRefusedBeforeAnythingShows) {
  std::ifstream in(kIssue + "/KOV4.DAT", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string cut = ::testing::TempDir() + "/kov_web_cut.gif";
  std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
  const Outcome o = Launch("KOV2.DAT", {"KOV2.DAT", "-M", "320x200x256", cut.c_str()});
  EXPECT_EQ(o.status, kViewerBadPicture);
  EXPECT_FALSE(o.shown);
  ASSERT_EQ(o.messages.size(), 1u);
  EXPECT_NE(o.messages[0].find("truncated GIF picture"), std::string::npos) << o.messages[0];
}

}  // namespace
}  // namespace kov
