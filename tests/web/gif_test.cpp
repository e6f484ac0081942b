// The page's GIF decoder against the picture viewer's, which reads with
// giflib: on the issue's pictures, on small pictures of every layout, and
// on damaged copies of them, both must accept the same files and give the
// same pixels and palette, and refuse the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picview/picture.h"
#include "tests/gif_writer.h"
#include "web/gif.h"

namespace kov {
namespace {

namespace fs = std::filesystem;
using picview::Picture;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using testgif::Layout;

// A picture of the given layout, its pixels a pattern of every colour.
std::string MakeGif(const Layout& g) {
  return testgif::Write(g, [](int x, int y) { return x * x + 3 * y; });
}

class GifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kov_gif_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Both decoders on `bytes`; a failure names the case.
  void ExpectAgree(const std::string& bytes, const std::string& what) {
    const fs::path file = dir_ / "picture.gif";
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    Picture want, got;
    std::string want_error, got_error;
    const bool want_ok = picview::LoadGifPicture(file.string(), want, want_error);
    const bool got_ok = DecodeGif(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  got, got_error);
    ASSERT_EQ(got_ok, want_ok) << what << ": the picture viewer says '" << want_error
                               << "', the page '" << got_error << "'";
    ++(got_ok ? accepted_ : refused_);
    if (!got_ok) {
      EXPECT_FALSE(got_error.empty()) << what;
      return;
    }
    ASSERT_EQ(got.width, want.width) << what;
    ASSERT_EQ(got.height, want.height) << what;
    ASSERT_EQ(got.pixels, want.pixels) << what;
    for (int i = 0; i < 256; ++i) {
      const auto& a = got.palette[std::size_t(i)];
      const auto& b = want.palette[std::size_t(i)];
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << what << ": palette entry " << i;
    }
  }

  // The file, every cut of it at the places that matter, and copies with a
  // byte changed throughout.
  void ExpectAgreeDamaged(const std::string& bytes, const std::string& name, int flips) {
    ExpectAgree(bytes, name);
    const std::size_t cuts[] = {0,
                                3,
                                6,
                                10,
                                12,
                                13,
                                20,
                                40,
                                bytes.size() / 3,
                                bytes.size() / 2,
                                bytes.size() - 2,
                                bytes.size() - 1};
    for (std::size_t cut : cuts) {
      if (cut < bytes.size())
        ExpectAgree(bytes.substr(0, cut), name + " cut at " + std::to_string(cut));
    }
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = 6 + (bytes.size() - 7) * std::size_t(i) / std::size_t(flips);
      for (unsigned char mask : {0x01, 0x80, 0xFF}) {
        std::string damaged = bytes;
        damaged[at] = char(damaged[at] ^ mask);
        ExpectAgree(damaged, name + " byte " + std::to_string(at) + " ^ " + std::to_string(mask));
      }
    }
  }

  fs::path dir_;
  int accepted_ = 0, refused_ = 0;
};

TEST_F(GifTest, TheIssuesPicturesAndDamagedCopies) {
  for (const char* name : {"KOV4.DAT", "KOV3.DAT"}) {
    const std::string bytes = ReadFile(std::string(KOV_ISSUE_DIR) + "/" + name);
    ASSERT_GT(bytes.size(), 1000u) << name;
    ExpectAgreeDamaged(bytes, name, 60);
  }
  // The damage must have been both kinds, or the comparison shows little.
  EXPECT_GT(accepted_, 20);
  EXPECT_GT(refused_, 20);
}

TEST_F(GifTest, EveryLayoutOfTheFirstImage) {
  const struct {
    const char* name;
    Layout layout;
  } kCases[] = {
      // name         screen   place  size    interlace local transparent background
      {"plain", {4, 3, 0, 0, 4, 3, false, false, -1, 0}},
      {"interlaced", {9, 11, 0, 0, 9, 11, true, true, -1, 0}},
      {"transparent", {12, 8, 3, 2, 5, 5, false, false, 6, 2}},
      {"clipped", {6, 6, 4, 4, 5, 5, false, true, 0, 9}},
      {"wide codes", {300, 200, 0, 0, 300, 200, false, false, -1, 0}},
      {"one pixel", {1, 1, 0, 0, 1, 1, false, false, -1, 0}},
  };
  for (const auto& c : kCases) {
    const std::string bytes = MakeGif(c.layout);
    ASSERT_FALSE(bytes.empty()) << c.name;
    ExpectAgreeDamaged(bytes, c.name, 12);
  }
}

// A GIF whose screen and image are `lo | hi << 8` pixels a side, with a
// 2-colour table and LZW data of a clear code and the end: no pixel.
std::string Huge(char lo, char hi) {
  const std::string side{lo, hi};
  return "GIF89a" + side + side + std::string("\x80\0\0\0\0\0\xFF\xFF\xFF\x2C\0\0\0\0", 14) + side +
         side + std::string("\0\x02\x01\x2C\0\x3B", 6);
}

TEST_F(GifTest, FilesThatAreNoPicture) {
  const std::string screen_only = std::string("GIF89a\x02\x00\x02\x00\x00\x00\x00", 13);
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"empty", ""},
      {"text", "hello, this is not a picture at all"},
      {"trailer at once", screen_only + "\x3B"},
      {"an image without a colour table",
       screen_only + std::string("\x2C\0\0\0\0\x02\0\x02\0\0\x02\x02\x44\x01\0", 16)},
      {"a stray record", screen_only + "\x99"},
      // 16 million pixels declared, none given; and one column more than
      // any display mode had.
      {"4096x4096 declared, no pixel", Huge(0x00, 0x10)},
      {"4097x4097", Huge(0x01, 0x10)},
  };
  for (const auto& c : kCases) {
    Picture p;
    std::string error;
    EXPECT_FALSE(
        DecodeGif(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), p, error))
        << c.name;
    ExpectAgree(c.bytes, c.name);
  }
}

}  // namespace
}  // namespace kov
