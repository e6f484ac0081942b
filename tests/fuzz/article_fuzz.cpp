// The article loader over an arbitrary data file and table. It answers 1 or
// -1, and -1 exactly when the entry has no position; after -1 the buffer is
// clear, after 1 lastline is 1-100, the title and author hold the first 31
// bytes of their fields, the buffer holds no layout or end byte, and no row
// past lastline was written. A field reads at most kFieldBytes bytes. The sanitizers watch every
// store into Buffer, Title and Author.
//
// Input: the entry number (signed byte), its table value (4 bytes,
// little-endian), then the data file.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "dos/test_backend.h"
#include "driver/kov.h"
#include "reader/article.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool EndsField(std::uint8_t b) {
  return b == kSeparator || b == kEntryEnd;
}

// Checks a title or author against the file from `pos`; returns where the
// next field starts: past its end byte, or after kFieldBytes bytes.
std::size_t CheckField(const unsigned char* field, std::string_view file, std::size_t pos) {
  int kept = 0;
  for (int n = 0; n < kFieldBytes && pos < file.size(); ++n) {
    const auto b = static_cast<std::uint8_t>(file[pos++]);
    if (EndsField(b)) break;
    if (kept < kFieldChars) KOV_FUZZ_CHECK(field[kept++] == b);
  }
  for (; kept < kFieldChars; ++kept) KOV_FUZZ_CHECK(field[kept] == ' ');
  return pos;
}

bool RowBlank(int row) {
  for (int c = 0; c < kLineChars; ++c) {
    if (Buffer[row][c] != ' ') return false;
  }
  return true;
}

void CheckBody() {
  KOV_FUZZ_CHECK(lastline >= 1 && lastline <= kBufferLines);
  for (int row = 0; row < kBufferLines; ++row) {
    for (int c = 0; c < kLineChars; ++c) {
      const std::uint8_t b = Buffer[row][c];
      KOV_FUZZ_CHECK(b != '\r' && b != '\n' && b != '\t' && !EndsField(b));
    }
    if (row > lastline) KOV_FUZZ_CHECK(RowBlank(row));
  }
}

void CheckCleared() {
  KOV_FUZZ_CHECK(lastline == 0);
  for (int row = 0; row < kBufferLines; ++row) KOV_FUZZ_CHECK(RowBlank(row));
  for (int i = 0; i < kFieldChars; ++i) KOV_FUZZ_CHECK(Title[i] == ' ' && Author[i] == ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kov::fuzz::Bytes in(data, size);
  const kov::fuzz::DataFileInput input = kov::fuzz::ReadHeader(in);
  const std::string_view file = in.Rest();
  dfp = kov::fuzz::OpenDataFile(file);
  if (!dfp) return 0;
  kov::TestConsole console;
  kov::UseEntryTable(input.table.data());
  article = input.entry;
  const short result = ReadInArticle();
  kov::UseEntryTable(nullptr);
  std::fclose(dfp);
  dfp = nullptr;

  const long position = input.Position();
  KOV_FUZZ_CHECK(result == (position < 0 ? -1 : 1));
  if (result < 0) {
    CheckCleared();
    return 0;
  }
  std::size_t pos = static_cast<std::size_t>(position);
  pos = CheckField(Title, file, pos);
  CheckField(Author, file, pos);
  CheckBody();
  return 0;
}
