/*
 * Runs the ansilove program as a child process, decodes the PNG it writes into packed RGB pixels,
 * and checks the emulator's screen against them. The comparison needs two renderings: the art
 * itself, and a sheet of glyphs that Glyphs() makes once through the same Render and keeps for
 * later calls. Each rendering writes into its own temporary folder, so the pixels must be in
 * memory before Render returns.
 */
#include "tests/e2e/ansilove.h"

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "dos/cp437.h"

namespace kov::e2e {

namespace {

namespace fs = std::filesystem;

// A fresh folder for ansilove's files, removed with the object.
class TempDir {
 public:
  TempDir() {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/kov-ansilove-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Needs at least one argument; the last one is named in the error, so Render puts the art file
// there. Death by a signal counts as failure, like a nonzero status.
bool Run(const std::vector<std::string>& args, std::string& error) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = args[0] + " failed on " + args.back();
  return false;
}

// The glyphs of code page 437 as ansilove draws them: white on black.
const AnsiloveImage& Glyphs() {
  static const AnsiloveImage glyphs = [] {
    TempDir dir;
    std::string cells;
    // Each cell is a character byte, then its attribute. 256 codes would end 16 cells into the
    // fourth row of 80; 64 spaces complete it.
    for (int c = 0; c < 320; ++c) cells += {static_cast<char>(c < 256 ? c : ' '), '\x0F'};
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ansilove reads it.
    std::ofstream(dir / "glyphs.bin", std::ios::binary) << cells;
    std::string error;
    auto image = AnsiloveImage::Render((dir / "glyphs.bin").string(), error, {"-c", "80"});
    // Throwing leaves the static uninitialised, so the next call tries again.
    if (!image) throw std::runtime_error(error);
    return *image;
  }();
  return glyphs;
}

std::uint8_t Cp437Of(const std::string& utf8) {
  if (utf8.empty() || utf8 == " ") return ' ';
  char32_t cp = static_cast<unsigned char>(utf8[0]);
  const int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
  // Keeps the lead byte's payload bits. For E2 96 88, extra is 2 and the mask 0x0F: 0x2, then
  // 0x96, then 0x2588.
  cp &= extra == 0 ? 0x7F : (0x3F >> extra);
  for (int i = 1; i <= extra && i < static_cast<int>(utf8.size()); ++i) {
    cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  }
  return Cp437FromUnicode(cp).value_or('?');
}

}  // namespace

std::optional<AnsiloveImage> AnsiloveImage::Render(const std::string& file, std::string& error,
                                                   const std::vector<std::string>& extra) {
  TempDir dir;
  const std::string png = (dir / "out.png").string();
  std::vector<std::string> args = {"ansilove", "-S", "-o", png};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(file);
  if (!Run(args, error)) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, png.c_str())) {
    error = std::string("ansilove's PNG: ") + image.message;
    return std::nullopt;
  }
  // Must precede PNG_IMAGE_SIZE, which depends on the format.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = std::string("ansilove's PNG: ") + image.message;
    return std::nullopt;
  }
  AnsiloveImage out;
  out.width_ = static_cast<int>(image.width);
  out.height_ = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.pixels_.push_back(std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 |
                          rgb[i + 2]);
  }
  return out;
}

std::string CompareWithAnsilove(const Session& s, int term_col, int term_row,
                                const AnsiloveImage& art, int art_row, int rows) {
  const AnsiloveImage& glyphs = Glyphs();
  int differ = 0;
  std::string first;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 80; ++c) {
      const CellInfo cell = s.Cell(term_col + c, term_row + r);
      const std::uint8_t ch = Cp437Of(cell.text);
      // Cells beyond the art count as different; this also guards Pixel, which checks no bounds.
      bool same = art_row + r < art.Rows() && c < art.Cols();
      for (int y = 0; same && y < AnsiloveImage::kCellH; ++y) {
        for (int x = 0; same && x < AnsiloveImage::kCellW; ++x) {
          // Code 219 is at column 59, row 2 of the sheet.
          const bool ink = glyphs.Pixel(ch % 80, ch / 80, x, y) != 0;
          same = (ink ? cell.fg : cell.bg) == art.Pixel(c, art_row + r, x, y);
        }
      }
      // Every differing cell is counted, but only the first five are described.
      if (!same && ++differ <= 5) {
        first += "\n  column " + std::to_string(c + 1) + ", art row " +
                 std::to_string(art_row + r + 1) + ": \"" + cell.text + "\" " + Hex(cell.fg) + "/" +
                 Hex(cell.bg);
        if (art_row + r < art.Rows()) {
          first += ", ansilove's first pixel " + Hex(art.Pixel(c, art_row + r, 0, 0));
        }
      }
    }
  }
  return differ == 0 ? "" : std::to_string(differ) + " cells differ from ansilove's:" + first;
}

}  // namespace kov::e2e
