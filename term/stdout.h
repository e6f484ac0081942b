// The stdio hook: the C library's stdout routed through the console's ANSI
// driver, at its pace, and given back. The terminal backend's programs and
// the scripted backend's tests run with it; the web edition has its own
// (web/stdout.cpp), as its C library keeps stdout fixed.
#pragma once

namespace kov {

// Routes stdout to the console (a fopencookie stream with a buffer of a
// piece's worth); the real stdout is given back by DetachStdout().
void AttachStdout();
void DetachStdout();

}  // namespace kov
