#include "fixture.h"

#include "parts_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "art/picture.h"
#include "dos/backend.h"
#include "dos/conio.h"
#include "dos/textscreen.h"
#include "driver/kov.h"
#include "menu/draw.h"
#include "menu/menus.h"
#include "mouse/mouse.h"
#include "reader/article.h"

namespace kov::testing_support {

std::string TextEntry(std::string_view title, std::string_view author, std::string_view body) {
  std::string entry(title);
  entry += '\xFA';
  entry += author;
  entry += '\xFA';
  entry += body;
  return entry;
}

std::string RowText(const TextScreen& screen, int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(CellChar(screen.At(c, row)));
  return text;
}

// The program's globals as start-up leaves them when the main menu is up.
void ActionTest::SetUp() {
  console_.reset();
  console_.emplace();
  currentmenu = currentselect = 1;
  Mouse = 0;
  reg = {};
  pic = 1;
  dfp = nullptr;
  table_ = {};
  data_ = "bytes before the first entry\r\n";
  InitVars();
  UseEntryTable(table_.data());
  testing_support::StartMainMenu();
  t0_ = backend().Now();
}

void ActionTest::TearDown() {
  backend().on_time = nullptr;
  SetInterruptHandler(0x33, nullptr);
  UseEntryTable(nullptr);
  if (dfp) std::fclose(dfp);
  dfp = nullptr;
  Mouse = 0;
  reg = {};
  pic = 1;
  currentmenu = currentselect = 1;
  InitVars();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
  dir_.clear();
  console_.reset();
}

void ActionTest::AddEntry(int number, std::string_view content) {
  table_[number - 1] = static_cast<std::int32_t>(data_.size());
  data_ += '\xFA';
  data_ += content;
}

void ActionTest::OpenData() {
  if (dir_.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-parts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  const std::string path = dir_ + "/KOV1.DAT";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data_.data(), static_cast<std::streamsize>(data_.size()));
  }
  if (dfp) std::fclose(dfp);
  dfp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(dfp, nullptr);
}

// The reference is drawn on a scratch backend, so that the test's clock,
// script and keys stay as they are, then the screen is put back.
testing::AssertionResult ActionTest::ShowsMainMenu(int from_row) {
  const TextScreen shown = Screen();
  if (shown.rows != 50)
    return testing::AssertionFailure() << "the screen has " << shown.rows << " rows";
  TestBackend scratch;
  scratch.mouse_present = backend().mouse_present;
  SetBackend(&scratch);
  DrawMainMenu();
  SetBackend(&backend());
  const TextScreen expected = Screen();
  Screen() = shown;
  for (int row = from_row; row <= 50; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (shown.At(col, row) == expected.At(col, row)) continue;
      return testing::AssertionFailure()
             << "cell " << col << "," << row << " is " << std::hex << shown.At(col, row)
             << ", the main menu has " << expected.At(col, row);
    }
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult ActionTest::ErrorLine(std::string_view message) {
  const std::string prefix = "ERROR: ";
  const std::string line = prefix + std::string(message);
  for (int i = 0; i < static_cast<int>(line.size()); ++i) {
    const std::uint16_t cell = Screen().At(i + 1, 1);
    const int attr = i < static_cast<int>(prefix.size()) ? 0x8C : 0x0C;
    if (CellChar(cell) != static_cast<unsigned char>(line[i]) || CellAttr(cell) != attr) {
      return testing::AssertionFailure()
             << "column " << i + 1 << " holds '" << static_cast<char>(CellChar(cell)) << "' in "
             << std::hex << int{CellAttr(cell)} << ", expected '" << line[i] << "' in " << attr;
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace kov::testing_support
