// What the fuzz targets share: a failed invariant aborts with its text (so
// libFuzzer keeps the input), a cursor that takes fields off the front of
// the input, and the data-file inputs of the two loaders of KOV1.DAT.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "reader/datafile.h"

#define KOV_FUZZ_CHECK(cond)                                                             \
  do {                                                                                   \
    if (!(cond)) {                                                                       \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace kov::fuzz {

// Takes fixed fields off the front of the input; a field past the end reads 0.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size)
      : data_(reinterpret_cast<const char*>(data)), size_(size) {}

  std::uint8_t U8() { return pos_ < size_ ? static_cast<std::uint8_t>(data_[pos_++]) : 0; }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | U8() << 8); }
  std::int32_t I32() {
    const std::uint32_t lo = U16();
    return static_cast<std::int32_t>(lo | std::uint32_t{U16()} << 16);
  }
  // Up to n bytes (fewer at the end of the input).
  std::string_view Take(std::size_t n) {
    const std::string_view s(data_ + pos_, std::min(n, size_ - pos_));
    pos_ += s.size();
    return s;
  }
  std::string_view Rest() { return Take(size_ - pos_); }
  bool Done() const { return pos_ >= size_; }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A loader's input: which entry, where the table says it is, and the file.
// Only the entry's own slot holds the value; every other slot points before
// the start of the file, so reading the wrong slot fails the load.
struct DataFileInput {
  short entry = 0;
  std::int32_t value = 0;
  std::array<std::int32_t, kTextOffSlots> table{};
  std::string_view file;

  // The position the loaders seek to, or -1 when they must give up.
  long Position() const {
    if (entry < 1 || entry > kTextOffSlots || value < -1) return -1;
    return static_cast<long>(value) + 1;
  }
};

// Header bytes: the entry (signed), then the table value (little-endian).
inline constexpr std::size_t kDataFileHeader = 5;

inline DataFileInput ReadHeader(Bytes& in) {
  DataFileInput d;
  d.entry = static_cast<std::int8_t>(in.U8());
  d.value = in.I32();
  d.table.fill(-2);
  if (d.entry >= 1 && d.entry <= kTextOffSlots) d.table[d.entry - 1] = d.value;
  return d;
}

// A read-only stream over `bytes`, backed by an anonymous file so that it
// seeks past its end as a disk file does (fmemopen refuses that).
inline FILE* OpenDataFile(std::string_view bytes) {
  const int fd = memfd_create("kov-fuzz-dat", 0);
  if (fd < 0) return nullptr;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  FILE* f = done == bytes.size() && lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) close(fd);
  return f;
}

// Where the stream from `position` ends: one past its first 0xFA or 0xFF,
// or the end of the file (a stream that starts past the end reads nothing).
inline std::size_t StreamEnd(std::string_view file, std::size_t position) {
  for (std::size_t i = position; i < file.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(file[i]);
    if (b == 0xFA || b == 0xFF) return i + 1;
  }
  return std::max(position, file.size());
}

}  // namespace kov::fuzz
