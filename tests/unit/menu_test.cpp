// The menu tables, entry numbers and the action bindings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "art/ansiart.h"
#include "art/picture.h"
#include "menu/menus.h"
#include "reader/article.h"
#include "reader/viewer.h"

namespace {

TEST(MenuTables, EntryNumbers) {
  struct Case {
    short menu, select, number;
  } cases[] = {{1, 1, 1},  {2, 1, 4},  {2, 2, 5},  {3, 1, 6},  {4, 1, 12}, {5, 1, 18},
               {5, 4, 21}, {6, 1, 24}, {7, 1, 30}, {8, 1, 36}, {9, 1, 42}, {9, 6, 47}};
  for (const Case& c : cases) {
    currentmenu = c.menu;
    currentselect = c.select;
    EXPECT_EQ(EntryNumber(), c.number) << c.menu << "/" << c.select;
  }
  currentmenu = currentselect = 1;
}

TEST(MenuTables, CaptionsAbutAcrossColumnsOneTo78) {
  int next = 1;
  for (int m = 0; m < kMenus; ++m) {
    EXPECT_EQ(TBLOCX[m], next) << "menu " << m + 1;
    next += static_cast<int>(std::strlen(TBStrings[m]));
  }
  EXPECT_EQ(next, 79);
  EXPECT_STREQ(TBStrings[0], "\xFA\xFAInfo\xFA\xFA");
  EXPECT_STREQ(TBStrings[8],
               "\xFA\xFALit\xFA"
               "7\xFA\xFA");
}

TEST(MenuTables, TitlesInUseAndEmptyBeyond) {
  int in_use = 0;
  for (int m = 0; m < kMenus; ++m) {
    ASSERT_GE(NumSelect[m], 1);
    ASSERT_LE(NumSelect[m], kMaxEntries);
    for (int e = 0; e < kMaxEntries; ++e) {
      const std::size_t len = std::strlen(SELStrings[m][e]);
      if (e < NumSelect[m]) {
        ++in_use;
        EXPECT_GE(len, 4u) << m + 1 << "/" << e + 1;
        EXPECT_LE(len, 24u) << m + 1 << "/" << e + 1;
      } else {
        EXPECT_EQ(len, 0u) << m + 1 << "/" << e + 1;
      }
    }
  }
  EXPECT_EQ(in_use, 47);
}

TEST(MenuTables, InitVarsBindsExactlyTheEntriesInUse) {
  Action[8][7] = ShowArticle;  // a stale slot is cleared
  InitVars();
  for (int m = 0; m < kMenus; ++m) {
    for (int e = 0; e < kMaxEntries; ++e) {
      ActionFn want = nullptr;
      if (e < NumSelect[m])
        want = m == 0 ? ShowAAscii : (m == 1 && e == 0) ? ShowAPic : ShowArticle;
      EXPECT_EQ(Action[m][e], want) << m + 1 << "/" << e + 1;
    }
  }
  EXPECT_EQ(lastline, 0);
  EXPECT_EQ(Title[0], ' ');
}

}  // namespace
