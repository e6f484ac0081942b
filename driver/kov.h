// The program driver: start-up with the opening question, the main menu
// event loop, and the shut-down sequence.
#pragma once

#include <cstdio>

extern const char* datafile1;  // "KOV1.DAT", in the current directory
extern FILE* dfp;              // the open data file, or null
extern int done;               // 1 once Escape has left the main menu

// The farewell banner's two lines (the second may be empty), generated
// from the manifest.
extern const char* const FarewellBanner[2];

// The program as a whole; returns the exit status (0 on every path).
int KovMain();

// The main menu event loop: runs until `done` is 1.
void MainMenuLoop();

// The loop's change of menu: `menu` with its first entry current, the old
// pop-up erased, the toolbar and the new pop-up drawn.
void ChangeMenu(int menu);
