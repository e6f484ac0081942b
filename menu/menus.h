// The menus as data: captions and their columns, entry counts and titles,
// the drawing settings, the current menu and entry, and the action table.
#pragma once

#include <array>

#include "reader/datafile.h"

inline constexpr int kMenus = 9;
inline constexpr int kMaxEntries = 8;

typedef void (*ActionFn)();

extern const char* const TBStrings[kMenus];  // toolbar captions, byte 250 as the dots
extern const short TBLOCX[kMenus];           // column of each caption's first character
extern const short TBLOCY;                   // the toolbar row
extern const short NumSelect[kMenus];        // entries in use in each menu
// Entry titles by menu and place, "" beyond a menu's count: EntryTitles in
// menu order.
extern const std::array<std::array<const char*, kMaxEntries>, kMenus> SELStrings;
extern ActionFn Action[kMenus][kMaxEntries];  // none until InitVars

// The menus in use on the toolbar, 1 to 9, from the manifest.
extern const short NumMenus;

// The title of entry k + 1 in slot k, in CP437; generated at build time
// from the manifest and sources.
extern const char* const EntryTitles[kTextOffSlots];

// What entry k + 1 is, in slot k: the action InitVars binds to it.
enum : unsigned char { kNoEntry, kTextEntry, kArtEntry, kPictureEntry };
extern const unsigned char EntryKinds[kTextOffSlots];

extern const short CENTERX;  // column of the pop-up menu's centre
extern const short CENTERY;  // row of the pop-up menu's centre
extern const short TBNormF;  // caption colours, other menus
extern const short TBNormB;
extern const short TBHighF;  // caption colours, the current menu
extern const short TBHighB;
extern const short SELNorm;   // title foreground, other entries (on 7)
extern const short SELHighF;  // title colours, the current entry
extern const short SELHighB;

extern short currentmenu;    // 1 to NumMenus
extern short currentselect;  // 1 to NumSelect[currentmenu - 1]

// Binds the entry actions and clears the article buffer.
void InitVars();

// The entry number of the current entry: the counts of the menus before
// the current one, plus the entry's place in its menu.
short EntryNumber();
