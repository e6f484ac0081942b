// Small GIFs of a chosen layout, written by giflib into memory: the
// picture fuzzer's seeds and the web GIF decoder's tests both use them.
#pragma once

#include <gif_lib.h>

#include <string>
#include <vector>

namespace kov::testgif {

struct Layout {
  int screen_w, screen_h, left, top, w, h;
  bool interlace, local_map;
  int transparent;  // -1: no graphics control block
  int background;
};

// The colour index of the pixel at (x, y); the writer keeps it below 16.
using PixelAt = int (*)(int x, int y);

inline int PutBytes(GifFileType* gif, const GifByteType* bytes, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
  return n;
}

// The whole file, or an empty string if giflib refused the layout.
inline std::string Write(const Layout& g, PixelAt pixel) {
  std::string out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, PutBytes, &err);
  if (!gif) return out;
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i] = {GifByteType(i * 16), GifByteType(255 - i * 8), GifByteType(i * 5)};
  }
  ColorMapObject* map = GifMakeMapObject(16, colours);
  EGifSetGifVersion(gif, g.transparent >= 0);
  bool ok = EGifPutScreenDesc(gif, g.screen_w, g.screen_h, 4, g.background,
                              g.local_map ? nullptr : map) == GIF_OK;
  if (g.transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = g.transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, g.left, g.top, g.w, g.h, g.interlace,
                              g.local_map ? map : nullptr) == GIF_OK;
  std::vector<GifPixelType> line(std::size_t(g.w));
  for (int y = 0; ok && y < g.h; ++y) {
    for (int x = 0; x < g.w; ++x) line[std::size_t(x)] = GifPixelType(pixel(x, y) % 16);
    ok = EGifPutLine(gif, line.data(), g.w) == GIF_OK;
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return ok ? out : std::string();
}

}  // namespace kov::testgif
