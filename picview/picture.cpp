#include "picview/picture.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "dos/files.h"

namespace kov::picview {

namespace {

constexpr int kMaxSide = 4096;        // refuse sizes no display mode ever had
constexpr int kNotARegularFile = -1;  // beside giflib's own error codes

// Owns the giflib handle so that every path closes it. Only a regular file
// is read: opening a FIFO or a device could wait for ever, and reading one
// need never end. The opening does not wait; the reading, of a regular
// file, does as usual.
class GifFile {
 public:
  explicit GifFile(const std::string& path) {
    const int fd = OpenRegularFile(path.c_str());
    if (fd < 0) {
      error_ = errno == EINVAL ? kNotARegularFile : D_GIF_ERR_OPEN_FAILED;
      return;
    }
    gif_ = DGifOpenFileHandle(fd, &error_);  // closes fd when it fails
  }
  ~GifFile() {
    if (gif_ != nullptr) DGifCloseFile(gif_, nullptr);
  }
  GifFile(const GifFile&) = delete;
  GifFile& operator=(const GifFile&) = delete;

  GifFileType* get() const { return gif_; }
  int OpenError() const { return error_; }

 private:
  GifFileType* gif_ = nullptr;
  int error_ = 0;
};

std::string OpenErrorText(int code, int saved_errno) {
  switch (code) {
    case kNotARegularFile:
      return "not a regular file";
    case D_GIF_ERR_OPEN_FAILED:
      return std::strerror(saved_errno);
    case D_GIF_ERR_READ_FAILED:
      return "too short to be a GIF picture";
    case D_GIF_ERR_NOT_GIF_FILE:
      return "not a GIF picture";
    default: {
      const char* text = GifErrorString(code);
      return text != nullptr ? text : "cannot read the GIF picture";
    }
  }
}

std::string ReadErrorText(const GifFileType* gif) {
  if (gif->Error == D_GIF_ERR_READ_FAILED) return "truncated GIF picture";
  const char* text = GifErrorString(gif->Error);
  return std::string("damaged GIF picture: ") + (text != nullptr ? text : "unknown error");
}

bool SizeOk(int w, int h) {
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

void SetPalette(const ColorMapObject* map, Picture& p) {
  p.palette.fill(Rgb{});
  for (int i = 0; i < map->ColorCount && i < 256; ++i) {
    const GifColorType& c = map->Colors[i];
    p.palette[i] = Rgb{c.Red, c.Green, c.Blue};
  }
}

// Reads the rows of the current image in file order, undoing interlace.
bool ReadRows(GifFileType* gif, std::vector<GifPixelType>& raster) {
  const GifImageDesc& d = gif->Image;
  raster.assign(std::size_t(d.Width) * d.Height, 0);
  static constexpr int kStart[] = {0, 4, 2, 1};  // interlace passes
  static constexpr int kStep[] = {8, 8, 4, 2};
  int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    int start = d.Interlace ? kStart[pass] : 0;
    int step = d.Interlace ? kStep[pass] : 1;
    for (int y = start; y < d.Height; y += step) {
      if (DGifGetLine(gif, &raster[std::size_t(y) * d.Width], d.Width) == GIF_ERROR) return false;
    }
  }
  return true;
}

// Puts the image on the logical screen, clipped, leaving transparent pixels.
void Place(const GifImageDesc& d, const std::vector<GifPixelType>& raster, int transparent,
           Picture& p) {
  for (int y = 0; y < d.Height; ++y) {
    int sy = d.Top + y;
    if (sy >= p.height) break;
    for (int x = 0; x < d.Width; ++x) {
      int sx = d.Left + x;
      GifPixelType v = raster[std::size_t(y) * d.Width + x];
      if (sx < p.width && v != transparent) p.pixels[std::size_t(sy) * p.width + sx] = v;
    }
  }
}

bool ReadImage(GifFileType* gif, int transparent, Picture& p, std::string& error) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) {
    error = ReadErrorText(gif);
    return false;
  }
  const GifImageDesc& d = gif->Image;
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  if (!SizeOk(d.Width, d.Height) || map == nullptr) {
    error = map == nullptr ? "GIF picture without a colour table" : "GIF image of a bad size";
    return false;
  }
  std::vector<GifPixelType> raster;
  if (!ReadRows(gif, raster)) {
    error = ReadErrorText(gif);
    return false;
  }
  SetPalette(map, p);
  Place(d, raster, transparent, p);
  return true;
}

// Skips an extension, keeping the transparent colour of a graphics control.
bool ReadExtension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
    GraphicsControlBlock gcb;
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

bool ReadFirstImage(GifFileType* gif, Picture& p, std::string& error) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      error = ReadErrorText(gif);
      return false;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) return ReadImage(gif, transparent, p, error);
    if (type != EXTENSION_RECORD_TYPE || !ReadExtension(gif, transparent)) {
      error = type == TERMINATE_RECORD_TYPE ? "GIF file without a picture" : ReadErrorText(gif);
      return false;
    }
  }
}

}  // namespace

bool LoadGifPicture(const std::string& path, Picture& picture, std::string& error) {
  errno = 0;
  GifFile file(path);
  GifFileType* gif = file.get();
  if (gif == nullptr) {
    error = OpenErrorText(file.OpenError(), errno);
    return false;
  }
  if (!SizeOk(gif->SWidth, gif->SHeight)) {
    error = "GIF picture of a bad size";
    return false;
  }
  Picture p;
  p.width = gif->SWidth;
  p.height = gif->SHeight;
  std::uint8_t background = static_cast<std::uint8_t>(gif->SBackGroundColor);
  p.pixels.assign(std::size_t(p.width) * p.height, background);
  if (!ReadFirstImage(gif, p, error)) return false;
  picture = std::move(p);
  return true;
}

int CountColorsUsed(const Picture& picture) {
  std::array<bool, 256> seen{};
  for (std::uint8_t v : picture.pixels) seen[v] = true;
  std::set<std::uint32_t> colors;
  for (int i = 0; i < 256; ++i) {
    if (!seen[i]) continue;
    const Rgb& c = picture.palette[i];
    colors.insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
  }
  return static_cast<int>(colors.size());
}

}  // namespace kov::picview
