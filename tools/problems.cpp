/*
 * Builds the fault texts and amends them later by matching their "file: " prefix.
 */
#include "tools/problems.h"

namespace kov {

void Problems::Add(const std::string& file, int line, int col, const std::string& message) {
  list_.push_back(Where(file, line, col) + ": " + message);
}

void Problems::NoteWholeFile(std::size_t from, const std::string& file, const std::string& note) {
  for (std::size_t i = from; i < list_.size(); ++i) {
    // With a line number, a digit follows the colon, so nothing matches.
    if (list_[i].starts_with(file + ": ")) list_[i] += note;
  }
}

}  // namespace kov
