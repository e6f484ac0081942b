// The sequences that set the terminal's modes, written by the terminal
// backend, the renderer, the picture viewer and the web backend alike:
// the alternate screen, the cursor, the pen, autowrap, the scrolling
// region, the mouse and focus reports, the kitty keyboard protocol. Macros, so that they join into
// one string literal (the signal handlers write such literals as they are).
#pragma once

#define KOV_ALT_SCREEN_ON "\x1b[?1049h"
#define KOV_ALT_SCREEN_OFF "\x1b[?1049l"
#define KOV_CURSOR_OFF "\x1b[?25l"
#define KOV_CURSOR_ON "\x1b[?25h"
#define KOV_PEN_RESET "\x1b[0m"
// Autowrap off: a character in the last column leaves the cursor there.
#define KOV_AUTOWRAP_OFF "\x1b[?7l"
#define KOV_AUTOWRAP_ON "\x1b[?7h"
// DECSTBM without rows: the whole screen scrolls (and the cursor homes).
#define KOV_REGION_RESET "\x1b[r"
#define KOV_CLEAR "\x1b[2J"
#define KOV_HOME "\x1b[H"
// Any-motion mouse tracking with SGR reports, and off again.
#define KOV_MOUSE_ON "\x1b[?1003h\x1b[?1006h"
#define KOV_MOUSE_OFF "\x1b[?1006l\x1b[?1003l"
#define KOV_FOCUS_ON "\x1b[?1004h"
#define KOV_FOCUS_OFF "\x1b[?1004l"
// The kitty keyboard protocol: the question whether the terminal has it,
// and our flags pushed and popped (on the alternate screen, whose stack of
// flags is its own). 1, disambiguate: Escape and the releases come whole
// as CSI u; 2, event types: a repeat is marked as one.
#define KOV_KITTY_KEYS_QUERY "\x1b[?u"
#define KOV_KITTY_KEYS_PUSH "\x1b[>3u"
#define KOV_KITTY_KEYS_POP "\x1b[<u"
