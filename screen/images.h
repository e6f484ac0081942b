// The five built-in screen images, generated at build time from the
// readable sources in issue/screens/: 50 rows of 80 cells, each cell its
// CP437 character byte followed by its attribute byte.
#pragma once

inline constexpr int kImageBytes = 8000;

extern const unsigned char OpenMenuImage[kImageBytes];
extern const unsigned char MainMenuImage[kImageBytes];
extern const unsigned char ReaderImage[kImageBytes];
extern const unsigned char AskVgaImage[kImageBytes];
extern const unsigned char CloserImage[kImageBytes];
