// The layout of the magazine data file KOV1.DAT: what the generator writes
// and what the article loader and the art player read.
#pragma once

// Opens every entry, and ends a text entry's title and its author.
inline constexpr unsigned char kSeparator = 0xFA;
// Ends whatever is being read, as the separator does; the end of the file
// and a read error read as this byte.
inline constexpr unsigned char kEntryEnd = 0xFF;
// Bytes of a title or an author that the loader keeps.
inline constexpr int kFieldChars = 31;
// Lines of a text entry's body at most: the loader's buffer.
inline constexpr int kBufferLines = 100;
// How the loader lays a body out: a line holds kLineChars columns, the
// next byte starts a new one, and a tab moves kTabWidth columns on.
inline constexpr int kLineChars = 81;
inline constexpr int kTabWidth = 5;
// Slots of the entry offset table TextOff: slot k holds entry k + 1.
inline constexpr int kTextOffSlots = 72;
// The preface: the bytes before the first entry, which no reader reads.
inline constexpr int kPrefaceBytes = 1846;
