// The issue's own KOV1.DAT and the TextOff table built with it: the layout
// that the reader and the art player rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "reader/textoff.h"
#include "tools/ansi_compile.h"
#include "tools/content_text.h"
#include "tools/datfile.h"
#include "tools/kimg.h"

namespace {

constexpr char kSep = '\xFA';

class IssueDataFile : public ::testing::Test {
 protected:
  void SetUp() override { dat_ = kov::ReadContentFile(std::string(KOV_ISSUE_DIR) + "/KOV1.DAT"); }

  // The entries in file order: texts 6-47, art 1-3, text 5.
  static std::vector<int> FileOrder() {
    std::vector<int> order;
    for (int e = 6; e <= 47; ++e) order.push_back(e);
    order.insert(order.end(), {1, 2, 3, 5});
    return order;
  }

  // The fields between an entry's opening separator and the next entry
  // (or the file's last byte), split at the separators.
  std::vector<std::string_view> Fields(std::size_t i) const {
    const auto order = FileOrder();
    const std::size_t begin = TextOff[order[i] - 1] + 1;
    const std::size_t end = i + 1 < order.size() ? TextOff[order[i + 1] - 1] : dat_.size() - 1;
    std::vector<std::string_view> fields;
    std::string_view rest = std::string_view(dat_).substr(begin, end - begin);
    for (std::size_t at; (at = rest.find(kSep)) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, at));
      rest.remove_prefix(at + 1);
    }
    fields.push_back(rest);
    return fields;
  }

  std::string dat_;
};

bool IsFiller(std::string_view bytes) {
  return bytes.find_first_not_of(" \r\n") == std::string_view::npos;
}

TEST_F(IssueDataFile, TableAndFileAgree) {
  const std::int32_t pinned[][2] = {
      {1, 46536}, {2, 48773}, {3, 50229}, {4, 0}, {5, 54826}, {6, 1846}, {7, 2285}, {47, 45735},
  };
  for (const auto& [entry, offset] : pinned) EXPECT_EQ(TextOff[entry - 1], offset) << entry;
  for (int slot = 47; slot < kTextOffSlots; ++slot) EXPECT_EQ(TextOff[slot], 0) << slot;
  for (int e = 7; e <= 47; ++e) EXPECT_LT(TextOff[e - 2], TextOff[e - 1]) << e;
  for (int slot = 0; slot < kTextOffSlots; ++slot) {
    if (TextOff[slot] == 0) continue;
    ASSERT_LT(static_cast<std::size_t>(TextOff[slot]), dat_.size()) << slot;
    EXPECT_EQ(dat_[TextOff[slot]], kSep) << "entry " << slot + 1;
  }
  EXPECT_EQ(dat_.find('\xFF'), std::string::npos);
  EXPECT_EQ(dat_.back(), kSep);
  EXPECT_EQ(dat_.substr(0, 1846).find(kSep), std::string::npos);
}

TEST_F(IssueDataFile, EveryEntryHoldsItsFieldsAndNothingElse) {
  const auto order = FileOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int entry = order[i];
    SCOPED_TRACE("entry " + std::to_string(entry));
    const auto fields = Fields(i);
    const std::size_t wanted = entry <= 3 ? 1 : 3;
    // Chained entries end at the next one's separator; one before a pinned
    // offset ends with its own, and filler follows.
    ASSERT_TRUE(fields.size() == wanted || (fields.size() == wanted + 1 && IsFiller(fields.back())))
        << fields.size() << " fields";
    if (entry >= 7 && entry <= 45) {  // entries 8-46 follow without a gap
      EXPECT_EQ(fields.size(), wanted);
    }
    if (entry <= 3) continue;
    for (std::string_view f : {fields[0], fields[1]}) {
      EXPECT_FALSE(f.empty());
      EXPECT_LE(f.size(), 31u) << f;
      const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20; };
      EXPECT_TRUE(std::ranges::none_of(f, control)) << "a control byte in " << f;
    }
    const std::string_view body = fields[2];
    EXPECT_TRUE(body.empty() || body.ends_with("\r\n"));
    for (std::size_t at = 0; (at = body.find('\n', at)) != std::string_view::npos; ++at) {
      ASSERT_TRUE(at > 0 && body[at - 1] == '\r') << "a line feed without a carriage return";
    }
    EXPECT_LE(kov::LaidOutLines(body), kBufferLines);
  }
}

TEST_F(IssueDataFile, LineCountsTheArticleViewerDependsOn) {
  const auto order = FileOrder();
  auto lines = [&](int entry) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] == entry) return kov::LaidOutLines(Fields(i)[2]);
    }
    return -1;
  };
  EXPECT_EQ(lines(12), 40);
  EXPECT_EQ(lines(13), 18);
  EXPECT_LE(lines(14), 17);
}

// KOV1.DAT as issue Seven's first edition laid it out, made here from the
// same sources without the manifest: the preface padded to 1846 bytes, the
// texts eNN.txt and the pages infoN.kimg in their fixed order and offsets.
// The build through the manifest must give the same bytes.
TEST_F(IssueDataFile, SameBytesAsTheFixedLayoutOfIssueSeven) {
  const std::string dir = KOV_CONTENT_DIR;
  kov::IssueContent content;
  content.preface =
      kov::PrefaceBytes(kov::ReadContentFile(dir + "/preface.txt"), "preface.txt", kPrefaceBytes);
  for (int e = 5; e <= 47; ++e) {
    const std::string path = dir + "/texts/e" + (e < 10 ? "0" : "") + std::to_string(e) + ".txt";
    const kov::TextEntry text = kov::ParseTextEntry(kov::ReadContentFile(path), path);
    content.entries[e] = text.title + kSep + text.author + kSep + text.body;
  }
  for (int e = 1; e <= 3; ++e) {
    content.entries[e] =
        kov::CompileAnsi(kov::LoadKimg(dir + "/art/info" + std::to_string(e) + ".kimg"));
  }
  kov::Layout layout{FileOrder(), {}};
  const std::int32_t pins[][2] = {{6, 1846},  {7, 2285},  {47, 45735}, {1, 46536},
                                  {2, 48773}, {3, 50229}, {5, 54826}};
  for (const auto& [entry, offset] : pins) layout.pins[entry] = offset;
  const kov::DataFile expected = kov::LayOutDataFile(content, layout);
  EXPECT_TRUE(expected.bytes == dat_) << "KOV1.DAT differs from the fixed layout's";
  for (int slot = 0; slot < kTextOffSlots; ++slot) {
    EXPECT_EQ(TextOff[slot], expected.offsets[slot]) << "entry " << slot + 1;
  }
}

}  // namespace
