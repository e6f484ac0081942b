/*
 * Turns a GIF or PNG file into the bytes of a single-image GIF with 256 colour entries, plus a
 * screen mode string. LoadPicture picks a reader by file extension; both readers fill the same
 * Indexed value, which WriteGif then encodes in memory. Sizes that match neither screen mode are
 * refused in the readers, so the encoding step sees just accepted ones. Failures are added to
 * Problems under the shown name and travel back as false.
 */
#include "tools/picture_source.h"

#include <gif_lib.h>
#include <libimagequant.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kov {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// A picture of the screen's size in at most 256 colours.
struct Indexed {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;  // at most 256
  // Row by row from the top, one byte per pixel, width * height in total; each byte indexes
  // palette.
  std::vector<std::uint8_t> pixels;
};

// Serves both as the size check in the readers and as the source of the final mode string: 320 by
// 200 gives "320x200x256". On false, mode is left as it was.
bool ModeOf(int w, int h, std::string& mode) {
  if ((w == 320 && h == 200) || (w == 640 && h == 480)) {
    mode = std::to_string(w) + "x" + std::to_string(h) + "x256";
    return true;
  }
  return false;
}

std::string WrongSize(int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h) +
         " pixels; a picture is 320x200 or 640x480, the two screen modes of the picture viewer";
}

// Write callback for giflib: UserData is the string handed to EGifOpen. Returning less than n
// would tell the library that the write failed.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
  return n;
}

// One image over the whole screen, one global colour map of 256 entries.
std::string WriteGif(const Indexed& pic) {
  std::string out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, AppendBytes, &err);
  if (!gif) return "";
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (std::size_t i = 0; i < 256; ++i) {
    // Slots past the end of the palette become black, since the map has 256 entries: a palette of
    // 200 leaves 200 to 255 black.
    const Rgb c = i < pic.palette.size() ? pic.palette[i] : Rgb{0, 0, 0};
    map->Colors[i] = GifColorType{c[0], c[1], c[2]};
  }
  bool ok = EGifPutScreenDesc(gif, pic.width, pic.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, pic.width, pic.height, false, nullptr) == GIF_OK;
  // EGifPutLine takes a non-const buffer and may mask it in place, so each row goes through a copy
  // and pic stays unchanged.
  std::vector<GifPixelType> row(pic.width);
  for (int y = 0; ok && y < pic.height; ++y) {
    std::memcpy(row.data(), &pic.pixels[std::size_t(y) * pic.width], pic.width);
    ok = EGifPutLine(gif, row.data(), pic.width) == GIF_OK;
  }
  // The screen descriptor call made its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  // The close comes first in the condition so that it runs even after a failed row; it writes the
  // trailer and releases the handle.
  ok = EGifCloseFile(gif, &err) == GIF_OK && ok;
  return ok ? out : "";
}

// The palette index that shows black: black itself, a new entry, or the
// darkest colour of a full palette.
std::uint8_t BlackIndex(std::vector<Rgb>& palette) {
  std::size_t darkest = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (palette[i] == Rgb{0, 0, 0}) return static_cast<std::uint8_t>(i);
    // Darkness is the plain sum of the channels: {10, 0, 0} beats {0, 0, 20}. The strict
    // comparison keeps the lowest index on a tie.
    const auto sum = [&](std::size_t k) { return palette[k][0] + palette[k][1] + palette[k][2]; };
    if (sum(i) < sum(darkest)) darkest = i;
  }
  if (palette.size() < 256) {
    // Appending leaves the existing indices valid; a palette of 16 gets black at index 16.
    palette.push_back({0, 0, 0});
    return static_cast<std::uint8_t>(palette.size() - 1);
  }
  return static_cast<std::uint8_t>(darkest);
}

// The first graphics control block that parses decides. NO_TRANSPARENT_COLOR is negative, so it
// never equals a pixel byte.
int TransparentIndex(const SavedImage& image) {
  GraphicsControlBlock gcb;
  for (int i = 0; i < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& b = image.ExtensionBlocks[i];
    if (b.Function == GRAPHICS_EXT_FUNC_CODE &&
        DGifExtensionToGCB(b.ByteCount, b.Bytes, &gcb) == GIF_OK) {
      return gcb.TransparentColor;
    }
  }
  return NO_TRANSPARENT_COLOR;
}

