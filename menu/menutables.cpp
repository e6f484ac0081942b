// The menu tables of this issue and the binding of entries to actions.
#include "menu/menus.h"

#include "art/ansiart.h"
#include "art/picture.h"
#include "reader/article.h"
#include "reader/viewer.h"

// Byte 250 (a middle dot in code page 437) pads the captions.
#define DOT "\xFA"

const char* const TBStrings[kMenus] = {
    DOT DOT "Info" DOT DOT,        DOT DOT "Art" DOT DOT,         DOT DOT "Lit" DOT "1" DOT DOT,
    DOT DOT "Lit" DOT "2" DOT DOT, DOT DOT "Lit" DOT "3" DOT DOT, DOT DOT "Lit" DOT "4" DOT DOT,
    DOT DOT "Lit" DOT "5" DOT DOT, DOT DOT "Lit" DOT "6" DOT DOT, DOT DOT "Lit" DOT "7" DOT DOT,
};
#undef DOT

// The captions abut: together they fill columns 1 to 78 of the toolbar row.
const short TBLOCX[kMenus] = {1, 9, 16, 25, 34, 43, 52, 61, 70};
const short TBLOCY = 49;
const short NumSelect[kMenus] = {3, 2, 6, 6, 6, 6, 6, 6, 6};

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
  for (int e = 0; e < NumSelect[0]; ++e) Action[0][e] = ShowAAscii;
  Action[1][0] = ShowAPic;
  Action[1][1] = ShowArticle;
  for (int m = 2; m < kMenus; ++m) {
    for (int e = 0; e < NumSelect[m]; ++e) Action[m][e] = ShowArticle;
  }
}

short EntryNumber() {
  short n = 0;
  for (int m = 0; m < currentmenu - 1; ++m) n = static_cast<short>(n + NumSelect[m]);
  return static_cast<short>(n + currentselect);
}
