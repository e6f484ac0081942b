// What kov's end-to-end suites share: a private copy of the issue folder
// that a test may damage, the options that start kov in it, which of kov's
// screens the emulator shows, snapshots of the screen, the program's
// resident memory, and the walk from the opening question to the main menu
// and from there to the farewell banner.
// A target that includes this header defines KOV_ISSUE_DIR; one that looks
// at memory also KOV_SANITIZED, 1 in a build with the sanitizers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"

namespace kov::e2e {

// For a screen that kov builds up slowly on a loaded machine.
inline constexpr Millis kKovTimeout{15000};
// The current menu's caption on row 49 is light magenta.
inline constexpr std::uint32_t kCurrentCaption = 0xFF55FF;
// Whether resident memory tells what kov keeps: under the sanitizers it
// follows how much kov has allocated, as freed memory waits in quarantine.
#if defined(KOV_SANITIZED) && KOV_SANITIZED
inline constexpr bool kMemoryShowsLeaks = false;
#else
inline constexpr bool kMemoryShowsLeaks = true;
#endif
// The first letter of each menu's caption on row 49.
inline constexpr int kCaptionCol[] = {3, 11, 18, 27, 36, 45, 54, 63, 72};

// A copy of the issue folder of our own, so a test may damage it.
class IssueDir {
 public:
  IssueDir() {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kov-e2e-XXXXXX";
    path_ = mkdtemp(tmpl);
    for (const auto& entry : fs::directory_iterator(KOV_ISSUE_DIR)) {
      fs::copy(entry.path(), path_ / entry.path().filename(), fs::copy_options::copy_symlinks);
    }
  }
  ~IssueDir() {
    std::error_code ec;
    std::filesystem::permissions(path_ / "KOV1.DAT", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  IssueDir(const IssueDir&) = delete;
  IssueDir& operator=(const IssueDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Replaces (or creates) file `name` with `bytes`, with mode `mode`.
  void Write(std::string_view name, std::string_view bytes, mode_t mode = 0644) const {
    const auto file = path_ / name;
    std::filesystem::remove(file);
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    chmod(file.c_str(), mode);
  }
  std::string Read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

// kov started from `dir` on a terminal of `cols` x `rows`.
inline SessionOptions KovOptions(const IssueDir& dir, int cols = 80, int rows = 50) {
  SessionOptions o;
  o.path = (dir / "kov").string();
  o.cwd = dir.path().string();
  o.cols = cols;
  o.rows = rows;
  return o;
}

// kov's screens as the emulator shows them, told by a mark each one has.
enum class Shown {
  kQuestion,         // the opening question
  kMainMenu,         // the toolbar on row 49
  kArticle,          // the article viewer: "Read:" on row 3
  kArtPrompt,        // an art page waiting under "PRESS A KEY" on row 25
  kClosingQuestion,  // the closing-picture question
  kCloser,           // the closing screen
  kOther,            // art still playing, the picture viewer, a notice
};

// kov centres its screen in a bigger terminal: the terminal row and column
// of row `row`, column `col` of a screen of `rows` rows.
inline int TermRow(const Session& s, int row, int rows = 25) {
  return row + (s.Rows() > rows ? (s.Rows() - rows) / 2 : 0);
}
inline int TermCol(const Session& s, int col) {
  return col + (s.Cols() > 80 ? (s.Cols() - 80) / 2 : 0);
}

inline bool RowHas(const Session& s, int row, std::string_view text) {
  return row <= s.Rows() && s.RowText(row).find(text) != std::string::npos;
}

inline Shown WhatIsShown(const Session& s) {
  const int toolbar = TermRow(s, 49, 50);
  if (RowHas(s, toolbar, "Info") && RowHas(s, toolbar, "Lit")) return Shown::kMainMenu;
  if (RowHas(s, TermRow(s, 3), "Read:")) return Shown::kArticle;
  if (RowHas(s, TermRow(s, 25), "PRESS A KEY")) return Shown::kArtPrompt;
  if (RowHas(s, TermRow(s, 21), "Choice:")) return Shown::kQuestion;
  if (RowHas(s, TermRow(s, 22), "Choice :")) return Shown::kClosingQuestion;
  for (int row = 1; row <= s.Rows(); ++row) {
    if (RowHas(s, row, "Press any key to continue!")) return Shown::kCloser;
  }
  return Shown::kOther;
}

// Menu `menu` is current: its caption is light magenta. The first two
// letters are looked at, as the pointer, after a click on the caption,
// inverts the colours of one of them.
inline bool MenuOpen(const Session& s, int menu) {
  if (WhatIsShown(s) != Shown::kMainMenu) return false;
  const int col = TermCol(s, kCaptionCol[menu - 1]), row = TermRow(s, 49, 50);
  return s.Fg(col, row) == kCurrentCaption || s.Fg(col + 1, row) == kCurrentCaption;
}

// The pop-up menu's rectangle, its frame included, in terminal cells.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(int col, int row) const {
    return left <= col && col <= right && top <= row && row <= bottom;
  }
};

// The pop-up as kov draws it once it has grown: a frame of half blocks
// (lower halves along the top, left and right halves down the sides, upper
// halves along the bottom; "#" each where the glyphs go out as ASCII)
// around the titles, one of them white (the current entry). While it grows
// it is a bare grey rectangle. None when no whole frame is shown.
inline std::optional<Box> PopUpBox(const Session& s) {
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  const auto is = [&s](int col, int row, std::string_view glyph) {
    const std::string text = s.Text(col, row);
    return text == glyph || text == "#";
  };
  const std::string_view top = "\u2584", left_edge = "\u258C", right_edge = "\u2590",
                         bottom_edge = "\u2580";
  const int first = TermRow(s, 24, 50), last = TermRow(s, 48, 50);
  for (int bottom = last; bottom > first + 2; --bottom) {
    for (int left = TermCol(s, 1); left <= TermCol(s, 76); ++left) {
      if (!is(left, bottom, bottom_edge) || !is(left, bottom - 1, left_edge)) continue;
      Box box{left, bottom - 1, left, bottom};
      while (is(box.right + 1, bottom, bottom_edge)) ++box.right;
      if (box.right - left < 4 || !is(box.right, bottom - 1, right_edge)) continue;
      while (box.top > first && is(left, box.top - 1, left_edge) &&
             is(box.right, box.top - 1, right_edge)) {
        --box.top;
      }
      // The top edge above the sides (in ASCII the climb took it already).
      const auto top_edge = [&](int row) {
        for (int col = left; col <= box.right; ++col) {
          if (!is(col, row, top)) return false;
        }
        return true;
      };
      if (top_edge(box.top - 1)) {
        --box.top;
      } else if (!top_edge(box.top)) {
        continue;
      }
      bool current = false;
      for (int row = box.top + 1; row < bottom; ++row) {
        for (int col = left + 1; col < box.right; ++col) {
          current = current || (s.Fg(col, row) == kWhite && s.Text(col, row) != " ");
        }
      }
      if (current) return box;
    }
  }
  return std::nullopt;
}

// Menu `menu` current and its pop-up grown, titles and all.
inline bool PopUpOpen(const Session& s, int menu) {
  return MenuOpen(s, menu) && PopUpBox(s).has_value();
}

// The picture viewer has the screen: a picture where kov shows none.
inline bool PictureShown(const Session& s) {
  return s.AltScreen() && WhatIsShown(s) == Shown::kOther && s.RowText(30).size() > 40;
}

// Every cell as "text fg/bg", row by row from `first_row`: a blank by its
// background alone, as the foreground of a blank does not show, and the
// pulsing art prompt by its text alone.
using Shot = std::vector<std::string>;
inline Shot Snapshot(const Session& s, int first_row = 1) {
  Shot shot;
  for (int row = first_row; row <= s.Rows(); ++row) {
    for (int col = 1; col <= s.Cols(); ++col) {
      const CellInfo c = s.Cell(col, row);
      const bool pulsing = row == TermRow(s, 25) && col >= TermCol(s, 35) && col <= TermCol(s, 45);
      const std::string fg = c.text == " " ? "" : Hex(c.fg);
      shot.push_back(c.text + (pulsing ? "" : " " + fg + "/" + Hex(c.bg)));
    }
  }
  return shot;
}

// Where the screen parts from a snapshot of the whole of it, for a
// failure message.
inline std::string Difference(const Session& s, const Shot& expected) {
  const Shot now = Snapshot(s);
  if (now.size() != expected.size()) return "the screen changed size";
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (now[i] != expected[i]) {
      const auto cols = static_cast<std::size_t>(s.Cols());
      return "column " + std::to_string(i % cols + 1) + ", row " + std::to_string(i / cols + 1) +
             ": \"" + now[i] + "\", not \"" + expected[i] + "\"\n" + s.Dump();
    }
  }
  return "none";
}

// The resident memory of process `pid` in kB, from /proc; none once it is gone.
inline std::optional<long> VmRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      in >> kb;
      return kb;
    }
    std::getline(in, key);
  }
  return std::nullopt;
}

