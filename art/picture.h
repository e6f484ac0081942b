// Launching the external picture viewer "KOV2.DAT" and waiting for it.
#pragma once

extern int pic;  // the picture ShowVGA starts: 1, the art picture

void ShowAPic();
void ShowVGA();
