// The 32-byte entries of a FAT directory, in disk order: an entry of a file
// or folder under its short name, and a long-name entry that holds 13 UTF-16
// units of the long name of the entry after it.
#pragma once

#include <cstdint>

#include "core/ByteOrder.h"
#include "platform/taval/FatLimits.h"

namespace Tessor::taval {

struct ShortEntry {
    char name[11];
    uint8_t attributes;
    uint8_t caseFlags;
    uint8_t createTenths;
    Le16 createTime;
    Le16 createDate;
    Le16 accessDate;
    Le16 clusterHigh;
    Le16 writeTime;
    Le16 writeDate;
    Le16 clusterLow;
    Le32 size;
};
static_assert(sizeof(ShortEntry) == FatLimits::ENTRY_BYTES);

struct LongNameEntry {
    uint8_t order;
    Le16 first[5];
    uint8_t attributes;
    uint8_t type;
    uint8_t checksum;
    Le16 middle[6];
    Le16 cluster;
    Le16 last[2];
};
static_assert(sizeof(LongNameEntry) == FatLimits::ENTRY_BYTES);

constexpr uint8_t kFolderAttribute = 0x10;
constexpr uint8_t kFileAttribute = 0x20;  // archive
constexpr uint8_t kVolumeLabelAttribute = 0x08;
constexpr uint8_t kLongNameAttribute = 0x0F;
constexpr uint8_t kEndOfDirectory = 0x00;
constexpr uint8_t kDeletedEntry = 0xE5;

}  // namespace Tessor::taval
