/*
 * Builds a whole magazine issue in memory from its manifest and then writes it to disk. BuildIssue
 * reads the manifest and hands it to a Builder, whose steps convert the named files and collect
 * their results in its members: first menus with their entries, then screens and the closing
 * picture, last the data file, which needs the entries' bytes. The steps share one Problems list
 * and carry on after a fault, so that one run names as many as possible; C++ source is generated
 * only when the list is empty. WriteIssue replaces the files on disk only once all the new ones
 * have been written.
 */
#include "tools/issue_build.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "dos/cp437.h"
#include "reader/datafile.h"
#include "reader/frame.h"
#include "tools/art_source.h"
#include "tools/datfile.h"
#include "tools/manifest.h"
#include "tools/picture_source.h"

namespace kov {

namespace fs = std::filesystem;

namespace {

constexpr int kToolbarColumns = 78;    // columns 79 and 80 of the toolbar row stay empty
constexpr int kViewLines = kViewRows;  // the article viewer's
// Shortest text that may pass the view without an exact line count in the manifest. Text refuses
// lengths between the view's and this one, because a reader could miss that the text goes on.
constexpr int kFirstPlainScroll = 22;
constexpr int kFirstPicture = 4;  // KOV2.DAT is the picture viewer, KOV3.DAT the closing picture

// What the generated tables hold for one entry.
struct Entry {
  // Counted from 1 through all toolbar menus in manifest order. Pictures take a number too,
  // although they have no bytes in KOV1.DAT.
  int number = 0;
  EntryKind kind = EntryKind::kText;
  std::string title;  // CP437
  int picture = 0;    // 1-based, for a picture entry
};

struct Picture {
  std::string file;  // in the issue folder: KOV4.DAT, ...
  std::string mode;
};

// Serves for one Build call, since its members only gather. It refers to the manifest and the
// problem list, which must outlive it.
class Builder {
 public:
  Builder(const Manifest& m, const std::string& painted, Problems& problems)
      : m_(m), painted_(painted), problems_(problems) {}

  bool Build(IssueBuild& out);

 private:
  // The file a manifest value names, or "" (and a fault) when it is missing.
  std::string Existing(const std::string& file, int line) const;
  std::string Shown(const std::string& file) const { return SourcePath(m_, file); }
  // A fault of a whole file names the manifest line that names the file.
  void NamedAt(std::size_t from, const std::string& file, int line) {
    // Callers take the length of the problem list before they load a file and pass it as `from`,
    // which marks where that file's own faults begin.
    problems_.NoteWholeFile(
        from, Shown(file),
        " (named on line " + std::to_string(line) + " of " + kManifestName + ")");
  }

  void Magazine();
  void Menus();
  void CheckOnly(const ManifestMenu& menu);
  void Text(const ManifestEntry& e, Entry& out);
  void Art(const ManifestEntry& e, Entry& out);
  void PictureEntry(const ManifestEntry& e, Entry& out);
  std::string Title(const ManifestEntry& e, const std::string& from_file, const char* where);
  void Screens();
  void ClosingPicture();
  void DataFile();
  std::string TablesSource() const;
  std::string ImagesSource() const;
  std::string EntriesList() const;

  const Manifest& m_;
  std::string painted_;
  Problems& problems_;

