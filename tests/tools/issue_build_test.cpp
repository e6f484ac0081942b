// mkissue and the issue builder: a folder with a fault in each part gives
// one message each, with file and line, in one run, and writes nothing;
// the template issue's tables; pictures decoded and written anew.
#include "tools/issue_build.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gif_writer.h"
#include "tools/art_source.h"
#include "tools/content_text.h"
#include "tools/picture_source.h"

namespace kov {
namespace {

namespace fs = std::filesystem;

const std::string kFaults = std::string(KOV_SOURCE_DIR) + "/tests/tools/faults";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view l : SplitLines(text)) lines.emplace_back(l);
  return lines;
}

TEST(Mkissue, EveryFaultOfTheFolderInOneRunAndNothingWritten) {
  const fs::path out = fs::temp_directory_path() / ("kov-mkissue-" + std::to_string(getpid()));
  fs::remove_all(out);
  fs::create_directories(out / "data");
  std::ofstream(out / "data" / "KOV1.DAT") << "the previous build";
  const std::string cmd = std::string(KOV_MKISSUE) + " " + kFaults + " " + (out / "data").string() +
                          " " + out.string() + " 2>" + (out / "stderr").string();
  EXPECT_NE(std::system(cmd.c_str()), 0);
  const std::vector<std::string> got = Lines(ReadContentFile((out / "stderr").string()));
  const std::string f = kFaults + "/";
  const struct {
    std::string where;  // file:line[:col]: as the message begins
    const char* what;
  } expected[] = {
      {f + "issue.toml:29: ", "kind \"video\": an entry is \"text\", \"art\" or \"picture\""},
      {f + "issue.toml:30: ", "a ninth entry in the menu \"··One··\"; a menu holds eight"},
      {f + "issue.toml:34: ", "unknown key \"captoin\""},
      {f + "issue.toml:71: ", "10 menus; the toolbar holds nine, so join menu 10 with another"},
      {f + "issue.toml:22: ", "has 42 characters; a title holds 31"},
      {f + "texts/long.txt:104: ",
       "101 lines as the reader lays the text out; an article holds 100"},
      {f + "texts/snow.txt:5:17: ", "U+2603 '☃' has no glyph in code page 437"},
      {f + "issue.toml:25: ", "texts/missing.txt: no such file in the issue folder"},
      {f + "pictures/small.png: ",
       "300x200 pixels; a picture is 320x200 or 640x480, the two "
       "screen modes of the picture viewer (named on line 26 of issue.toml)"},
      {f + "art/dot.ans:2:6: ",
       "byte 250, the middle dot, separates the entries of the data file; "
       "draw the dot as byte 249"},
      {f + "art/wide.ans: ",
       "160 columns wide (its SAUCE record says so); the screen has 80 "
       "(named on line 28 of issue.toml)"},
      {f + "texts/nineteen.txt:21: ",
       "19 lines laid out, so its end sits just below the 17-line view"},
      {f + "texts/longtitle.txt:1: ", "title has 35 characters; the reader shows 31"},
      {f + "texts/nbsp.txt:4:3: ", "byte 255, which ends an entry; write a plain space"},
      {f + "issue.toml:40: ", "pictures/closer.png: no title; give the entry a title"},
      {f + "issue.toml:73: ", "texts/gone.txt: no such file"},  // in a menu past the ninth
      {f + "screens/short.bin: ", "(named on line 14 of issue.toml)"},
  };
  ASSERT_EQ(got.size(), std::size(expected) + 1) << ReadContentFile((out / "stderr").string());
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(got[i].rfind(expected[i].where, 0), 0u) << got[i];
    EXPECT_NE(got[i].find(expected[i].what), std::string::npos) << got[i];
  }
  EXPECT_EQ(got.back(), "mkissue: 17 problems in " + kFaults + "; nothing was written");
  EXPECT_EQ(ReadContentFile((out / "data" / "KOV1.DAT").string()), "the previous build");
  EXPECT_FALSE(fs::exists(out / "issue_tables.cpp"));
  fs::remove_all(out);
}

