// The register block and interrupt call through which the mouse library
// reaches the mouse driver, as on a PC: function number and inputs in the
// block, the interrupt issued, results read back from the same block.
#pragma once

#include <cstdint>
#include <functional>

struct REGPACK {
  std::uint16_t r_ax, r_bx, r_cx, r_dx, r_bp, r_si, r_di, r_ds, r_es, r_flags;
};

// Issues software interrupt `intno` with the registers in *preg; the
// handler's results are stored back into *preg. An interrupt with no
// handler leaves the block as it was (no driver answers).
void intr(int intno, REGPACK* preg);

namespace kov {

using InterruptHandler = std::function<void(REGPACK&)>;

// Installs the handler of an interrupt (null removes it); returns the old.
InterruptHandler SetInterruptHandler(int intno, InterruptHandler handler);

// Far addresses for register pairs such as ES:DX: a segment number that
// stands for a block of memory, and the way back to that memory.
std::uint16_t FarSegment(const void* block);
const void* FarAddress(std::uint16_t segment, std::uint16_t offset);

}  // namespace kov
