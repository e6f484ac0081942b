#include "term/termcaps.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dos/files.h"

namespace kov {

namespace {

// Terminals that take 24-bit colour whatever COLORTERM says, by TERM prefix.
constexpr const char* kTrueColorTerms[] = {"xterm-kitty", "alacritty", "foot",
                                           "wezterm",     "contour",   "xterm-ghostty"};

constexpr int kLegacyMagic = 0432;      // numbers of 16 bits
constexpr int kNumbers32Magic = 01036;  // numbers of 32 bits
constexpr int kCupIndex = 10;           // cursor_address among the standard strings
constexpr int kBceIndex = 28;           // back_color_erase among the booleans
// No compiled entry is anywhere near this; a longer file is not one.
constexpr std::size_t kMaxEntry = 1 << 20;

int Short(std::string_view b, std::size_t at) {
  if (at + 2 > b.size()) return -1;
  const auto lo = static_cast<std::uint8_t>(b[at]), hi = static_cast<std::uint8_t>(b[at + 1]);
  return static_cast<std::int16_t>(lo | hi << 8);
}

// The folders to look in, in the terminal library's order.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  if (const char* dir = std::getenv("TERMINFO"); dir && *dir) folders.emplace_back(dir);
  if (const char* home = std::getenv("HOME"); home && *home) {
    folders.push_back(std::string(home) + "/.terminfo");
  }
  const char* system[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs && *dirs) {
    std::string_view list(dirs);
    while (true) {
      const std::size_t colon = list.find(':');
      const std::string_view dir = list.substr(0, colon);
      if (dir.empty()) {
        folders.insert(folders.end(), std::begin(system), std::end(system));
      } else {
        folders.emplace_back(dir);
      }
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  } else {
    folders.insert(folders.end(), std::begin(system), std::end(system));
  }
  return folders;
}

// Only a regular file is an entry: a FIFO or a device there could make the
// start wait for ever.
bool ReadEntry(const std::string& path, std::string& bytes) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) return false;
  bytes.assign(kMaxEntry, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return !bytes.empty();
}

// The entry's bytes: in <folder>/<first letter>/<name>, or under the
// letter's hex code as some systems file them.
bool FindEntry(const std::string& name, std::string& bytes) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
  for (const std::string& folder : SearchFolders()) {
    if (ReadEntry(folder + "/" + name[0] + "/" + name, bytes) ||
        ReadEntry(folder + "/" + hex + "/" + name, bytes)) {
      return true;
    }
  }
  return false;
}

// "UTF-8", "utf8", "UTF8": the same codeset.
bool IsUtf8Name(std::string_view codeset) {
  std::string plain;
  for (char c : codeset) {
    if (c != '-' && c != '_')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain == "utf8";
}

// The string capability `index` of a compiled entry: none when the entry
// lacks it; kUnknown when the bytes are no entry.
struct EntryString {
  CursorAddressing found;  // kYes: `text` holds it
  std::string_view text;
};

EntryString StringOf(std::string_view b, int index) {
  const int magic = Short(b, 0);
  if (magic != kLegacyMagic && magic != kNumbers32Magic) return {CursorAddressing::kUnknown, {}};
  const int names = Short(b, 2), bools = Short(b, 4), numbers = Short(b, 6), strings = Short(b, 8),
            table = Short(b, 10);
  if (names < 0 || bools < 0 || numbers < 0 || strings < 0 || table < 0) {
    return {CursorAddressing::kUnknown, {}};
  }
  std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(bools);
  at += at % 2;  // the numbers start on an even byte
  at += static_cast<std::size_t>(numbers) * (magic == kLegacyMagic ? 2 : 4);
  const std::size_t table_at = at + static_cast<std::size_t>(strings) * 2;
  if (table_at + static_cast<std::size_t>(table) > b.size())
    return {CursorAddressing::kUnknown, {}};
  if (strings <= index) return {CursorAddressing::kNo, {}};
  const int offset = Short(b, at + static_cast<std::size_t>(index) * 2);
  if (offset < 0 || offset >= table) return {CursorAddressing::kNo, {}};
  const std::string_view rest = b.substr(table_at + static_cast<std::size_t>(offset),
                                         static_cast<std::size_t>(table - offset));
  return {CursorAddressing::kYes, rest.substr(0, rest.find('\0'))};
}

// Boolean capability `index` of a compiled entry: kUnknown when the bytes
// are no entry.
CursorAddressing BooleanOf(std::string_view b, int index) {
  const int magic = Short(b, 0);
  if (magic != kLegacyMagic && magic != kNumbers32Magic) return CursorAddressing::kUnknown;
  const int names = Short(b, 2), bools = Short(b, 4);
  if (names < 0 || bools < 0) return CursorAddressing::kUnknown;
  const std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(index);
  if (index >= bools) return CursorAddressing::kNo;
  if (at >= b.size()) return CursorAddressing::kUnknown;
  return b[at] == 1 ? CursorAddressing::kYes : CursorAddressing::kNo;
}

// The entry of `term`, if there is one to read.
bool TermEntry(const char* term, std::string& bytes) {
  if (!term || !*term) return false;
  const std::string name = term;
  // A name is one file name; anything else names no entry.
  if (name.find('/') != std::string::npos || name[0] == '.') return false;
  return FindEntry(name, bytes);
}

}  // namespace

CursorAddressing EntryHasCup(std::string_view b) {
  return StringOf(b, kCupIndex).found;
}

bool EntryErasesInColour(std::string_view b) {
  return BooleanOf(b, kBceIndex) != CursorAddressing::kNo;
}

CursorAddressing CanAddressCursor(const char* term) {
  if (!term || !*term || std::strcmp(term, "dumb") == 0) return CursorAddressing::kNo;
  std::string bytes;
  if (!TermEntry(term, bytes)) return CursorAddressing::kUnknown;
  return EntryHasCup(bytes);
}

bool ErasesInColour(const char* term) {
  std::string bytes;
  return !TermEntry(term, bytes) || EntryErasesInColour(bytes);
}

bool LocaleIsUtf8() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* v = std::getenv(var); v && *v) {
      name = v;
      break;
    }
  }
  if (!name) return false;  // the C locale
  if (locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) {
    const bool utf8 = IsUtf8Name(nl_langinfo_l(CODESET, loc));
    freelocale(loc);
    return utf8;
  }
  const std::string_view n(name);
  const std::size_t dot = n.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view codeset = n.substr(dot + 1, n.find('@', dot) - dot - 1);
  return IsUtf8Name(codeset);
}

ColorMode ColorModeFor(const char* term, const char* colorterm) {
  const std::string_view t = term ? term : "";
  const std::string_view ct = colorterm ? colorterm : "";
  for (const char* basic : {"dumb", "linux", "vt", "ansi", "cons"}) {
    if (t.empty() || t.starts_with(basic)) return ColorMode::k16;
  }
  if (ct == "truecolor" || ct == "24bit") return ColorMode::kTrueColor;
  for (const char* word : {"direct", "truecolor", "24bit"}) {
    if (t.find(word) != std::string_view::npos) return ColorMode::kTrueColor;
  }
  for (const char* known : kTrueColorTerms) {
    if (t.starts_with(known)) return ColorMode::kTrueColor;
  }
  if (t.find("256") != std::string_view::npos) return ColorMode::k256;
  return ColorMode::k16;
}

}  // namespace kov