  // The first holds the magazine, issue and group, the second the farewell, which stays empty when
  // the manifest gives none.
  std::string banner_[2];
  std::vector<std::string> captions_;  // CP437
  // Runs parallel to captions_: the number of entries in each toolbar menu.
  std::vector<int> counts_;
  // Slot k holds entry k + 1; TablesSource depends on this.
  std::vector<Entry> entries_;
  std::vector<Picture> pictures_;
  Picture closing_;
  // Entry bytes by number, without pictures. CheckOnly uses the key -1 for a moment and removes it
  // again.
  IssueContent content_;
  std::array<std::int32_t, kTextOffSlots> offsets_{};
  std::map<std::string, ScreenCellsOut> screens_;
  // File name to contents. WriteIssue also takes these names as the full list of what may stay in
  // the data folder.
  std::map<std::string, std::string> data_;
};

std::string Builder::Existing(const std::string& file, int line) const {
  if (file.empty()) return "";
  const std::string prefix = "painted/";
  // With a separate folder for painted files, "painted/x.ans" is looked up there as "x.ans";
  // without one it is an ordinary path inside the issue folder.
  const fs::path path = !painted_.empty() && file.starts_with(prefix)
                            ? fs::path(painted_) / file.substr(prefix.size())
                            : fs::path(m_.dir) / file;
  // With an error code the test does not throw, and a path that cannot be examined counts as
  // missing.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    problems_.Add(m_.path, line, 0, file + ": no such file in the issue folder");
    return "";
  }
  return path.string();
}

void Builder::Magazine() {
  if (m_.name.empty() || m_.issue.empty()) return;
  problems_.Try([&] {
    const std::string head = FieldCp437(m_.name + " Magazine " + m_.issue, m_.path, m_.line);
    const std::string group = FieldCp437(m_.group, m_.path, m_.line);
    // The dots are byte 250, which FieldCp437 refuses, so they are added after the conversion.
    // With a group the line reads dot, heading, dot, group, dot; without one it would end in a
    // space after the second dot, which pop_back removes.
    banner_[0] = "\xFA " + head + " \xFA " + (group.empty() ? "" : group + " \xFA");
    if (group.empty()) banner_[0].pop_back();
    const std::string farewell = FieldCp437(m_.farewell, m_.path, m_.line);
    if (!farewell.empty()) banner_[1] = "\xFA " + farewell + " \xFA";
  });
}

std::string Builder::Title(const ManifestEntry& e, const std::string& from_file,
                           const char* where) {
  // A title in the manifest wins over the one from the file. If it cannot be converted, the file's
  // title stays in use for the checks below.
  std::string title = from_file;
  if (!e.title.empty()) {
    problems_.Try([&] { title = FieldCp437(e.title, m_.path, e.line); });
  }
  if (title.empty()) {
    // `where` ends the hint with any other place a title could come from, such as a SAUCE record
    // for art.
    problems_.Add(m_.path, e.line, 0,
                  e.file + ": no title; give the entry a title = \"...\"" + where);
  } else if (title.size() > kFieldChars) {
    problems_.Add(m_.path, e.line, 0,
                  "the title \"" + (e.title.empty() ? title : e.title) + "\" has " +
                      std::to_string(title.size()) + " characters; a title holds 31");
  }
  return title;
}

void Builder::Text(const ManifestEntry& e, Entry& out) {
  const std::string path = Existing(e.file, e.line);
  if (path.empty()) return;
  const std::string shown = Shown(e.file);
  problems_.Try([&] {
    // Passing the list lets the parser note character faults and go on, so the line counts below
    // are checked in the same run.
    const TextEntry text = ParseTextEntry(ReadContentFile(path), shown, &problems_);
    // An exact count in the manifest replaces the rule on awkward lengths below: a text that
    // states its length may have any, if it matches.
    if (e.lines && text.lines != *e.lines) {
      throw ContentError(shown, 0,
                         std::to_string(text.lines) + " lines laid out; the manifest (line " +
                             std::to_string(e.line) + ") says this text has exactly " +
                             std::to_string(*e.lines));
    }
    if (!e.lines && text.lines > kViewLines && text.lines < kFirstPlainScroll) {
      // Points at the source line that holds the first laid-out line below the view, which may
      // differ from the line count where lines wrap.
      throw ContentError(shown, text.FileLine(kViewLines + 1),
                         std::to_string(text.lines) +
                             " lines laid out, so its end sits just below the " +
                             std::to_string(kViewLines) +
                             "-line view, where whoever sees no scrolling will not look; "
                             "make it at most " +
                             std::to_string(kViewLines) + " lines or at least " +
                             std::to_string(kFirstPlainScroll));
    }
    // An empty title has been reported with the file's own faults.
    out.title = text.title.empty() && e.title.empty() ? "" : Title(e, text.title, "");
    const char separator = static_cast<char>(kSeparator);
    // Title, author and body are divided by the separator byte. The parser has refused that byte
    // in all three, so the first two separators mark the fields. LayOutDataFile adds the one in
    // front.
    content_.entries[out.number] = text.title + separator + text.author + separator + text.body;
    content_.sources[out.number] = shown;
  });
}

void Builder::Art(const ManifestEntry& e, Entry& out) {
  const std::string path = Existing(e.file, e.line);
  if (path.empty()) return;
  std::string bytes;
  std::optional<Sauce> sauce;
  if (!LoadArt(path, Shown(e.file), bytes, sauce, problems_)) return;
  // Unlike a text, an art page keeps its title only in the generated tables; its bytes go into the
  // data file as LoadArt gave them.
  out.title = Title(e, sauce ? sauce->title : "", " or a SAUCE record with one");
  content_.entries[out.number] = bytes;
  content_.sources[out.number] = Shown(e.file);
}

void Builder::PictureEntry(const ManifestEntry& e, Entry& out) {
  // Done before the file is looked for, so that a missing title and a missing file are both
  // reported.
  out.title = Title(e, "", "");
  const std::string path = Existing(e.file, e.line);
  PictureOut picture;
  if (path.empty() || !LoadPicture(path, Shown(e.file), picture, problems_)) return;
  // The name comes from the count before this picture is added: the first gets 4 + 0 and becomes
  // KOV4.DAT. A picture that fails to load uses up no name.
  const std::string name = "KOV" + std::to_string(kFirstPicture + pictures_.size()) + ".DAT";
  data_[name] = picture.gif;
  pictures_.push_back({name, picture.mode});
  // Taken after the push, so it counts from 1 and leaves 0 to mean no picture.
  out.picture = static_cast<int>(pictures_.size());
}

// A caption as CP437: '·' becomes the dot byte 250, which pads captions.
std::string CaptionCp437(const std::string& utf8, const std::string& file, int line) {
  std::string bytes;
  int col = 0;
  for (char32_t cp : DecodeUtf8(utf8, file, line)) {
    ++col;
    const auto b = Cp437FromUnicode(cp);
    // ToByte would refuse byte 250 as the entry separator. Captions go into the generated tables
    // and not into the data file, so here the dot may pass.
    if (!b || IsControl(cp)) {
      throw ContentError(file, line, DescribeCodePoint(cp) + " cannot stand in a caption");
    }
    bytes += static_cast<char>(*b);
  }
  return bytes;
}

void Builder::Menus() {
  int columns = 0;
  for (const ManifestMenu& menu : m_.menus) {
    // Such a menu gets no caption, count or entry numbers, so the menus after it are numbered as
    // if it were not there.
    if (menu.beyond_toolbar) {
      CheckOnly(menu);
      continue;
    }
    std::string caption;
    problems_.Try([&] { caption = CaptionCp437(menu.caption, m_.path, menu.line); });
    if (caption.empty() && !menu.caption.empty()) caption = "?";
    if (menu.caption.empty()) problems_.Add(m_.path, menu.line, 0, "the menu's caption is empty");
    columns += static_cast<int>(caption.size());
    // True only for the menu that crosses the limit, so the fault is reported once. If 70 columns
    // are taken and a caption of 10 follows, 80 is over 78 and 70 was not; for the next menu the
    // old total is over already.
    if (columns > kToolbarColumns &&
        columns - static_cast<int>(caption.size()) <= kToolbarColumns) {
      problems_.Add(m_.path, menu.line, 0,
                    "the captions take " + std::to_string(columns) +
                        " columns up to this menu; the toolbar has 78");
    }
    captions_.push_back(caption);
    counts_.push_back(static_cast<int>(menu.entries.size()));
    for (const ManifestEntry& e : menu.entries) {
      Entry entry;
      entry.number = static_cast<int>(entries_.size()) + 1;
      entry.kind = e.kind;
      const std::size_t before = problems_.list().size();
      if (e.kind == EntryKind::kText) Text(e, entry);
      if (e.kind == EntryKind::kArt) Art(e, entry);
      if (e.kind == EntryKind::kPicture) PictureEntry(e, entry);
      NamedAt(before, e.file, e.line);
      // Kept even when its file was faulty. Without it later entries would move up a number, and
      // DataFile would report a layout order that is in fact right.
      entries_.push_back(entry);
    }
  }
}

// The entries of a menu the toolbar has no room for: their files are
// checked, so that every fault is named at once, and nothing is kept.
void Builder::CheckOnly(const ManifestMenu& menu) {
  for (const ManifestEntry& e : menu.entries) {
    Entry scratch;
    // Real numbers start at 1, so -1 cannot overwrite an entry that is to be kept.
    scratch.number = -1;
    const std::size_t before = problems_.list().size();
    if (e.kind == EntryKind::kText) Text(e, scratch);
    if (e.kind == EntryKind::kArt) Art(e, scratch);
    if (e.kind == EntryKind::kPicture) {
      // PictureEntry is not used here, as it would add to pictures_ and data_ and so take a file
      // name from a real picture.
      PictureOut picture;
      const std::string path = Existing(e.file, e.line);
      if (!path.empty()) LoadPicture(path, Shown(e.file), picture, problems_);
    }
    NamedAt(before, e.file, e.line);
  }
  content_.entries.erase(-1);
  content_.sources.erase(-1);
}

void Builder::Screens() {
  for (const char* key : kScreenKeys) {
    const auto s = m_.screens.find(key);
    if (s == m_.screens.end() || s->second.file.empty()) continue;
    const std::string path = Existing(s->second.file, s->second.line);
    ScreenCellsOut cells{};
    // The main menu is drawn on a 50-row screen and the others on 25 rows; the cell array has 50
    // rows either way.
    const int rows = std::string_view(key) == "main_menu" ? 50 : 25;
    const std::size_t before = problems_.list().size();
    if (!path.empty() && LoadScreen(path, Shown(s->second.file), rows, cells, problems_)) {
      screens_[key] = cells;
    }
    NamedAt(before, s->second.file, s->second.line);
  }
}

void Builder::ClosingPicture() {
  const std::string path = Existing(m_.closing_picture.file, m_.closing_picture.line);
  PictureOut picture;
  const std::size_t before = problems_.list().size();
  const bool loaded =
      !path.empty() && LoadPicture(path, Shown(m_.closing_picture.file), picture, problems_);
  // Comes before the return, so that the faults of a picture that failed to load get their
  // manifest line too.
  NamedAt(before, m_.closing_picture.file, m_.closing_picture.line);
  if (!loaded) return;
  data_["KOV3.DAT"] = picture.gif;
  closing_ = {"KOV3.DAT", picture.mode};
}

void Builder::DataFile() {
  Layout layout{m_.order, m_.pins};
  std::set<int> in_file;
  for (const Entry& e : entries_) {
    // Pictures are stored in files of their own, so they have no place in the order.
    if (e.kind != EntryKind::kPicture) in_file.insert(e.number);
  }
  if (layout.order.empty()) {
    // The set is sorted, so without a given order the entries lie in ascending number.
    layout.order.assign(in_file.begin(), in_file.end());
  } else if (std::set<int>(layout.order.begin(), layout.order.end()) != in_file ||
             layout.order.size() != in_file.size()) {
    problems_.Add(m_.path, m_.layout_line, 0,
                  "[layout] order must name every text and art entry once, and nothing else");
  }
  problems_.Try([&] {
    if (!m_.preface.file.empty()) {
      const std::string path = Existing(m_.preface.file, m_.preface.line);
      // Leaves only the lambda. Existing has noted the missing file, so the test after this block
      // ends the method.
      if (path.empty()) return;
      content_.preface =
          PrefaceBytes(ReadContentFile(path), Shown(m_.preface.file), m_.preface_bytes);
    } else {
      // The default line keeps the preface from being empty, because an offset of 0 means an
      // absent entry.
      content_.preface = FieldCp437(m_.name, m_.path, m_.line) + " Magazine: the data file\r\n";
    }
  });
  // A faulty entry may have no bytes in content_, and laying it out would report it a second time
  // as missing.
  if (!problems_.empty()) return;
  problems_.Try([&] {
    // Inside the class the plain name means this method, so the type needs its namespace.
    const kov::DataFile file = LayOutDataFile(content_, layout);
    data_["KOV1.DAT"] = file.bytes;
    offsets_ = file.offsets;
  });
}

// A C string literal of CP437 bytes: printable ASCII as it is, every other
// byte, the quote and the backslash as three-digit octal escapes, which no
// following character can lengthen.
std::string CLiteral(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      // Three octal digits cover a whole byte: 250 gives 3, 7 and 2, written \372. The unsigned
      // copy matters, as a negative char would shift to wrong digits.
      const char digits[] = {'\\', static_cast<char>('0' + (b >> 6)),
                             static_cast<char>('0' + ((b >> 3) & 7)),
                             static_cast<char>('0' + (b & 7))};
      out.append(digits, sizeof digits);
    }
  }
  return out + '"';
}

