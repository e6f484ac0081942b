// What kov must know of the terminal before it takes it over: whether TERM
// names a terminal that can address the cursor and whether an erase fills
// in colour (read from its compiled terminfo entry), how many colours it
// shows, and whether the locale's character set is UTF-8.
#pragma once

#include <string_view>

namespace kov {

enum class CursorAddressing {
  kYes,      // the entry has cup
  kNo,       // TERM unset, empty or "dumb", or an entry without cup
  kUnknown,  // no entry found (or none that reads): taken as able
};

// From the first terminfo entry of `term` found where the terminal
// library looks ($TERMINFO, ~/.terminfo, $TERMINFO_DIRS, the system
// folders), in the legacy format and the one with 32-bit numbers. Null
// reads as unset.
CursorAddressing CanAddressCursor(const char* term);

// Whether a compiled entry's bytes hold a cup string; kUnknown when they
// are no entry.
CursorAddressing EntryHasCup(std::string_view entry);

// Whether an erase on the terminal of `term` fills with the background in
// effect (its entry has back_color_erase, bce), and the same of an entry's
// bytes. A TERM without an entry is taken as erasing in colour, as most
// terminals do.
bool ErasesInColour(const char* term);
bool EntryErasesInColour(std::string_view entry);

// Whether the character set of the locale the environment names (LC_ALL,
// LC_CTYPE, LANG, in that order) is UTF-8: from the C library when it has
// the locale, else from the name's codeset ("en_US.UTF-8").
bool LocaleIsUtf8();

// How colours reach the terminal.
enum class ColorMode {
  kTrueColor,  // the VGA palette exactly, as 24-bit colour
  k256,        // the nearest of colours 16-255 of the xterm palette
  k16,         // the eight ANSI colours and their bright forms
};

// Truecolor when COLORTERM says so, TERM names direct colour or a terminal
// known to take it; 256 colours when TERM mentions 256; otherwise (linux,
// vt100, dumb, a bare xterm) the 16 basic colours. Either may be null.
ColorMode ColorModeFor(const char* term, const char* colorterm);

}  // namespace kov
