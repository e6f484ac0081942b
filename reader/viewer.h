// The article viewer: the 80x25 article frame with author, title, a
// 17-line view of the article and the reading progress figure.
#pragma once

#include <cstdint>

extern int currentline;       // the last article line on screen
extern std::int32_t percent;  // the progress figure, 0 to 100

void ShowArticle();
void DrawText();
void DrawPercent();