// Writes exactly `slots` rows however many values there are, so `value` must supply a filler past
// the end. It is called in ascending order, which the TBLOCX table needs.
template <typename T, typename F>
std::string Table(const std::string& declaration, int slots, const T& values, F value) {
  std::string src = declaration + " = {\n";
  for (int i = 0; i < slots; ++i) src += "    " + value(values, i) + ",\n";
  return src + "};\n\n";
}

// These names are written into the generated source as identifiers, so they must match the
// constants in the headers it includes.
const char* KindName(EntryKind k) {
  return k == EntryKind::kText  ? "kTextEntry"
         : k == EntryKind::kArt ? "kArtEntry"
                                : "kPictureEntry";
}

std::string Builder::TablesSource() const {
  std::string src =
      "// Generated by mkissue from the issue's manifest and sources: rebuild instead\n"
      "// of editing. Entry tables: slot k holds entry k + 1.\n"
      "#include \"art/picture.h\"\n"
      "#include \"driver/kov.h\"\n"
      "#include \"menu/menus.h\"\n"
      "#include \"reader/textoff.h\"\n\n";
  const auto entry = [&](int slot) -> const Entry* {
    return slot < static_cast<int>(entries_.size()) ? &entries_[slot] : nullptr;
  };
  src += Table("const std::int32_t TextOff[kTextOffSlots]", kTextOffSlots, offsets_,
               [](const auto& v, int i) { return std::to_string(v[i]); });
  src += Table("const char* const EntryTitles[kTextOffSlots]", kTextOffSlots, entries_,
               [&](const auto&, int i) { return CLiteral(entry(i) ? entry(i)->title : ""); });
  src += Table("const unsigned char EntryKinds[kTextOffSlots]", kTextOffSlots, entries_,
               [&](const auto&, int i) -> std::string {
                 return entry(i) ? KindName(entry(i)->kind) : "kNoEntry";
               });
  src +=
      Table("const unsigned char EntryPicture[kTextOffSlots]", kTextOffSlots, entries_,
            [&](const auto&, int i) { return std::to_string(entry(i) ? entry(i)->picture : 0); });
  src += "const short NumMenus = " + std::to_string(captions_.size()) + ";\n\n";
  // The 9 here and in the two tables below must not exceed kMenus, or the generated arrays have
  // too many initialisers to compile.
  src += Table("const char* const TBStrings[kMenus]", 9, captions_, [](const auto& v, int i) {
    return CLiteral(i < static_cast<int>(v.size()) ? v[i] : "");
  });
  // Each caption starts where the one before it ends, counted from 1: widths of 8 and 6 give 1, 9
  // and 15. Unused slots repeat the column after the last caption.
  int column = 1;
  src += Table("const short TBLOCX[kMenus]", 9, captions_, [&](const auto& v, int i) {
    const int at = column;
    if (i < static_cast<int>(v.size())) column += static_cast<int>(v[i].size());
    return std::to_string(at);
  });
  src += Table("const short NumSelect[kMenus]", 9, counts_, [](const auto& v, int i) {
    return std::to_string(i < static_cast<int>(v.size()) ? v[i] : 0);
  });
  src += "const short NumPictures = " + std::to_string(pictures_.size()) + ";\n";
  src += Table("const char* const PictureFiles[kTextOffSlots]", kTextOffSlots, pictures_,
               [](const auto& v, int i) {
                 return CLiteral(i < static_cast<int>(v.size()) ? v[i].file : "");
               });
  src += Table("const char* const PictureModes[kTextOffSlots]", kTextOffSlots, pictures_,
               [](const auto& v, int i) {
                 return CLiteral(i < static_cast<int>(v.size()) ? v[i].mode : "");
               });
  src += "const char* const ClosingPictureFile = " + CLiteral(closing_.file) + ";\n";
  src += "const char* const ClosingPictureMode = " + CLiteral(closing_.mode) + ";\n";
  src += "const char* const FarewellBanner[2] = {" + CLiteral(banner_[0]) + ", " +
         CLiteral(banner_[1]) + "};\n";
  return src;
}

