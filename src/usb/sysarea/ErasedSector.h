// A flash sector not programmed since its block was erased reads all 0xFF.
#pragma once

#include <algorithm>

#include "core/Sector.h"

namespace Tessor::usb {

inline bool isErasedSector(const unsigned char* sector)
{
    return std::all_of(sector, sector + SECTOR_BYTES, [](unsigned char b) { return b == 0xFF; });
}

}  // namespace Tessor::usb
