// The menus' drawing settings and state, and the binding of entries to actions.
#include "menu/menus.h"

#include "art/ansiart.h"
#include "art/picture.h"
#include "reader/article.h"
#include "reader/viewer.h"

// The captions, their columns, the entry counts, titles and kinds are the
// issue's: generated from its manifest.
const short TBLOCY = 49;

namespace {

// Each menu's entries follow those of the menus before it.
std::array<std::array<const char*, kMaxEntries>, kMenus> TitlesByMenu() {
  std::array<std::array<const char*, kMaxEntries>, kMenus> titles{};
  int slot = 0;
  for (int m = 0; m < kMenus; ++m) {
    for (int e = 0; e < kMaxEntries; ++e)
      titles[m][e] = e < NumSelect[m] ? EntryTitles[slot++] : "";
  }
  return titles;
}

}  // namespace

const std::array<std::array<const char*, kMaxEntries>, kMenus> SELStrings = TitlesByMenu();

ActionFn Action[kMenus][kMaxEntries] = {};

const short CENTERX = 40;
const short CENTERY = 36;
const short TBNormF = 5;    // magenta
const short TBNormB = 0;    // black
const short TBHighF = 13;   // light magenta
const short TBHighB = 0;    // black
const short SELNorm = 0;    // black, on light grey
const short SELHighF = 15;  // white
const short SELHighB = 7;   // light grey

short currentmenu = 1;
short currentselect = 1;

void InitVars() {
  for (auto& menu : Action) {
    for (ActionFn& slot : menu) slot = nullptr;
  }
  ClearBuffer();
  int slot = 0;
  for (int m = 0; m < NumMenus; ++m) {
    for (int e = 0; e < NumSelect[m]; ++e, ++slot) {
      switch (EntryKinds[slot]) {
        case kTextEntry:
          Action[m][e] = ShowArticle;
          break;
        case kArtEntry:
          Action[m][e] = ShowAAscii;
          break;
        case kPictureEntry:
          Action[m][e] = ShowAPic;
          break;
        default:
          break;
      }
    }
  }
}

short EntryNumber() {
  short n = 0;
  for (int m = 0; m < currentmenu - 1; ++m) n = static_cast<short>(n + NumSelect[m]);
  return static_cast<short>(n + currentselect);
}
