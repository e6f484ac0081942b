// Loading a text entry: title, author and body, each ended by the
// separator 0xFA, the byte 0xFF or the end of the file.
#include "reader/article.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/conio.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/errorline.h"
#include "mouse/mouse.h"
#include "reader/textoff.h"
#include "screen/modes.h"

unsigned char Buffer[kBufferLines][kLineChars];
unsigned char Title[kFieldChars];
unsigned char Author[kFieldChars];
short lastline = 0;
short article = 1;

namespace {

const std::int32_t* g_entry_table = TextOff;
// Bytes the entry being read may still take before its room ends.
long g_entry_left = 0;

// A title or author: the first 31 bytes are kept, the rest, up to
// kFieldBytes in all, read and dropped.
void ReadField(unsigned char* field) {
  for (int n = 0; n < kFieldBytes; ++n) {
    const unsigned char ch = NextEntryByte();
    if (ch == kSeparator || ch == kEntryEnd) return;
    if (n < kFieldChars) field[n] = ch;
  }
}

// Where the room of the entry whose content starts at `position` ends:
// at the next entry's separator in the table, or at the end of the file.
long EntryEnd(long position) {
  struct stat st {};
  if (!dfp || fstat(fileno(dfp), &st) != 0) return position;
  long long end = st.st_size;
  for (int i = 0; i < kTextOffSlots; ++i) {
    const long long offset = g_entry_table[i];
    if (offset >= position && offset < end) end = offset;
  }
  return static_cast<long>(std::max<long long>(end, position));
}

// The body, laid out by CR, LF and tab; returns the line reached.
int ReadBody() {
  int line = 0, col = 0;
  for (unsigned char ch = NextEntryByte(); ch != kSeparator && ch != kEntryEnd;
       ch = NextEntryByte()) {
    if (ch == '\r') {
      col = 0;
      continue;
    }
    bool next_line = ch == '\n';
    if (ch == '\t') {
      col += kTabWidth;
    } else if (!next_line) {
      Buffer[line][col++] = ch;
    }
    if (col > kLineChars - 1) {
      col = 0;
      next_line = true;
    }
    if (next_line && ++line >= kBufferLines) break;
  }
  return line;
}

int NotFound() {
  HideMouse();
  DrawMainMenu();
  gotoxy(1, 1);
  ShowError("cannot find article!\n");
  ShowMouse();
  return -1;
}

}  // namespace

unsigned char NextEntryByte() {
  if (g_entry_left <= 0) return kEntryEnd;
  --g_entry_left;
  const int c = std::fgetc(dfp);
  return c == EOF ? kEntryEnd : static_cast<unsigned char>(c);
}

void ClearBuffer() {
  std::memset(Buffer, ' ', sizeof Buffer);
  std::memset(Title, ' ', sizeof Title);
  std::memset(Author, ' ', sizeof Author);
  lastline = 0;
}

long EntryPosition(int number) {
  if (number < 1 || number > kTextOffSlots) return -1;
  // In 64 bits, so that no table value overflows when one is added.
  const long long position = static_cast<long long>(g_entry_table[number - 1]) + 1;
  return position < 0 ? -1 : static_cast<long>(position);
}

bool SeekEntry(int number) {
  g_entry_left = 0;
  const long position = EntryPosition(number);
  if (!dfp || position < 0 || std::fseek(dfp, position, SEEK_SET) != 0) return false;
  g_entry_left = EntryEnd(position) - position;
  return true;
}

void kov::UseEntryTable(const std::int32_t* table) {
  g_entry_table = table ? table : TextOff;
}

short ReadInArticle() {
  ClearBuffer();
  if (!SeekEntry(article)) return NotFound();
  ReadField(Title);
  ReadField(Author);
  const int line = ReadBody();
  lastline = static_cast<short>(line == 0 ? 1 : line);
  NormalText();
  return 1;
}
