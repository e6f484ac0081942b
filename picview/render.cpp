#include "picview/render.h"

#include <chafa.h>

#include <string_view>

#include "picview/dither.h"

namespace kov::picview {

namespace {

std::string MoveTo(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

ChafaPixelMode PixelModeOf(GraphicsMode mode) {
  switch (mode) {
    case GraphicsMode::kKitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case GraphicsMode::kSixel:
      return CHAFA_PIXEL_MODE_SIXELS;
    case GraphicsMode::kSymbols:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

// The terminal's own entry from the environment, with the graphics
// sequences filled in: the probe, not the environment, chose the mode.
ChafaTermInfo* TermInfo() {
  ChafaTermDb* db = chafa_term_db_get_default();
  gchar** env = g_get_environ();
  ChafaTermInfo* info = chafa_term_db_detect(db, env);
  ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
  chafa_term_info_supplement(info, fallback);
  chafa_term_info_unref(fallback);
  g_strfreev(env);
  return info;
}

ChafaCanvasConfig* CanvasConfig(const PictureLayout& layout, const TermSize& term,
                                GraphicsMode mode, ColorDepth depth) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, layout.cols, layout.rows);
  chafa_canvas_config_set_cell_geometry(config, term.cell_width, term.cell_height);
  chafa_canvas_config_set_pixel_mode(config, PixelModeOf(mode));
  chafa_canvas_config_set_work_factor(config, 1.0f);
  if (depth == ColorDepth::k256 && mode == GraphicsMode::kSymbols) {
    // The picture comes already dithered onto the 240 fixed colours, a
    // colour a quadrant: libchafa only picks the blocks, and each colour
    // it looks up is one of the palette's own.
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_240);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  } else {
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  }
  if (mode == GraphicsMode::kSymbols) {
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols,
                                 ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
  }
  return config;
}

// Symbol rows come separated by newlines; each gets its own cursor move so
// that the rectangle can sit anywhere and raw mode needs no carriage return.
std::string PlaceRows(std::string_view text, const PictureLayout& layout) {
  std::string out;
  int row = layout.row;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    out += MoveTo(row++, layout.col);
    out += text.substr(0, nl);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace

ColorDepth ChooseColorDepth(const char* colorterm, const char* term, GraphicsMode mode) {
  std::string_view ct = colorterm != nullptr ? colorterm : "";
  std::string_view t = term != nullptr ? term : "";
  if (ct == "truecolor" || ct == "24bit" || t.ends_with("-direct") ||
      mode == GraphicsMode::kKitty) {
    return ColorDepth::kTrueColor;
  }
  return ColorDepth::k256;
}

std::string RenderPicture(const RgbaImage& image, const PictureLayout& layout, const TermSize& term,
                          GraphicsMode mode, ColorDepth depth) {
  if (layout.cols <= 0 || layout.rows <= 0 || image.pixels.empty()) return {};
  // One picture of a bounded size needs no worker threads, and a thread
  // pool that cannot start one (under a process or memory limit) waits
  // for ever.
  chafa_set_n_threads(1);
  ChafaCanvasConfig* config = CanvasConfig(layout, term, mode, depth);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  const bool dither = depth == ColorDepth::k256 && mode == GraphicsMode::kSymbols;
  RgbaImage dithered;
  if (dither) {
    dithered = image;
    DitherTo240(dithered, layout.cols, layout.rows);
  }
  const RgbaImage& pixels = dither ? dithered : image;
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.pixels.data(),
                               pixels.width, pixels.height, pixels.width * 4);
  ChafaTermInfo* info = TermInfo();
  GString* printed = chafa_canvas_print(canvas, info);
  std::string_view text(printed->str, printed->len);
  std::string out = mode == GraphicsMode::kSymbols
                        ? PlaceRows(text, layout)
                        : MoveTo(layout.row, layout.col) + std::string(text);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return out;
}

}  // namespace kov::picview
