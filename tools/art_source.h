// Art pages and screens as scene editors save them: .ANS (characters and
// ANSI escape codes, often with a SAUCE record) and .BIN (raw cells), and
// the readable .kimg.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/problems.h"
#include "tools/sauce.h"

namespace kov {

// What the art player streams for an art page: a .kimg compiled to the
// shortest ANSI stream, or an .ANS as it is, without its SAUCE record, and
// opened with CSI ?33h where SAUCE asks for iCE colours (bright
// backgrounds instead of blink, until the next mode change). A byte that
// the data file reserves is a fault naming its line and column. `sauce`
// receives the record, if any.
bool LoadArt(const std::string& path, const std::string& shown, std::string& bytes,
             std::optional<Sauce>& sauce, Problems& problems);

// A built-in screen: 50 rows of 80 cells, rows the source does not give
// blank. From a .kimg, a .BIN of 25 or 50 rows of 80 cells, or an .ANS
// drawn by the console's ANSI driver on a screen of `rows` rows (25, or 50
// for the main menu), which it must not scroll.
using ScreenCellsOut = std::array<std::uint16_t, 80 * 50>;
bool LoadScreen(const std::string& path, const std::string& shown, int rows, ScreenCellsOut& cells,
                Problems& problems);

}  // namespace kov
