/*
 * Builds the list of flash parts from an INI table, reading each section in turn through the
 * Windows profile API.
 */
#include "page/base/FlashPartTable.h"

#include <cstdint>
#include <cstring>

#include "core/Sector.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniSectionNames.h"
#include "utils/AnsiText.h"

namespace Tessor::page {

namespace {

constexpr unsigned PART_NUMBER_SIZE = 260;
constexpr int PART_NUMBER_LIMIT = 60;

}  // namespace

std::vector<FlashPart> readFlashParts(const std::string& fileName)
{
    const char* file = fileName.c_str();
    std::vector<FlashPart> parts;
    for (const std::string& section : IO::iniSectionNames(fileName)) {
        char partNumber[PART_NUMBER_SIZE] = {};
        // A missing PartNumber key reads as "NONE", so that section is skipped just like an
        // explicit NONE or an empty value.
        GetPrivateProfileStringA(section.c_str(), "PartNumber", "NONE", partNumber, sizeof(partNumber), file);
        const uint32_t blocks = GetPrivateProfileIntA(section.c_str(), "BlockPerChip", 0, file);
        const uint32_t pages = GetPrivateProfileIntA(section.c_str(), "PagePerBlock", 0, file);
        // Missing counts read as 0 and give capacity 0. The product, e.g. 4 × 256 × 1024 =
        // 1048576, is taken modulo 2^32 before the signed cast.
        const uint32_t sectors = GetPrivateProfileIntA(section.c_str(), "SectorPerPage", 0, file);
        // 32-bit signed arithmetic, truncating toward zero.
        const int capacity = static_cast<int32_t>(sectors * pages * blocks) / SECTORS_PER_MB;
        if (partNumber[0] != '\0' && std::strcmp(partNumber, "NONE") != 0) {
            // Part numbers longer than 60 characters keep only their first 60.
            parts.push_back({utils::fromAnsi(partNumber).left(PART_NUMBER_LIMIT), capacity});
        }
    }
    return parts;
}

}  // namespace Tessor::page
