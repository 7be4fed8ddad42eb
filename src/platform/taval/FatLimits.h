// What a FAT volume holds at most, as its readers take it: the copy and its
// checks take every limit from here.
#pragma once

#include <cstdint>

namespace Tessor::taval::FatLimits {

// The bytes of a directory entry.
inline constexpr uint64_t ENTRY_BYTES = 32;
// The entries of any directory, long-name entries and a folder's "." and
// ".." among them: readers look no further.
inline constexpr uint64_t DIRECTORY_ENTRIES = 65536;
// The bytes of a file, as its directory entry gives them.
inline constexpr uint64_t LARGEST_FILE = 0xFFFFFFFF;
// The UTF-16 units of an entry's path below the root, its separators among
// them: Windows opens no path longer than 260 units with its drive ("E:\")
// and its closing zero. Each level takes two at least, which bounds the
// depth too: no common reader sets a lower bound on it.
inline constexpr uint64_t LONGEST_PATH = 256;

}  // namespace Tessor::taval::FatLimits
