#include "dos/conio.h"
#include "dos/textscreen.h"
#include "screen/screens.h"

namespace kov {

// Plain cell writes: the window, colours and cursor play no part.
void PutImage(const unsigned char* image, int rows) {
  std::uint16_t* video = VideoMemory();
  for (int i = 0; i < rows * kScreenCols; ++i) {
    video[i] = MakeCell(image[2 * i], image[2 * i + 1]);
  }
}

}  // namespace kov
