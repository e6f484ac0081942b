// The program's video mode calls: the two text modes and the colours that
// go back to normal after a coloured stretch of output.
#pragma once

// 80x25, 80x50, and the ANSI reset plus console colours 7 on 0.
void LowRes();
void HighRes();
void NormalText();
