// The picture viewer's GIF loading over arbitrary files. A load either fails
// with a one-line reason, or gives a picture of a size the picture viewer accepts
// with one palette index for every pixel. The web page's own GIF decoder
// accepts and refuses the same files, with the same pixels and palette.
//
// Input: the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "picview/picture.h"
#include "tests/fuzz/fuzz_support.h"
#include "web/gif.h"

namespace {

constexpr int kMaxSide = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::fuzz::Bytes in(data, size);
  const std::string_view file = in.Rest();
  FILE* f = kov::fuzz::OpenDataFile(file);
  if (!f) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fileno(f));
  kov::picview::Picture picture;
  std::string error;
  const bool loaded = kov::picview::LoadGifPicture(path, picture, error);
  std::fclose(f);

  kov::picview::Picture page;
  std::string page_error;
  const bool page_loaded = kov::DecodeGif(reinterpret_cast<const std::uint8_t*>(file.data()),
                                          file.size(), page, page_error);
  KOV_FUZZ_CHECK(page_loaded == loaded);
  if (loaded) {
    KOV_FUZZ_CHECK(page.width == picture.width && page.height == picture.height);
    KOV_FUZZ_CHECK(page.pixels == picture.pixels);
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      const auto &a = page.palette[i], &b = picture.palette[i];
      KOV_FUZZ_CHECK(a.r == b.r && a.g == b.g && a.b == b.b);
    }
  }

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
