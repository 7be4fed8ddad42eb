// The one sector size of the flash, the disks the tool builds and the files
// it writes in sectors.
#pragma once

#include "core/Megabyte.h"

namespace Tessor {

constexpr int SECTOR_BYTES = 512;
constexpr int SECTORS_PER_MB = BYTES_PER_MB / SECTOR_BYTES;

}  // namespace Tessor