// The first frame as a browser draws it: the image at its place on the
// screen, the screen black where the image is transparent or absent.
bool ComposeGif(GifFileType* gif, const std::string& shown, Indexed& pic, Problems& problems) {
  if (gif->ImageCount != 1) {
    problems.Add(
        shown, 0, 0,
        gif->ImageCount == 0
            ? "the GIF holds no image"
            : "the GIF holds " + std::to_string(gif->ImageCount) +
                  " images (an animation, or a picture made of several); the picture viewer "
                  "shows one still: save the picture as a single image");
    return false;
  }
  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& d = image.ImageDesc;
  // An image's own colour map takes precedence over the global one.
  const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
  if (!map || d.Width <= 0 || d.Height <= 0) {
    problems.Add(shown, 0, 0, map ? "the GIF's image is empty" : "the GIF has no colour map");
    return false;
  }
  pic.width = gif->SWidth;
  pic.height = gif->SHeight;
  // Copied in map order, so the raster's indices can be used without remapping.
  for (int i = 0; i < map->ColorCount; ++i) {
    pic.palette.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  const int transparent = TransparentIndex(image);
  // An image that covers the screen without transparency overwrites the whole fill, so no palette
  // entry is spent on black.
  const bool covers = d.Left == 0 && d.Top == 0 && d.Width == pic.width && d.Height == pic.height;
  const std::uint8_t black =
      covers && transparent == NO_TRANSPARENT_COLOR ? 0 : BlackIndex(pic.palette);
  pic.pixels.assign(std::size_t(pic.width) * pic.height, black);
  for (int y = 0; y < d.Height; ++y) {
    for (int x = 0; x < d.Width; ++x) {
      const int sx = d.Left + x, sy = d.Top + y;
      const GifByteType p = image.RasterBits[std::size_t(y) * d.Width + x];
      // Clips to the screen and lets the fill show through: on a 320 wide screen, an image at Left
      // 300 with Width 40 loses its columns 20 to 39.
      if (sx >= pic.width || sy >= pic.height || p == transparent) continue;
      pic.pixels[std::size_t(sy) * pic.width + sx] = p < map->ColorCount ? p : black;
    }
  }
  return true;
}

bool LoadGif(const std::string& path, const std::string& shown, Indexed& pic, Problems& problems) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) {
    problems.Add(shown, 0, 0, std::string("not a GIF that can be read: ") + GifErrorString(err));
    return false;
  }
  bool ok = DGifSlurp(gif) == GIF_OK;
  if (!ok) {
    problems.Add(shown, 0, 0,
                 std::string("the GIF cannot be decoded: ") + GifErrorString(gif->Error));
  }
  std::string mode;
  if (ok && !ModeOf(gif->SWidth, gif->SHeight, mode)) {
    problems.Add(shown, 0, 0, WrongSize(gif->SWidth, gif->SHeight));
    ok = false;
  }
  ok = ok && ComposeGif(gif, shown, pic, problems);
  // Closing frees the saved images and the error field, so composing and error messages must come
  // before it.
  DGifCloseFile(gif, &err);
  return ok;
}

// Decodes a PNG, lays it on black where it is transparent, and quantises
// it to 256 colours with dithering.
bool LoadPng(const std::string& path, const std::string& shown, Indexed& pic, Problems& problems) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    problems.Add(shown, 0, 0, std::string("not a PNG that can be read: ") + png.message);
    return false;
  }
  std::string mode;
  if (!ModeOf(static_cast<int>(png.width), static_cast<int>(png.height), mode)) {
    problems.Add(shown, 0, 0, WrongSize(static_cast<int>(png.width), static_cast<int>(png.height)));
    // After a successful begin, an early exit has to release the reader itself;
    // png_image_finish_read does so on its own.
    png_image_free(&png);
    return false;
  }
  // Set before PNG_IMAGE_SIZE, which depends on it: 320x200 at three bytes per pixel needs 192000.
  // With no alpha in the format, libpng blends onto the background passed below.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&png, &black, rgb.data(), 0, nullptr)) {
    problems.Add(shown, 0, 0, std::string("the PNG cannot be decoded: ") + png.message);
    return false;
  }
  pic.width = static_cast<int>(png.width);
  pic.height = static_cast<int>(png.height);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(rgb.size() / 3 * 4);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, 256);
  // The image refers to rgba without copying it, so the vector must outlive it.
  liq_image* image = liq_image_create_rgba(attr, rgba.data(), pic.width, pic.height, 0);
  liq_result* result = nullptr;
  bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
  if (ok) {
    liq_set_dithering_level(result, 1.0f);
    pic.pixels.resize(std::size_t(pic.width) * pic.height);
    ok = liq_write_remapped_image(result, image, pic.pixels.data(), pic.pixels.size()) == LIQ_OK;
    // Read after remapping, because dithering can still adjust the palette.
    const liq_palette* palette = liq_get_palette(result);
    for (unsigned i = 0; ok && i < palette->count; ++i) {
      pic.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    }
  }
  if (!ok) problems.Add(shown, 0, 0, "the PNG could not be reduced to 256 colours");
  if (result) liq_result_destroy(result);
  if (image) liq_image_destroy(image);
  liq_attr_destroy(attr);
  return ok;
}

// Only s is folded to lower case, and only for ASCII letters, so tail must be given in lower case:
// "A.GIF" matches ".gif".
bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[s.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool LoadPicture(const std::string& path, const std::string& shown, PictureOut& out,
                 Problems& problems) {
  Indexed pic;
  bool ok = false;
  if (EndsWith(path, ".gif")) {
    ok = LoadGif(path, shown, pic, problems);
  } else if (EndsWith(path, ".png")) {
    ok = LoadPng(path, shown, pic, problems);
  } else {
    problems.Add(shown, 0, 0, "a picture is a .gif or a .png file");
  }
  if (!ok) return false;
  // The result needs no check, as both readers succeed only for sizes that ModeOf accepted. The
  // mode is set before encoding, so it can be filled in even when false is returned.
  ModeOf(pic.width, pic.height, out.mode);
  out.gif = WriteGif(pic);
  if (out.gif.empty()) problems.Add(shown, 0, 0, "the picture could not be written as a GIF");
  return !out.gif.empty();
}

}  // namespace kov
