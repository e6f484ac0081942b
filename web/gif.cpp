#include "web/gif.h"

#include <array>
#include <cstring>
#include <vector>

namespace kov {

using picview::Picture;
using picview::Rgb;

namespace {

constexpr int kMaxSide = 4096;   // as the picture viewer: no display mode was larger
constexpr int kMaxCodes = 4096;  // 12-bit LZW codes
constexpr int kMaxCodeBits = 12;

constexpr const char* kTruncated = "truncated GIF picture";
constexpr const char* kDefect = "damaged GIF picture: image is defective";

// A cursor over the file's bytes. The first failure is kept: afterwards
// every read gives 0, so the decoding loops run out without checking each byte,
// and the caller looks at `error` once.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() {
    if (pos_ >= size_) return Fail(kTruncated), 0;
    return data_[pos_++];
  }
  int Word() {
    const int lo = Byte();
    return lo | Byte() << 8;
  }
  // `n` bytes, or null when the file ends first.
  const std::uint8_t* Take(std::size_t n) {
    if (size_ - pos_ < n) return Fail(kTruncated), nullptr;
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  void Fail(const char* reason) {
    if (!error) error = reason;
    pos_ = size_;
  }

  const char* error = nullptr;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The LZW codes of an image, read across its data sub-blocks, low bit
// first. A sub-block is taken whole when its first byte is needed.
class CodeReader {
 public:
  explicit CodeReader(Bytes& in) : in_(in) {}

  int Read(int bits) {
    while (have_ < bits && !in_.error) {
      if (left_ == 0 && !NextBlock()) break;
      acc_ |= std::uint32_t{*block_++} << have_;
      have_ += 8;
      --left_;
    }
    const int code = static_cast<int>(acc_ & ((1u << bits) - 1));
    acc_ >>= bits;
    have_ -= bits;
    return code;
  }

  // Skips the sub-blocks after the current one, up to the empty one that
  // ends the data.
  void SkipRest() {
    for (int n; !in_.error && (n = in_.Byte()) != 0;) in_.Take(static_cast<std::size_t>(n));
  }

 private:
  bool NextBlock() {
    left_ = in_.Byte();
    // The end code comes before the empty sub-block that ends the data.
    if (left_ == 0) return in_.Fail(kDefect), false;
    block_ = in_.Take(static_cast<std::size_t>(left_));
    return block_ != nullptr;
  }

  Bytes& in_;
  const std::uint8_t* block_ = nullptr;
  int left_ = 0;  // bytes still in the current sub-block
  std::uint32_t acc_ = 0;
  int have_ = 0;
};

// The LZW table as giflib keeps it. Its decoder is lenient in ways the
// picture viewer's pictures are read with, so they are kept: a code that is not
// defined yet stands for its prefix chain's first pixel, and a new entry
// is made only where none is.
class Lzw {
 public:
  explicit Lzw(int min_bits) : clear_(1 << min_bits), min_bits_(min_bits) { Clear(); }

  // Decodes `count` pixels.
  std::vector<std::uint8_t> Decode(Bytes& in, std::size_t count) {
    std::vector<std::uint8_t> out;
    out.reserve(count);
    CodeReader codes(in);
    while (out.size() < count && !in.error) {
      const int code = ReadCode(codes);
      if (in.error) break;
      if (code == clear_ + 1) {
        in.Fail(kDefect);  // the end code before the last pixel
      } else if (code == clear_) {
        Clear();
      } else if (!Expand(code, in, out, count)) {
        break;
      }
    }
    codes.SkipRest();
    return out;
  }

 private:
  static constexpr int kNone = kMaxCodes + 2;

  void Clear() {
    prefix_.fill(kNone);
    running_ = clear_ + 2;
    bits_ = min_bits_ + 1;
    last_ = kNone;
  }

  // A code, and the code size grown once the table needs it.
  int ReadCode(CodeReader& codes) {
    const int code = codes.Read(bits_);
    if (running_ < kMaxCodes + 1 && ++running_ > (1 << bits_) && bits_ < kMaxCodeBits) ++bits_;
    return code;
  }

  // The first pixel of the string a code stands for, as far as it is known.
  int FirstOf(int code) const {
    for (int i = 0; code > clear_ && i++ <= kMaxCodes - 1;) {
      if (code >= kMaxCodes) return kNone;
      code = prefix_[std::size_t(code)];
    }
    return code;
  }

  bool Expand(int code, Bytes& in, std::vector<std::uint8_t>& out, std::size_t count) {
    const int entry = running_ - 2;
    if (code < clear_) {
      out.push_back(static_cast<std::uint8_t>(code));
    } else {
      int depth = 0, c = code;
      if (prefix_[std::size_t(code)] == kNone) {
        c = last_;
        const int first = FirstOf(code == entry ? last_ : code);
        suffix_[std::size_t(entry)] = stack_[depth++] = static_cast<std::uint8_t>(first);
      }
      while (depth < kMaxCodes - 1 && c > clear_ && c < kMaxCodes) {
        stack_[std::size_t(depth++)] = suffix_[std::size_t(c)];
        c = prefix_[std::size_t(c)];
      }
      if (depth >= kMaxCodes - 1 || c >= kMaxCodes) return in.Fail(kDefect), false;
      stack_[std::size_t(depth++)] = static_cast<std::uint8_t>(c);
      while (depth > 0 && out.size() < count) out.push_back(stack_[std::size_t(--depth)]);
    }
    if (last_ != kNone && entry < kMaxCodes && prefix_[std::size_t(entry)] == kNone) {
      prefix_[std::size_t(entry)] = last_;
      suffix_[std::size_t(entry)] =
          static_cast<std::uint8_t>(FirstOf(code == entry ? last_ : code));
    }
    last_ = code;
    return true;
  }

  const int clear_, min_bits_;
  std::array<int, kMaxCodes> prefix_{};
  std::array<std::uint8_t, kMaxCodes> suffix_{};
  std::array<std::uint8_t, kMaxCodes> stack_{};
  int running_ = 0, bits_ = 0, last_ = kNone;
};

// Decodes `count` pixels of LZW data with `min_bits` as the first code size.
std::vector<std::uint8_t> Decompress(Bytes& in, int min_bits, std::size_t count) {
  if (min_bits > 8) return in.Fail(kDefect), std::vector<std::uint8_t>{};
  return Lzw(min_bits).Decode(in, count);
}

struct Palette {
  std::array<Rgb, 256> colors{};
  bool present = false;
};

Palette ReadColorTable(Bytes& in, int flags) {
  Palette p;
  if (!(flags & 0x80)) return p;
  const int count = 2 << (flags & 7);
  const std::uint8_t* t = in.Take(std::size_t(count) * 3);
  if (!t) return p;
  for (int i = 0; i < count; ++i) p.colors[i] = Rgb{t[3 * i], t[3 * i + 1], t[3 * i + 2]};
  p.present = true;
  return p;
}

// Rows in the order an interlaced image stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
  static constexpr int kStart[] = {0, 4, 2, 1};  // interlace passes
  static constexpr int kStep[] = {8, 8, 4, 2};
  std::vector<int> order;
  const int passes = interlaced ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int step = interlaced ? kStep[pass] : 1;
    for (int y = interlaced ? kStart[pass] : 0; y < height; y += step) order.push_back(y);
  }
  return order;
}