TEST(BuildIssue, TheTemplateIssuesTables) {
  Problems problems;
  IssueBuild build;
  ASSERT_TRUE(BuildIssue(std::string(KOV_SOURCE_DIR) + "/template", "", build, problems))
      << (problems.empty() ? "" : problems.list().front());
  EXPECT_EQ(build.data.size(), 3u);  // KOV1.DAT, the closing picture, the picture entry
  for (const char* expected : {
           "const short NumMenus = 3;",
           "const short NumSelect[kMenus] = {\n    3,\n    2,\n    2,\n    0,",
           "const short TBLOCX[kMenus] = {\n    1,\n    9,\n    17,\n",
           "    kArtEntry,\n    kArtEntry,\n    kTextEntry,\n    kPictureEntry,\n",
           "\"Welcome to Your Issue\",\n    \"A Long Scroll\",",  // from the SAUCE records
           "const char* const PictureFiles[kTextOffSlots] = {\n    \"KOV4.DAT\",",
           "const char* const ClosingPictureMode = \"640x480x256\";",
       }) {
    EXPECT_NE(build.tables.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(build.entries.substr(0, 26), "01\tart\tWelcome to Your Iss");
}

// A screen drawn as an .ANS: the console's driver draws it on a cleared
// screen of the screen's rows; one that would scroll, or asks for iCE
// colours the reader does not show on its screens, is refused.
TEST(Screens, AnAnsScreenAsTheDriverDrawsIt) {
  const fs::path path =
      fs::temp_directory_path() / ("kov-screen-" + std::to_string(getpid()) + ".ans");
  const auto load = [&](const std::string& bytes, int rows, ScreenCellsOut& cells,
                        Problems& problems) {
    std::ofstream(path, std::ios::binary) << bytes;
    return LoadScreen(path.string(), "s.ans", rows, cells, problems);
  };
  Problems problems;
  ScreenCellsOut cells{};
  ASSERT_TRUE(load("\x1b[1;33mHi\r\n\x1b[0;44m \x1b[25;80H\x1b[0;31mZ\r\n", 25, cells, problems));
  EXPECT_EQ(cells[0], 'H' | 0x0E << 8);
  EXPECT_EQ(cells[80], ' ' | 0x17 << 8);
  EXPECT_EQ(cells[24 * 80 + 79], 'Z' | 0x04 << 8);  // the last cell, and no scroll
  EXPECT_EQ(cells[25 * 80], ' ' | 0x07 << 8);
  std::string tall;
  for (int i = 1; i <= 26; ++i) tall += "row\r\n";
  EXPECT_FALSE(load(tall + "more", 25, cells, problems));
  EXPECT_TRUE(load(tall, 50, cells, problems));
  ASSERT_EQ(problems.list().size(), 1u);
  EXPECT_EQ(problems.list()[0].rfind("s.ans:26: the screen goes on past its 25 rows", 0), 0u)
      << problems.list()[0];
  fs::remove(path);
}

// The picture a reader gets, decoded again by giflib.
struct Decoded {
  int width = 0, height = 0, images = 0;
  std::vector<GifByteType> pixels;
  std::vector<GifColorType> colours;
};

int ReadBytes(GifFileType* gif, GifByteType* bytes, int n) {
  auto* rest = static_cast<std::string_view*>(gif->UserData);
  const int got = std::min<int>(n, static_cast<int>(rest->size()));
  std::copy_n(rest->data(), got, bytes);
  rest->remove_prefix(got);
  return got;
}

Decoded Decode(const std::string& gif_bytes) {
  std::string_view rest = gif_bytes;
  int err = 0;
  GifFileType* gif = DGifOpen(&rest, ReadBytes, &err);
  Decoded d;
  if (!gif || DGifSlurp(gif) != GIF_OK) return d;
  d.width = gif->SWidth;
  d.height = gif->SHeight;
  d.images = gif->ImageCount;
  d.pixels.assign(gif->SavedImages[0].RasterBits,
                  gif->SavedImages[0].RasterBits + std::size_t(d.width) * d.height);
  d.colours.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  DGifCloseFile(gif, &err);
  return d;
}

// A GIF whose image is smaller than its screen, with a transparent colour:
// the first frame as a browser shows it, the rest of the screen black.
TEST(Pictures, AGifSmallerThanItsScreenIsComposedOnBlack) {
  const std::string path =
      (fs::temp_directory_path() / ("kov-pic-" + std::to_string(getpid()) + ".gif")).string();
  const testgif::Layout layout{320, 200, 100, 50, 40, 20, false, false, 3, 5};
  std::ofstream(path, std::ios::binary) << testgif::Write(layout, [](int x, int) { return x % 4; });
  Problems problems;
  PictureOut out;
  ASSERT_TRUE(LoadPicture(path, "pic.gif", out, problems));
  EXPECT_EQ(out.mode, "320x200x256");
  const Decoded d = Decode(out.gif);
  ASSERT_EQ(d.images, 1);
  ASSERT_EQ(d.colours.size(), 256u);
  const auto at = [&](int x, int y) { return d.colours[d.pixels[std::size_t(y) * 320 + x]]; };
  const auto black = [](GifColorType c) { return c.Red == 0 && c.Green == 0 && c.Blue == 0; };
  EXPECT_TRUE(black(at(0, 0)));     // outside the image
  EXPECT_TRUE(black(at(103, 50)));  // its transparent colour
  EXPECT_EQ(at(101, 50).Red, 16);   // colour 1 of its map
  EXPECT_EQ(at(102, 69).Green, 255 - 16);
  fs::remove(path);
}

// Two images that a browser would show one after the other (or a viewer
// of "high-colour" GIFs at once): refused plainly, with what to do.
TEST(Pictures, AGifOfSeveralImagesIsRefused) {
  const std::string path =
      (fs::temp_directory_path() / ("kov-pics-" + std::to_string(getpid()) + ".gif")).string();
  {
    int err = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
    ASSERT_NE(gif, nullptr);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    bool ok = EGifPutScreenDesc(gif, 320, 200, 1, 0, map) == GIF_OK;
    std::vector<GifPixelType> line(320, 1);
    for (int image = 0; ok && image < 2; ++image) {
      ok = EGifPutImageDesc(gif, 0, image * 100, 320, 100, false, nullptr) == GIF_OK;
      for (int y = 0; ok && y < 100; ++y) ok = EGifPutLine(gif, line.data(), 320) == GIF_OK;
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    ASSERT_TRUE(ok);
  }
  Problems problems;
  PictureOut out;
  EXPECT_FALSE(LoadPicture(path, "two.gif", out, problems));
  ASSERT_EQ(problems.list().size(), 1u);
  EXPECT_EQ(problems.list()[0].rfind("two.gif: the GIF holds 2 images", 0), 0u)
      << problems.list()[0];
  EXPECT_NE(problems.list()[0].find("save the picture as a single image"), std::string::npos);
  fs::remove(path);
}

}  // namespace
}  // namespace kov
