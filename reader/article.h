// The article buffer and its loader: one text entry of the magazine data
// file at a time, in a fixed grid of 100 lines of 81 characters.
#pragma once

#include <cstdint>

#include "reader/datafile.h"

// A title or author reads at most this many bytes, its separator included.
inline constexpr int kFieldBytes = 4096;

extern unsigned char Buffer[kBufferLines][kLineChars];
extern unsigned char Title[kFieldChars];   // space padded, no terminator
extern unsigned char Author[kFieldChars];  // space padded, no terminator
extern short lastline;                     // lines of the loaded article, 0 when clear
extern short article;                      // entry number of the entry to load

// Positions the data file at entry `number`'s content and bounds what it
// may read by the room the layout gives it: up to the next entry's offset
// in the table, or the end of the file. False when the entry has none.
bool SeekEntry(int number);

// The next byte of the entry SeekEntry found; the end of its room, of the
// file and a read error read as kEntryEnd, like a real 0xFF.
unsigned char NextEntryByte();

// Blanks the buffer, the title and the author; lastline 0.
void ClearBuffer();

// Loads entry `article`: 1 when loaded; -1 when it is not found, after the
// main menu screen has been redrawn with the error.
short ReadInArticle();

// The position of entry `number`'s content (one past its separator), or
// -1 when it has none: shared by every reader of the data file.
long EntryPosition(int number);

namespace kov {
// Reads entry positions from `table` (72 slots) instead of TextOff; null
// goes back to TextOff. For tests over data files of their own.
void UseEntryTable(const std::int32_t* table);
}  // namespace kov