bool SizeOk(int w, int h) {
  return w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide;
}

// The image descriptor and data, placed on the screen, clipped, leaving
// transparent pixels as they were.
void ReadImage(Bytes& in, const Palette& global, int transparent, Picture& p) {
  const int left = in.Word(), top = in.Word(), w = in.Word(), h = in.Word();
  const int flags = in.Byte();
  const Palette local = ReadColorTable(in, flags);
  if (in.error) return;
  const Palette& map = local.present ? local : global;
  if (!SizeOk(w, h)) return in.Fail("GIF image of a bad size");
  if (!map.present) return in.Fail("GIF picture without a colour table");
  const int min_bits = in.Byte();
  const std::vector<std::uint8_t> raster = Decompress(in, min_bits, std::size_t(w) * h);
  if (in.error) return;
  p.palette = map.colors;
  const std::vector<int> rows = RowOrder(h, flags & 0x40);
  for (int i = 0; i < h; ++i) {
    const int sy = top + rows[std::size_t(i)];
    if (sy >= p.height) continue;
    for (int x = 0; x < w; ++x) {
      const int sx = left + x;
      const std::uint8_t v = raster[std::size_t(i) * w + x];
      if (sx < p.width && v != transparent) p.pixels[std::size_t(sy) * p.width + sx] = v;
    }
  }
}

// Skips an extension, keeping the transparent colour of a graphics control.
void ReadExtension(Bytes& in, int& transparent) {
  const int label = in.Byte();
  for (bool first = true; !in.error; first = false) {
    const int n = in.Byte();
    if (n == 0) return;
    const std::uint8_t* block = in.Take(static_cast<std::size_t>(n));
    if (block && first && label == 0xF9 && n == 4) transparent = (block[0] & 1) ? block[3] : -1;
  }
}

void Decode(Bytes& in, Picture& p) {
  const std::uint8_t* sig = in.Take(6);
  if (!sig) return;
  // The picture viewer's library looks at "GIF" alone, whatever the version.
  if (std::memcmp(sig, "GIF", 3) != 0) return in.Fail("not a GIF picture");
  p.width = in.Word();
  p.height = in.Word();
  const int flags = in.Byte();
  const int background = in.Byte();
  in.Byte();  // aspect ratio
  const Palette global = ReadColorTable(in, flags);
  if (in.error) return;
  if (!SizeOk(p.width, p.height)) return in.Fail("GIF picture of a bad size");
  p.pixels.assign(std::size_t(p.width) * p.height, static_cast<std::uint8_t>(background));
  int transparent = -1;
  while (!in.error) {
    switch (in.Byte()) {
      case 0x2C:  // image descriptor
        return ReadImage(in, global, transparent, p);
      case 0x21:  // extension
        ReadExtension(in, transparent);
        break;
      case 0x3B:  // trailer
        return in.Fail("GIF file without a picture");
      default:
        return in.Fail("damaged GIF picture: wrong record type");
    }
  }
}

}  // namespace

bool DecodeGif(const std::uint8_t* data, std::size_t size, Picture& picture, std::string& error) {
  Bytes in(data, size);
  Picture p;
  Decode(in, p);
  if (in.error) {
    // The opening reads of the picture viewer's library call a file cut inside
    // the signature or the screen descriptor too short.
    error = size < 13 && std::strcmp(in.error, kTruncated) == 0 ? "too short to be a GIF picture"
                                                                : in.error;
    return false;
  }
  picture = std::move(p);
  return true;
}

}  // namespace kov
