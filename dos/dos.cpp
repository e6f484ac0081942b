/*
 * Dispatches software interrupts through a table of handlers and gives memory blocks segment
 * numbers, so that a pointer fits 16-bit registers. Both tables are shared by the whole program
 * and built on first use. The block table holds bare pointers, so a block must outlive the use of
 * its segment.
 */
#include "dos/dos.h"

#include "dos/mouse_driver.h"

#include <array>
#include <map>

namespace kov {

namespace {

std::map<int, InterruptHandler>& Handlers() {
  static std::map<int, InterruptHandler> handlers;
  return handlers;
}

// Segment n + 1 stands for blocks[n]; 0 is the null segment.
std::array<const void*, 64>& Blocks() {
  static std::array<const void*, 64> blocks{};
  return blocks;
}

}  // namespace

InterruptHandler SetInterruptHandler(int intno, InterruptHandler handler) {
  InterruptHandler old = Handlers()[intno];
  if (handler) {
    Handlers()[intno] = std::move(handler);
  } else {
    Handlers().erase(intno);
  }
  return old;
}

// A block seen before gets its old number again; with all 64 slots taken, a new block gets 0.
std::uint16_t FarSegment(const void* block) {
  auto& blocks = Blocks();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i] == block || blocks[i] == nullptr) {
      blocks[i] = block;
      return static_cast<std::uint16_t>(i + 1);
    }
  }
  return 0;
}

const void* FarAddress(std::uint16_t segment, std::uint16_t offset) {
  if (segment == 0 || segment > Blocks().size()) return nullptr;
  const void* base = Blocks()[segment - 1];
  return base ? static_cast<const unsigned char*>(base) + offset : nullptr;
}

}  // namespace kov

void intr(int intno, REGPACK* preg) {
  auto& handlers = kov::Handlers();
  auto it = handlers.find(intno);
  // An installed handler goes first, even for 0x33.
  if (it != handlers.end() && it->second) {
    it->second(*preg);
  } else if (intno == 0x33) {
    kov::MouseInterrupt(*preg);
  }
}
