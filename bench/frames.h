// The screens kov's own drawing code makes for the changes the renderer
// benchmarks measure, drawn on the scripted console with the data
// file: the main menu, a change of entry, a change of menu as 60 Hz frames
// show it, an article before and after one line of scrolling, and the
// art pages.
#pragma once

#include <string>
#include <vector>

#include "dos/textscreen.h"

namespace kov::bench {

struct Screens {
  TextScreen main_menu;   // menu 3, entry 1 current
  TextScreen next_entry;  // the same with entry 2 current (Down)
  // Right from menu 3 to menu 4 after main_menu, frame by frame as the
  // terminal backend presents them (at most one each 1/60 s): the erased
  // pop-up first, then the growing rectangle, the finished menu last.
  std::vector<TextScreen> menu_change;
  TextScreen article;       // "Inventory of a Drawer" as it opens
  TextScreen article_down;  // ... after Down
  // The three art pages as the art player leaves them on the 80x25
  // screen, with the bytes `cat` of each sends to a terminal (the page,
  // each line feed made CR LF by the terminal's output processing).
  struct Art {
    TextScreen screen;
    std::size_t cat_bytes = 0;
  };
  std::vector<Art> art;
};

// Draws them with the program's functions; `data_file` is KOV1.DAT. Uses,
// and leaves reset, the console and the program's globals.
Screens DrawScreens(const std::string& data_file);

}  // namespace kov::bench