std::string Hex(unsigned value) {
  // Values up to 255 take five characters and the terminator; callers pass one byte at a time.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X,", value);
  return text;
}

std::string Builder::ImagesSource() const {
  const std::pair<const char*, const char*> arrays[] = {{"opening", "OpenMenuImage"},
                                                        {"main_menu", "MainMenuImage"},
                                                        {"reader", "ReaderImage"},
                                                        {"closing_question", "AskVgaImage"},
                                                        {"closing", "CloserImage"}};
  std::string src =
      "// Generated by mkissue from the issue's screens: rebuild instead of editing.\n"
      "#include \"screen/images.h\"\n";
  for (const auto& [key, name] : arrays) {
    // at() throws for an absent key, so all five screens have to be loaded before this runs.
    const ScreenCellsOut& cells = screens_.at(key);
    src +=
        "\n// " + m_.screens.at(key).file + "\nconst unsigned char " + name + "[kImageBytes] = {\n";
    for (int row = 1; row <= 50; ++row) {
      src += "    /* row " + std::string(row < 10 ? " " : "") + std::to_string(row) + " */";
      for (int col = 1; col <= 80; ++col) {
        // Rows and columns count from 1 here, so row 2, column 1 is index 80.
        const std::uint16_t cell = cells[(row - 1) * 80 + col - 1];
        // Low byte first: a cell of 0x1F41 is written as 0x41,0x1F.
        src += " " + Hex(cell & 0xFF) + Hex(cell >> 8);
      }
      src += "\n";
    }
    src += "};\n";
  }
  return src;
}

