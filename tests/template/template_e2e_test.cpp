// The template issue end to end: the reader built from template/ on a
// pseudo-terminal, what it shows read back through libvterm: its three
// menus, an article, an art page in iCE colours, one three screens long,
// the picture, and the closing screens.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/ansilove.h"
#include "tests/e2e/kov_support.h"

namespace kov::e2e {
namespace {

// The first letter of each caption: "··Info····Pics····Texts··".
constexpr int kTemplateCaptionCol[] = {3, 11, 19};

bool TemplateMenuOpen(const Session& s, int menu) {
  return RowHas(s, TermRow(s, 49, 50), "Texts") &&
         s.Fg(TermCol(s, kTemplateCaptionCol[menu - 1]), TermRow(s, 49, 50)) == kCurrentCaption;
}

testing::AssertionResult MenuShown(Session& s, int menu) {
  if (!s.WaitFor([&] { return TemplateMenuOpen(s, menu); }, kKovTimeout)) {
    return Failed(s, "menu " + std::to_string(menu) + " is not open");
  }
  return Settles(s);
}

class TemplateIssue : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s_.WaitForText("Choice:", kKovTimeout)) << s_.Dump();
    EXPECT_TRUE(RowHas(s_, TermRow(s_, 19), "(Ready to read issue One?)")) << s_.Dump();
    s_.Send("y");
    ASSERT_TRUE(MenuShown(s_, 1));
  }

  bool PopUpHas(std::string_view title) const {
    for (int row = 24; row <= 48; ++row) {
      if (RowHas(s_, TermRow(s_, row, 50), title)) return true;
    }
    return false;
  }

  // Art rows as the player leaves them under the prompt: screen row `row`.
  std::string ArtRow(int row) const { return s_.RowText(TermRow(s_, row)); }

  // The art page on screen, rows 1-24, against ansilove's rendering of
  // its source from row `art_row` (from 0).
  testing::AssertionResult AsAnsiloveShows(const std::string& source, int art_row) const {
    std::string error;
    const auto art =
        AnsiloveImage::Render(std::string(KOV_SOURCE_DIR) + "/template/" + source, error);
    if (!art) return testing::AssertionFailure() << error;
    const int rows = std::min(24, art->Rows() - art_row);
    const std::string differ =
        CompareWithAnsilove(s_, TermCol(s_, 1), TermRow(s_, 1), *art, art_row, rows);
    if (differ.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differ << "\n" << s_.Dump();
  }

  IssueDir dir_;
  Session s_{KovOptions(dir_)};
};

TEST_F(TemplateIssue, ThreeMenusOnTheToolbarAndTheirEntries) {
  EXPECT_TRUE(RowHas(s_, TermRow(s_, 49, 50), "··Info····Pics····Texts··")) << s_.Dump();
  EXPECT_TRUE(PopUpHas("Welcome to Your Issue") && PopUpHas("A Long Scroll") &&
              PopUpHas("Using This Template"))
      << s_.Dump();
  s_.Key("Right");
  ASSERT_TRUE(MenuShown(s_, 2));
  EXPECT_TRUE(PopUpHas("Harbour Lights") && PopUpHas("About the Picture")) << s_.Dump();
  s_.Key("Right");
  ASSERT_TRUE(MenuShown(s_, 3));
  EXPECT_TRUE(PopUpHas("A Poem in Its Place") && PopUpHas("A Story of Two Screens")) << s_.Dump();
  // Three menus: Right from the last comes round to the first, Left back.
  s_.Key("Right");
  ASSERT_TRUE(MenuShown(s_, 1));
  s_.Key("Left");
  ASSERT_TRUE(MenuShown(s_, 3));
  EXPECT_TRUE(LeaveWith(s_, 0));
}

TEST_F(TemplateIssue, AnArticleInTheViewer) {
  Presses(s_, "Left", 1);
  ASSERT_TRUE(MenuShown(s_, 3));
  Presses(s_, "Down", 1);
  s_.Key("Enter");
  ASSERT_TRUE(Shows(s_, Shown::kArticle));
  EXPECT_TRUE(RowHas(s_, TermRow(s_, 2), "Your Name")) << s_.Dump();
  EXPECT_TRUE(RowHas(s_, TermRow(s_, 3), "A Story of Two Screens")) << s_.Dump();
  EXPECT_TRUE(RowHas(s_, TermRow(s_, 5), "The night the disk came back")) << s_.Dump();
  EXPECT_TRUE(RowHas(s_, TermRow(s_, 23), "STARTER Magazine")) << s_.Dump();
  s_.Key("End");
  ASSERT_TRUE(s_.WaitForText("Copy the folder; write your own story", kKovTimeout)) << s_.Dump();
  EXPECT_TRUE(RowHas(s_, TermRow(s_, 3), "100%")) << s_.Dump();
  s_.Key("Escape");
  ASSERT_TRUE(MenuShown(s_, 3));
}

// The SAUCE record of art/welcome.ans asks for iCE colours: the left
// column's backgrounds are bright and nothing blinks; the right column
// has the same colours without the blink attribute.
TEST_F(TemplateIssue, AnArtPageInIceColoursShowsBrightBackgrounds) {
  s_.Key("Enter");
  ASSERT_TRUE(Shows(s_, Shown::kArtPrompt));
  const struct {
    int row;
    std::uint32_t bright, normal;
  } rows[] = {{5, 0x555555, 0x000000}, {9, 0x5555FF, 0x0000AA}, {12, 0xFFFFFF, 0xAAAAAA}};
  for (const auto& r : rows) {
    const CellInfo left = s_.Cell(TermCol(s_, 4), TermRow(s_, r.row));
    EXPECT_EQ(left.bg, r.bright) << "row " << r.row << "\n" << s_.Dump();
    EXPECT_FALSE(left.blink);
    EXPECT_EQ(s_.Cell(TermCol(s_, 28), TermRow(s_, r.row)).bg, r.normal) << "row " << r.row;
  }
  EXPECT_TRUE(AsAnsiloveShows("art/welcome.ans", 0));
  // Over more than a blink's whole cycle (534 ms) the letters stay.
  const std::string text = ArtRow(9);
  EXPECT_FALSE(s_.WaitFor([&] { return ArtRow(9) != text; }, Millis(800))) << s_.Dump();
  s_.Send("x");
  ASSERT_TRUE(MenuShown(s_, 1));
}

