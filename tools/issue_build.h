// Builds an issue from its folder: reads the manifest and every file it
// names, and makes the data files and the reader's generated tables. Every
// fault of the folder is gathered; nothing is made while there is one.
#pragma once

#include <map>
#include <string>

#include "tools/problems.h"

namespace kov {

struct IssueBuild {
  std::map<std::string, std::string> data;  // the issue folder's files: KOV1.DAT, KOV3.DAT, ...
  std::string tables;   // C++: TextOff, the menus, the entry kinds, the pictures, the banner
  std::string images;   // C++: the five screen images
  std::string entries;  // entries.txt for tests and tools: "NN<TAB>kind<TAB>title" in UTF-8
};

// `painted`: where the issue's painter put the files the manifest names
// under painted/ ("" when the issue has none).
bool BuildIssue(const std::string& dir, const std::string& painted, IssueBuild& out,
                Problems& problems);

// Writes every output of a build into `data_dir` and `src_dir`: first each
// beside its place under a temporary name, then all renamed into place, so
// that a failure leaves the previous build as it was. Data files of an
// earlier build that this one does not make are removed.
bool WriteIssue(const IssueBuild& build, const std::string& data_dir, const std::string& src_dir,
                std::string& error);

}  // namespace kov
