// mkissue ISSUE_DIR DATA_DIR SRC_DIR [--painted DIR]: builds an issue from
// its folder: the data files (KOV1.DAT, the pictures) into DATA_DIR and the
// reader's generated tables and screen images into SRC_DIR. Every fault of
// the folder is printed, one a line; then nothing is written.
#include <cstring>
#include <iostream>
#include <string>

#include "tools/issue_build.h"

int main(int argc, char** argv) {
  std::string painted;
  if (argc == 6 && std::strcmp(argv[4], "--painted") == 0) {
    painted = argv[5];
  } else if (argc != 4) {
    std::cerr << "usage: mkissue ISSUE_DIR DATA_DIR SRC_DIR [--painted DIR]\n";
    return 2;
  }
  kov::Problems problems;
  kov::IssueBuild build;
  if (!kov::BuildIssue(argv[1], painted, build, problems)) {
    for (const std::string& p : problems.list()) std::cerr << p << "\n";
    std::cerr << "mkissue: " << problems.list().size()
              << (problems.list().size() == 1 ? " problem" : " problems") << " in " << argv[1]
              << "; nothing was written\n";
    return 1;
  }
  std::string error;
  if (!kov::WriteIssue(build, argv[2], argv[3], error)) {
    std::cerr << "mkissue: " << error << "\n";
    return 1;
  }
  return 0;
}
