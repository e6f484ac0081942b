// The entry offset table of the magazine data file, generated at build time
// together with the file itself, so the two always agree. Slot k holds the
// offset of the separator that opens entry number k + 1; 0: not in the file.
#pragma once

#include <cstdint>

#include "reader/datafile.h"

extern const std::int32_t TextOff[kTextOffSlots];