std::string Builder::EntriesList() const {
  std::string list;
  for (const Entry& e : entries_) {
    const char* kind = e.kind == EntryKind::kText  ? "text"
                       : e.kind == EntryKind::kArt ? "art"
                                                   : "picture";
    std::string title;
    for (char c : e.title) AppendCp437(title, static_cast<std::uint8_t>(c));
    // One line for each entry, with tabs between the fields and numbers below 10 padded with a
    // zero, as in 07.
    list +=
        (e.number < 10 ? "0" : "") + std::to_string(e.number) + "\t" + kind + "\t" + title + "\n";
  }
  return list;
}

bool Builder::Build(IssueBuild& out) {
  Magazine();
  Menus();
  Screens();
  ClosingPicture();
  DataFile();
  // `out` is filled only after this test, so a failed build leaves the caller's object as it was.
  if (!problems_.empty()) return false;
  out.data = data_;
  out.tables = TablesSource();
  out.images = ImagesSource();
  out.entries = EntriesList();
  return true;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings out errors that would otherwise first occur in the destructor, where nobody
  // sees them. If the file did not open, the stream has failed already and the result is false as
  // well.
  return static_cast<bool>(f.flush());
}

}  // namespace

bool BuildIssue(const std::string& dir, const std::string& painted, IssueBuild& out,
                Problems& problems) {
  const std::optional<Manifest> m = ReadManifest(dir, problems);
  // Without a manifest there are no names to check, so only the faults of reading it are reported.
  if (!m) return false;
  Builder builder(*m, painted, problems);
  return builder.Build(out) && problems.empty();
}

