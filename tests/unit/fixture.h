// Set-up shared by the tests of the entry actions: a scripted console, the
// program's globals as start-up leaves them on the main menu screen, and a
// magazine data file of the test's own, written to a temporary directory
// and indexed by an entry table of its own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/test_backend.h"
#include "dos/textscreen.h"
#include "reader/textoff.h"

namespace kov::testing_support {

// A text entry's bytes after its opening separator: the title and the
// author, each ended by the separator, then the body.
std::string TextEntry(std::string_view title, std::string_view author, std::string_view body);

// The characters of a row of `screen` from column `from` to `to`.
std::string RowText(const TextScreen& screen, int row, int from = 1, int to = kScreenCols);

class ActionTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TestBackend& backend() { return console_->backend(); }

  // A time on the virtual clock, `ms` after the set-up finished.
  Duration At(int ms) const { return t0_ + std::chrono::milliseconds(ms); }

  // Appends the separator and `content` to the data file; the table gives
  // entry `number` the separator's offset.
  void AddEntry(int number, std::string_view content);
  // Appends bytes that no entry owns.
  void AddBytes(std::string_view bytes) { data_ += bytes; }
  void SetOffset(int number, std::int32_t offset) { table_[number - 1] = offset; }
  std::size_t DataSize() const { return data_.size(); }
  // Writes the data file and opens dfp on it, as start-up does.
  void OpenData();

  // Whether the screen, from `from_row` down, is the 80x50 main menu screen
  // as DrawMainMenu draws it for the current menu and entry.
  testing::AssertionResult ShowsMainMenu(int from_row = 1);
  // Whether row 1 starts with "ERROR: " in blinking light red on black and
  // then `message` in light red.
  testing::AssertionResult ErrorLine(std::string_view message);

  // Made anew by every SetUp, so that a table of cases that calls TearDown
  // and SetUp between its cases starts each one on a fresh script and clock.
  std::optional<TestConsole> console_;
  std::array<std::int32_t, kTextOffSlots> table_{};
  std::string data_;
  std::string dir_;
  Duration t0_{0};
};

}  // namespace kov::testing_support
