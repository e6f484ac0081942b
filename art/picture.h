// Launching the external picture viewer "KOV2.DAT" and waiting for it.
#pragma once

#include "reader/datafile.h"

extern int pic;  // the picture ShowVGA starts: 1, the first picture entry's

// The pictures, generated from its manifest: the picture of entry
// k + 1 in slot k (0 for none), and each picture's file and picture viewer mode.
extern const unsigned char EntryPicture[kTextOffSlots];
extern const short NumPictures;
extern const char* const PictureFiles[kTextOffSlots];
extern const char* const PictureModes[kTextOffSlots];
// The closing picture: "KOV3.DAT" and its mode.
extern const char* const ClosingPictureFile;
extern const char* const ClosingPictureMode;

void ShowAPic();
void ShowVGA();