// Works in two passes: every file is first written beside its target as .new, and only then are
// targets replaced. If a write fails in the first pass, the existing files are unchanged.
bool WriteIssue(const IssueBuild& build, const std::string& data_dir, const std::string& src_dir,
                std::string& error) {
  std::vector<std::pair<fs::path, std::string>> files;
  for (const auto& [name, bytes] : build.data) files.emplace_back(fs::path(data_dir) / name, bytes);
  files.emplace_back(fs::path(src_dir) / "issue_tables.cpp", build.tables);
  files.emplace_back(fs::path(src_dir) / "issue_images.cpp", build.images);
  files.emplace_back(fs::path(src_dir) / "entries.txt", build.entries);
  std::error_code ec;
  // Errors here are not looked at, because a folder that could not be made shows up as a failed
  // write below.
  fs::create_directories(data_dir, ec);
  fs::create_directories(src_dir, ec);
  for (const auto& [path, bytes] : files) {
    if (!WriteBytes(path.string() + ".new", bytes)) {
      error = path.string() + ".new: cannot write the file";
      // Covers the whole list, including files not reached yet; removing a file that does not
      // exist is no error.
      for (const auto& [p, b] : files) fs::remove(p.string() + ".new", ec);
      return false;
    }
  }
  for (const auto& [path, bytes] : files) {
    // A file whose bytes have not changed keeps its time, so nothing built
    // from it is built again.
    std::ifstream old(path, std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so `old` still
    // tells whether the file could be opened. A new file fails this test and is renamed into
    // place.
    if (old && before == bytes) {
      fs::remove(path.string() + ".new", ec);
    } else {
      fs::rename(path.string() + ".new", path, ec);
    }
    // Both calls above clear the code when they succeed, so it belongs to this file alone.
    if (ec) {
      error = path.string() + ": " + ec.message();
      return false;
    }
  }
  // Clears out data files of an earlier build, such as KOV7.DAT after the issue has lost a
  // picture. Everything not named in build.data goes, so the folder must hold nothing else and
  // must not be the source folder too. It runs last, when the .new files are gone.
  for (const auto& f : fs::directory_iterator(data_dir, ec)) {
    if (!build.data.contains(f.path().filename().string())) fs::remove(f.path(), ec);
  }
  return true;
}

}  // namespace kov