// art/scroll.ans is 72 rows: the console scrolls as it plays, and the
// page ends with its last 24 rows over the prompt.
TEST_F(TemplateIssue, AnArtPageLongerThanTheScreenScrollsAsItPlays) {
  Presses(s_, "Down", 1);
  s_.Key("Enter");
  ASSERT_TRUE(Shows(s_, Shown::kArtPrompt));
  EXPECT_EQ(ArtRow(1).substr(0, 3), "49 ") << s_.Dump();
  EXPECT_EQ(ArtRow(12).substr(0, 3), "60 ") << s_.Dump();
  EXPECT_TRUE(ArtRow(24).starts_with("THE END OF THE SCROLL")) << s_.Dump();
  EXPECT_TRUE(AsAnsiloveShows("art/scroll.ans", 48));
  s_.Send("x");
  ASSERT_TRUE(MenuShown(s_, 1));
}

TEST_F(TemplateIssue, ThePictureThenTheClosingPictureAndScreens) {
  s_.Key("Right");
  ASSERT_TRUE(MenuShown(s_, 2));
  s_.Key("Enter");
  ASSERT_TRUE(s_.WaitFor([&] { return PictureShown(s_); }, kKovTimeout)) << s_.Dump();
  s_.Send("x");
  ASSERT_TRUE(MenuShown(s_, 2));
  s_.Key("Escape");
  ASSERT_TRUE(s_.WaitForText("Choice :", kKovTimeout)) << s_.Dump();
  s_.Send("y");
  ASSERT_TRUE(s_.WaitFor([&] { return PictureShown(s_); }, kKovTimeout)) << s_.Dump();
  s_.Send("x");
  ASSERT_TRUE(s_.WaitForText("See you in the next issue!", kKovTimeout)) << s_.Dump();
  EXPECT_TRUE(s_.WaitForText("STARTER Magazine ■ Issue One", kKovTimeout)) << s_.Dump();
  s_.Send("x");
  ASSERT_TRUE(s_.WaitForText("· STARTER Magazine One · Your Group ·", kKovTimeout)) << s_.Dump();
  EXPECT_TRUE(s_.WaitForText("· See you in the next issue! ·", kKovTimeout)) << s_.Dump();
  EXPECT_TRUE(Ended(s_, 0));
}

// kov-preview, built with the template issue, shows a text as the issue's
// own viewer does, cell for cell.
TEST_F(TemplateIssue, ThePreviewShowsATextAsTheViewerDoes) {
  Presses(s_, "Left", 1);
  ASSERT_TRUE(MenuShown(s_, 3));
  Presses(s_, "Down", 1);
  s_.Key("Enter");
  ASSERT_TRUE(Shows(s_, Shown::kArticle));
  ASSERT_TRUE(Settles(s_));
  SessionOptions o;
  o.path = KOV_PREVIEW;
  o.args = {std::string(KOV_SOURCE_DIR) + "/template/texts/story.txt"};
  Session preview(o);
  ASSERT_TRUE(Shows(preview, Shown::kArticle));
  ASSERT_TRUE(Settles(preview));
  EXPECT_EQ(Difference(preview, Snapshot(s_)), "none");
  preview.Key("Escape");
  EXPECT_TRUE(Ended(preview, 0));
}

// kov-preview plays an art page as the art player does: the same screen,
// as ansilove renders the file, under the same prompt.
TEST(TemplatePreview, PlaysArtAsThePlayerDoes) {
  const struct {
    const char* file;
    int art_row;  // the first row of the art on screen at the end
  } pages[] = {{"art/welcome.ans", 0}, {"art/scroll.ans", 48}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.file);
    SessionOptions o;
    o.path = KOV_PREVIEW;
    const std::string source = std::string(KOV_SOURCE_DIR) + "/template/" + page.file;
    o.args = {source};
    Session s(o);
    ASSERT_TRUE(Shows(s, Shown::kArtPrompt));
    std::string error;
    const auto art = AnsiloveImage::Render(source, error);
    ASSERT_TRUE(art) << error;
    EXPECT_EQ(CompareWithAnsilove(s, TermCol(s, 1), TermRow(s, 1), *art, page.art_row,
                                  std::min(24, art->Rows() - page.art_row)),
              "")
        << s.Dump();
    s.Send("x");
    EXPECT_TRUE(Ended(s, 0));
  }
}

// A file with faults is not shown: they are listed as the build lists them.
TEST(TemplatePreview, ListsTheFaultsOfAFileInstead) {
  SessionOptions o;
  o.path = KOV_PREVIEW;
  o.args = {std::string(KOV_SOURCE_DIR) + "/tests/tools/faults/texts/snow.txt"};
  Session s(o);
  EXPECT_TRUE(s.WaitForText("snow.txt:5:17: U+2603", kKovTimeout)) << s.Dump();
  EXPECT_EQ(s.WaitExit(kKovTimeout), 1);
}

}  // namespace
}  // namespace kov::e2e