inline testing::AssertionResult Failed(const Session& s, std::string_view what) {
  return testing::AssertionFailure() << what << "\n" << s.Dump();
}

// Nothing changes below row 1 (which may hold a blinking error) for 300 ms.
inline testing::AssertionResult Settles(Session& s) {
  const auto deadline = std::chrono::steady_clock::now() + kKovTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const Shot before = Snapshot(s, 2);
    if (!s.WaitFor([&] { return Snapshot(s, 2) != before; }, Millis(300))) {
      return testing::AssertionSuccess();
    }
  }
  return Failed(s, "the screen never settles");
}

inline testing::AssertionResult Shows(Session& s, Shown screen, Millis timeout = kKovTimeout) {
  if (s.WaitFor([&] { return WhatIsShown(s) == screen; }, timeout)) {
    return testing::AssertionSuccess();
  }
  return Failed(s, "the expected screen did not come");
}

// Menu `menu` open, its pop-up fully grown, and the screen still.
inline testing::AssertionResult Open(Session& s, int menu) {
  if (!s.WaitFor([&] { return PopUpOpen(s, menu); }, kKovTimeout)) {
    return Failed(s, "menu not open");
  }
  return Settles(s);
}

// `times` separate presses of `key`, each once kov has drawn what the one
// before did: a moving key that comes while the same key still waits
// unread is dropped, as the auto-repeat of a held key is.
inline void Presses(Session& s, std::string_view key, int times) {
  for (int i = 0; i < times; ++i) {
    const std::size_t before = s.BytesReceived();
    s.Key(key);
    s.WaitFor([&] { return s.BytesReceived() != before; }, Millis(500));
    s.WaitQuiet(Millis(200), kKovTimeout);
  }
}

