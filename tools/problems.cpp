#include "tools/problems.h"

namespace kov {

void Problems::Add(const std::string& file, int line, int col, const std::string& message) {
  list_.push_back(Where(file, line, col) + ": " + message);
}

}  // namespace kov
