// The GIF decoder of the web page, where giflib is not at hand: the first
// image of a GIF file in memory, put on its logical screen, read as the
// picture viewer reads it with giflib. The whole image, down to the end of
// its data blocks, must be present and decode cleanly, so that a truncated
// or damaged file is refused here as the picture viewer refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picview/picture.h"

namespace kov {

// Decodes `size` bytes at `data`; on failure returns false with a one-line
// reason in `error`.
bool DecodeGif(const std::uint8_t* data, std::size_t size, picview::Picture& picture,
               std::string& error);

}  // namespace kov