// The opening question answered yes: the main menu with menu 1 open.
inline testing::AssertionResult ToMainMenu(Session& s) {
  if (!s.WaitForText("Choice:", kKovTimeout)) return Failed(s, "no opening question");
  s.Send("y");
  return Open(s, 1);
}

// kov has ended with `status` and left the terminal as it found it.
inline testing::AssertionResult Ended(Session& s, int status) {
  const int got = s.WaitExit(kKovTimeout);
  if (got != status) return Failed(s, "exit status " + std::to_string(got));
  if (auto faults = s.TerminalRestored(); !faults.empty()) return Failed(s, faults);
  return testing::AssertionSuccess();
}

// From the main menu: Escape, no closing picture, a key on the closing
// screen, and the end with `status`.
inline testing::AssertionResult LeaveWith(Session& s, int status) {
  s.Key("Escape");
  if (!s.WaitForText("Choice :", kKovTimeout)) return Failed(s, "no closing question");
  s.Send("n");
  if (!s.WaitForText("Press any key to continue!", kKovTimeout)) {
    return Failed(s, "no closing screen");
  }
  s.Send("x");
  return Ended(s, status);
}

// The same, ended with 0 and the farewell banner left on the terminal.
inline testing::AssertionResult LeaveToBanner(Session& s) {
  if (auto r = LeaveWith(s, 0); !r) return r;
  if (s.Dump().find("Lookin' both ways") == std::string::npos) return Failed(s, "no banner");
  return testing::AssertionSuccess();
}

}  // namespace kov::e2e
