// Every fault found in an issue folder, gathered so that one run of the
// builder reports them all, each naming its file, line and column.
#pragma once

#include <string>
#include <vector>

#include "tools/content_text.h"

namespace kov {

class Problems {
 public:
  // "file:line:col: message"; a line or column of 0 is left out.
  void Add(const std::string& file, int line, int col, const std::string& message);
  void Add(const ContentError& e) { list_.push_back(e.what()); }

  // Appends `note` to the faults from the `from`th on that name `file`
  // without a line: a fault of the whole file.
  void NoteWholeFile(std::size_t from, const std::string& file, const std::string& note);

  bool empty() const { return list_.empty(); }
  const std::vector<std::string>& list() const { return list_; }

  // Runs f; a ContentError it throws is added instead of passed on.
  template <typename F>
  bool Try(F&& f) {
    try {
      f();
      return true;
    } catch (const ContentError& e) {
      Add(e);
      return false;
    }
  }

 private:
  std::vector<std::string> list_;
};

}  // namespace kov
