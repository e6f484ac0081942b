// The five built-in screens: each switches the text mode, clears the
// screen and writes its image into video memory.
#pragma once

void OpenMenu();      // opening screen, 80x25
void ShowMainMenu();  // main menu background, 80x50
void ShowReader();    // the article viewer's frame, 80x25
void AskVga();        // closing-picture question, 80x25
void ShowCloser();    // closing screen, 80x25

namespace kov {
// Stores rows 1 to `rows` of an image, cell for cell, into video memory.
void PutImage(const unsigned char* image, int rows);
}  // namespace kov
