// The picture viewer off a terminal: it checks the picture and exits, 0
// for a good one and otherwise non-zero with one line on stderr. And the
// generated pictures are what the reader's command lines say they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picview/picture.h"
#include "tests/picview/run.h"

namespace kov::picview {
namespace {

using test::IssueDir;
using test::RunViewer;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A scratch file in the test's temporary folder.
std::string WriteScratch(const std::string& name, const std::string& bytes) {
  std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A FIFO in the test's temporary folder, which nobody writes.
std::string MakeFifo(const std::string& name) {
  std::string path = testing::TempDir() + name;
  unlink(path.c_str());
  mkfifo(path.c_str(), 0600);
  return path;
}

bool IsOneLine(const std::string& s) {
  return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1;
}

TEST(PicViewProgramTest, ShowsBothPicturesByTheReadersCommandLines) {
  for (const auto& [mode, file] :
       {std::pair{"320x200x256", "KOV4.DAT"}, {"640x480x256", "KOV3.DAT"}}) {
    test::RunResult r = RunViewer({"-SUPPRESS", "-Q", "-M", mode, file}, IssueDir());
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    EXPECT_EQ(r.out + r.err, "") << file;
  }
}

TEST(PicViewProgramTest, RejectsBadPicturesWithOneLine) {
  std::string good = ReadBytes(IssueDir() + "/KOV4.DAT");
  ASSERT_GT(good.size(), 1000u);
  std::string noise;
  for (int i = 0; i < 5000; ++i) noise.push_back(char((i * 7919 + 13) % 251));
  struct Case {
    const char* name;
    std::string path;
  };
  const Case kCases[] = {
      {"truncated in the header", WriteScratch("head.gif", good.substr(0, 10))},
      {"truncated in the image", WriteScratch("half.gif", good.substr(0, good.size() / 2))},
      {"cut before the last block", WriteScratch("cut.gif", good.substr(0, good.size() - 20))},
      {"random bytes", WriteScratch("noise.gif", noise)},
      {"a GIF signature on noise", WriteScratch("sig.gif", "GIF89a" + noise)},
      {"empty", WriteScratch("empty.gif", "")},
      {"missing", testing::TempDir() + "no-such-picture.gif"},
      // Neither opening nor reading may wait: a FIFO nobody writes, a
      // folder.
      {"a FIFO", MakeFifo("fifo.gif")},
      {"a folder", testing::TempDir()},
  };
  for (const Case& c : kCases) {
    test::RunResult r = RunViewer({"-SUPPRESS", "-Q", "-M", "320x200x256", c.path}, IssueDir());
    EXPECT_NE(r.status, 0) << c.name;
    EXPECT_TRUE(IsOneLine(r.err)) << c.name << ": [" << r.err << "]";
    EXPECT_NE(r.err.find(c.path), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST(PicViewProgramTest, RejectsBadCommandLinesWithOneLine) {
  const std::vector<std::string> kCases[] = {
      {"-SUPPRESS", "-Q", "-M", "320x200", "KOV4.DAT"},
      {"-SUPPRESS", "-Q", "KOV4.DAT"},
      {"-SUPPRESS", "-Q", "-M", "320x200x256"},
      {"-SUPPRESS", "-Z", "-M", "320x200x256", "KOV4.DAT"},
  };
  for (const auto& args : kCases) {
    test::RunResult r = RunViewer(args, IssueDir());
    EXPECT_NE(r.status, 0) << args[2];
    EXPECT_TRUE(IsOneLine(r.err)) << "[" << r.err << "]";
  }
}

TEST(PicViewGeneratedPicturesTest, SizesAndColoursAsTheReaderNamesThem) {
  struct Case {
    const char* file;
    int width, height;
  };
  for (const Case& c : {Case{"KOV4.DAT", 320, 200}, Case{"KOV3.DAT", 640, 480}}) {
    Picture p;
    std::string error;
    ASSERT_TRUE(LoadGifPicture(IssueDir() + "/" + c.file, p, error)) << c.file << ": " << error;
    EXPECT_EQ(p.width, c.width) << c.file;
    EXPECT_EQ(p.height, c.height) << c.file;
    EXPECT_GE(CountColorsUsed(p), 200) << c.file;
  }
}

}  // namespace
}  // namespace kov::picview
