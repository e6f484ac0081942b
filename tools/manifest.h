// The issue's manifest, issue.toml: the magazine, its screens, pictures and
// menus, and each entry's kind and file, with the manifest line of every
// value so that a fault names where it was written.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/problems.h"

namespace kov {

inline constexpr const char* kManifestName = "issue.toml";

enum class EntryKind { kText, kArt, kPicture };

struct ManifestEntry {
  EntryKind kind = EntryKind::kText;
  std::string file;          // relative to the issue folder
  std::string title;         // UTF-8; "" to take it from the file
  std::optional<int> lines;  // a text's length, when the issue's tests rely on it
  int line = 0;              // in the manifest
};

struct ManifestMenu {
  std::string caption;  // UTF-8, '·' for the dots
  int line = 0;
  bool beyond_toolbar = false;  // a tenth menu or later: reported, its entries still checked
  std::vector<ManifestEntry> entries;
};

struct ManifestFile {
  std::string file;  // relative to the issue folder; "" when not given
  int line = 0;
};

struct Manifest {
  std::string dir;   // the issue folder
  std::string path;  // dir/issue.toml, for messages

  std::string name;      // the magazine's name
  std::string issue;     // the issue as the magazine writes it ("Seven")
  int number = 0;        // the issue's number
  std::string group;     // who makes it; may be empty
  std::string farewell;  // the second line of the farewell banner; may be empty
  std::string package;   // the Debian package and command; "" for the default
  int line = 0;          // of [magazine]

  // opening, main_menu, reader, closing_question, closing
  std::map<std::string, ManifestFile> screens;
  ManifestFile closing_picture;
  ManifestFile preface;
  std::vector<ManifestMenu> menus;

  // A fixed layout (issue Seven's): the file order, pinned offsets and the
  // size of the preface. Empty: entries in number order from the preface.
  std::vector<int> order;
  std::map<int, std::int32_t> pins;
  int preface_bytes = 0;
  int layout_line = 0;
};

// The screens, by manifest key, with the function that shows each.
inline constexpr const char* kScreenKeys[] = {"opening", "main_menu", "reader", "closing_question",
                                              "closing"};

// Reads dir/issue.toml; every fault is added to `problems`. A manifest
// that cannot be parsed at all gives nullopt.
std::optional<Manifest> ReadManifest(const std::string& dir, Problems& problems);

// The file's path as messages name it: the issue folder joined with it.
std::string SourcePath(const Manifest& m, const std::string& file);

}  // namespace kov
