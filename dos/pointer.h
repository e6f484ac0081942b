// What the renderer needs to know of the mouse pointer: whether it is shown
// and on which cell. The pointer is an overlay: it never changes the grid.
#pragma once

namespace kov {

struct PointerView {
  bool shown = false;  // hide counter at 0 and a mouse report has arrived
  int col = 1;         // 1-based text column
  int row = 1;         // 1-based text row
  bool operator==(const PointerView&) const = default;
};

// The pointer as the mouse driver model has it now.
PointerView CurrentPointer();

// DOS text-mode pointer: the cell's attribute with foreground and
// background inverted (screen mask 0x77FF, cursor mask 0x7700).
inline constexpr unsigned char PointerAttr(unsigned char attr) {
  return attr ^ 0x77;
}

}  // namespace kov
