// The picture viewer's GIF loading over arbitrary files. A load either fails
// with a one-line reason, or gives a picture of a size the viewer accepts
// with one palette index for every pixel.
//
// Input: the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "picview/picture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kMaxSide = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::fuzz::Bytes in(data, size);
  FILE* f = kov::fuzz::OpenDataFile(in.Rest());
  if (!f) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fileno(f));
  kov::picview::Picture picture;
  std::string error;
  const bool loaded = kov::picview::LoadGifPicture(path, picture, error);
  std::fclose(f);

  if (!loaded) {
    KOV_FUZZ_CHECK(!error.empty());
    KOV_FUZZ_CHECK(error.find('\n') == std::string::npos);
    return 0;
  }
  KOV_FUZZ_CHECK(picture.width >= 1 && picture.width <= kMaxSide);
  KOV_FUZZ_CHECK(picture.height >= 1 && picture.height <= kMaxSide);
  KOV_FUZZ_CHECK(picture.pixels.size() == std::size_t(picture.width) * picture.height);
  const int colours = kov::picview::CountColorsUsed(picture);
  KOV_FUZZ_CHECK(colours >= 1 && colours <= 256);
  return 0;
}
