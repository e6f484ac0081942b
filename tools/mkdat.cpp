// mkdat ISSUE_DIR OUT.DAT TEXTOFF.cpp TITLES.cpp: builds the magazine data
// file from the issue's sources, the source of the offset table that goes
// with it, and the source of the menu titles.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/content_text.h"
#include "tools/datfile.h"

namespace {

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw kov::ContentError(path, 0, "cannot write the file");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: mkdat ISSUE_DIR OUT.DAT TEXTOFF.cpp TITLES.cpp\n";
    return 2;
  }
  try {
    const kov::IssueContent content = kov::LoadIssue(argv[1]);
    const kov::DataFile file = kov::LayOutDataFile(content);
    WriteFile(argv[2], file.bytes);
    WriteFile(argv[3], kov::TextOffSource(file));
    WriteFile(argv[4], kov::TitlesSource(content));
  } catch (const kov::ContentError& e) {
    std::cerr << "mkdat: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
