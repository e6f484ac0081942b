// kov-preview FILE: one text or art page as the reader shows it, without
// building an issue. A text (.txt) opens in the article viewer, an art page
// (.ans, .kimg) plays through the console's ANSI driver at the reader's
// pace under its prompt: the reader's own code does both, on a data file of
// that one entry, in the place of the last entry of the issue this tool is
// built with (whose reader frame it shows). Faults of the file are listed instead,
// with file, line and column, as the build lists them.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "art/ansiart.h"
#include "dos/conio.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "reader/datafile.h"
#include "reader/textoff.h"
#include "reader/viewer.h"
#include "screen/modes.h"
#include "term/terminal.h"
#include "tools/art_source.h"
#include "tools/datfile.h"

namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The entry's bytes after its separator, or false with the faults shown.
bool EntryOf(const std::string& path, bool& text, std::string& bytes) {
  kov::Problems problems;
  std::string lower = path;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  text = EndsWith(lower, ".txt");
  if (text) {
    problems.Try([&] {
      const kov::TextEntry e = kov::ParseTextEntry(kov::ReadContentFile(path), path, &problems);
      const char sep = static_cast<char>(kSeparator);
      bytes = e.title + sep + e.author + sep + e.body;
    });
  } else {
    std::optional<kov::Sauce> sauce;
    kov::LoadArt(path, path, bytes, sauce, problems);
  }
  for (const std::string& p : problems.list()) std::cerr << p << "\n";
  return problems.empty();
}

// The menu and place of the entry that lies last in the data file:
// its room runs to the end of the file, so that the one entry written
// there is read whole, whatever its size.
bool LastInFile(short& menu, short& select, std::int32_t& offset) {
  int slot = 0;
  offset = 0;
  for (int m = 0; m < NumMenus; ++m) {
    for (int e = 0; e < NumSelect[m]; ++e, ++slot) {
      if (TextOff[slot] > offset) {
        menu = static_cast<short>(m + 1);
        select = static_cast<short>(e + 1);
        offset = TextOff[slot];
      }
    }
  }
  return offset > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << "usage: kov-preview FILE   (a text .txt, or an art page .ans or .kimg)\n";
    return 2;
  }
  bool text = false;
  std::string bytes;
  if (!EntryOf(argv[1], text, bytes)) return 1;
  std::int32_t offset = 0;
  if (!LastInFile(currentmenu, currentselect, offset)) {
    std::cerr << "kov-preview: this issue has no entry in its data file\n";
    return 1;
  }
  char tmpl[] = "/tmp/kov-preview-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  {
    std::ofstream dat(dir / "KOV1.DAT", std::ios::binary);
    dat << std::string(static_cast<std::size_t>(offset), ' ') << static_cast<char>(kSeparator)
        << bytes << static_cast<char>(kSeparator);
  }
  dfp = std::fopen((dir / "KOV1.DAT").c_str(), "rb");
  kov::TerminalBackend terminal;
  if (!terminal.Start()) return 1;
  InitVars();
  Mouse = InitMouse();
  HighRes();
  SetMouseMinMaxY(kMainMenuMouseYMin, kMainMenuMouseYMax);
  if (text) {
    ShowArticle();
  } else {
    ShowAAscii();
  }
  LowRes();
  clrscr();
  terminal.Finish();
  std::fclose(dfp);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
