/*
 * Identifies the flash behind a device and loads its geometry from the flash-chip INI table.
 * parseFlashId does one of two things: it probes up to four chips for their id bytes, or, when
 * configuration forces a flash model, it takes the id from the table section that holds that
 * model. It then names the section from chip 0's id and the chip count, and readPart decodes and
 * checks that section into the FlashInfo. setFlashId takes the forced model's section directly,
 * without reading any ids. Both start with reset; failures come back as NO_FLASH_ID results whose
 * cause names the read or table entry involved.
 */
#include "usb/profile/ProfileFlash.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/ini/Ini.h"
#include "platform/ini/IniSectionNames.h"
#include "core/ByteOrder.h"
#include "platform/orrin/Orrin.h"
#include "platform/taval/Taval.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "usb/profile/FlashProfileFields.h"

namespace Tessor::usb {

using Tessor::schema::ConfigInfo;
using Tessor::schema::cpLogForced;
using Tessor::schema::DeviceCode;
using Tessor::schema::DeviceResult;

namespace {

// Pause after each flash id read while probing.
const unsigned PROBE_DELAY_MS = 25;
// At most four chips are probed, and readPart sizes its overflow check for four.
const int MAX_CHIPS = 4;

// Smallest power of two not below value, capped at 2^30: 1000 gives 1024, 1024 stays 1024, 0 or
// less gives 1, and anything above 2^30 gives 2^30, so it never equals its input.
int32_t roundUpToPowerOfTwo(int32_t value)
{
    int32_t power = 1;
    while (power < value && power < (1 << 30)) {
        power <<= 1;
    }
    return power;
}

const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

// Every identification failure carries NO_FLASH_ID with its cause text.
DeviceResult unidentified(const std::string& why) { return DeviceResult::failure(DeviceCode::NO_FLASH_ID, why); }

}  // namespace

ProfileFlash::ProfileFlash() : BaseProfile("ProfileFlash"), m_flashInfo(new FlashInfo())
{
    reset();
}

// Clears the chip count, channel and die flags and every id byte, and puts in a new FlashInfo
// rather than clearing the old one.
void ProfileFlash::reset()
{
    m_chips = 0;
    m_dualChannel = false;
    m_dualDie = false;
    memset(m_ids, 0, sizeof m_ids);
    m_flashInfo = Sptr<FlashInfo>(new FlashInfo());
}

// Reads the id bytes of chip m_chips into m_ids[m_chips]; answered tells whether a chip was there.
// A failed read is a failure, while an answer of 0xFF in byte 0, or in both bytes 2 and 3, is
// success with answered left false.
DeviceResult ProfileFlash::readOneChip(FlashIdReader* device, FLASH_TYPES kind, bool& answered)
{
    CPLOG(7, "chipNo of FlashId : %d", m_chips);
    answered = false;
    const unsigned char* answer = device->readFlashId(m_chips, kind);
    if (!answer) {
        CPLOG(3, "Read Flash ID Command failed on disk %s", device->getReaderName());
        return unidentified("the device failed the flash id read of chip " + std::to_string(m_chips));
    }
    if (answer[0] == 0xFF || (answer[2] == 0xFF && answer[3] == 0xFF)) {
        return DeviceResult::success();
    }
    answered = true;
    unsigned char* id = m_ids[m_chips];
    if (kind == FLASH_TYPE_PLAIN) {
        memcpy(id, answer, 4);
        // A plain answer clears dual channel; interleaved answers can only set it.
        m_dualChannel = false;
    } else {
        // Interleaved answers carry each id byte twice, so bytes 0, 2, 4 and 6 are kept: AA AA 11
        // 11 22 22 33 33 gives id AA 11 22 33 and, because the pairs match, dual channel.
        for (int i = 0; i < 4; ++i) {
            id[i] = answer[2 * i];
        }
        if (answer[0] == answer[1] && answer[1] != 0xFF && answer[2] == answer[3] && answer[4] == answer[5]) {
            m_dualChannel = true;
        }
    }
    Tessor::schema::SystemInfo::debugBuffer(id, 4, "Read Flash ID");
    return DeviceResult::success();
}

// Counts chips into m_chips by reading each place interleaved. The loop ends at the first place
// that still shows no chip after one retry, or at four chips. A missing chip 0 leaves m_chips at
// 0, which parseFlashId reports.
DeviceResult ProfileFlash::probeChips(FlashIdReader* device)
{
    while (m_chips < MAX_CHIPS) {
        bool answered = false;
        // A failed first read is not returned here; only the retry's result goes to
        // TESSOR_HAND_ON.
        const bool read = readOneChip(device, FLASH_TYPE_INTERLEAVED, answered).ok();
        shared_delay(PROBE_DELAY_MS);
        // A place whose read failed or found no chip is asked once more.
        if (!read || !answered) {
            TESSOR_HAND_ON(readOneChip(device, FLASH_TYPE_INTERLEAVED, answered));
            if (!answered) {
                break;
            }
        }
        // The count grows only for places that answered, so with chips at places 0 and 1 the loop
        // stops at place 2 with m_chips 2.
        if (++m_chips == MAX_CHIPS) {
            break;
        }
        shared_delay(PROBE_DELAY_MS);
    }
    return DeviceResult::success();
}

// The section of the forced model names the flash; its hex part, without
// the chip-count suffix, gives chip 0's id bytes.
DeviceResult ProfileFlash::takeForcedModel()
{
    // The chip count and dual channel come from configuration, not from reads.
    const std::string model = ConfigInfo::getFlashModel();
    std::string section;
    TESSOR_HAND_ON(findModelSection(model, section));
    m_chips = ConfigInfo::getChipsPerDisk();
    m_dualChannel = ConfigInfo::checkDualChannel();
    std::string hex = section;
    // The suffix matches what parseFlashId appends for two or four chips and is compared without
    // case: "ABCD1234dd" with 2 chips leaves "ABCD1234", while with 1 chip the suffix stays and
    // the length test below refuses it.
    const char* suffix = m_chips == 2 ? "DD" : m_chips == 4 ? "QD" : nullptr;
    if (suffix && hex.size() > 2 && strcasecmp(hex.c_str() + hex.size() - 2, suffix) == 0) {
        hex.resize(hex.size() - 2);
    }
    int value = 0;
    // More than eight hex digits would not fit 32 bits; "ABCD1234" gives the value 0xABCD1234.
    if (hex.size() > 8 || !StrToIntExA(("0x" + hex).c_str(), 1, &value)) {
        cpLogForced(0, __FILE__, __LINE__, "Flash ID '%s' of flash model '%s' is not a hexadecimal id",
                    section.c_str(), model.c_str());
        return unidentified("flash-chip table section [" + section + "] of the forced flash model '" + model +
                            "' is no hexadecimal flash id");
    }
    // Most significant byte first: 0xABCD1234 stores AB CD 12 34 as chip 0's id.
    for (int i = 0; i < 4; ++i) {
        m_ids[0][i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (24 - 8 * i));
    }
    // The forced section name is used as found, suffix included.
    m_sectionName = section;
    return DeviceResult::success();
}

// Walks every section of the flash table and every string field, returning the first nonempty text
// refusedText gives, or an empty string when there is none.
std::string ProfileFlash::tableRefusal()
{
    const std::string file = Tessor::schema::UsbConfiguration::instance()->getFlashFileName();
    for (const std::string& section : IO::iniSectionNames(file)) {
        for (int i = 0; i < FlashProfileFields.count; ++i) {
            const Tessor::schema::profile_entry_t& entry = FlashProfileFields.entries[i];
            if (entry.type != Tessor::schema::PROFILE_STRING) {
                continue;
            }
            if (std::string refused = refusedText(file, section, entry); !refused.empty()) {
                return refused;
            }
        }
    }
    return std::string();
}

// Chip 0's four id bytes read as one 32-bit field through Le32.
uint32_t ProfileFlash::chipZeroId() const
{
    return fieldAt<Le32>(m_ids[0]);
}

DeviceResult ProfileFlash::parseFlashId(FlashIdReader* device)
{
    // reset runs first, so ids and counts from an earlier device do not carry over into this one.
    reset();
    m_fileName = Tessor::schema::UsbConfiguration::instance()->getFlashFileName();
    // A nonempty configured flash model skips probing entirely.
    bool forced = !ConfigInfo::getFlashModel().empty();
    TESSOR_HAND_ON(forced ? takeForcedModel() : probeChips(device));
    // Dual die holds when chips 0 and 1 both answered with the same third id byte, or when a
    // dual-channel flash has more than two chips; with a forced model chip 1's bytes stay zero, so
    // only the second test can hold.
    m_dualDie = (m_ids[0][0] != 0 && m_ids[1][0] != 0 && m_ids[0][2] == m_ids[1][2]) ||
                (m_dualChannel && m_chips > 2);
    // Probing that found nothing leaves m_chips 0; a forced model takes its count from
    // configuration, and a count of 0 or less is caught here as well.
    if (m_chips <= 0) {
        CPLOG(4, "No Flash ID is read out from this Chipset of %s", device->getReaderName());
        return unidentified("no flash chip answered the flash id read");
    }
    uint32_t value = chipZeroId();
    if (!forced) {
        char text[128] = {};
        // The section name is the hex text of value with one leading '0' dropped, plus "DD" for
        // two chips or "QD" for four; three chips get no suffix.
        hexInt2String(text, value);
        std::string id = text[0] == '0' ? text + 1 : text;
        id += m_chips == 2 ? "DD" : m_chips == 4 ? "QD" : "";
        m_sectionName = id;
    }
    CPLOG(7, "FlashID string is '%s' (ID is '%x')", m_sectionName.c_str(), value);
    CPLOG(7, "%s Flash Info : ChipsPerDisk : %d;\tID : %x;\tisDualChannel : %s; \tisDualDie : %s",
          device->getReaderName(), m_chips, value, yesNo(m_dualChannel), yesNo(m_dualDie));
    TESSOR_HAND_ON(readPart(device->getReaderName()));
    // Overwrites the ID decoded from the table with value in reversed byte order.
    m_flashInfo->getChipInfo()->ID = static_cast<int32_t>(__builtin_bswap32(value));
    m_flashInfo->setChipsPerDisk(m_chips);
    m_flashInfo->setDualChannel(m_dualChannel);
    m_flashInfo->setDualDie(m_dualDie);
    return DeviceResult::success();
}

// Takes the forced model's section and the configured counts without probing; dual die comes from
// the table entry's DualDie field instead of the id bytes.
DeviceResult ProfileFlash::setFlashId(FlashIdReader* device)
{
    reset();
    m_fileName = Tessor::schema::UsbConfiguration::instance()->getFlashFileName();
    TESSOR_HAND_ON(findModelSection(ConfigInfo::getFlashModel(), m_sectionName));
    TESSOR_HAND_ON(readPart(device->getReaderName()));
    m_flashInfo->setChipsPerDisk(ConfigInfo::getChipsPerDisk());
    m_flashInfo->setDualChannel(ConfigInfo::checkDualChannel());
    m_flashInfo->setDualDie(m_flashInfo->getChipInfo()->DualDie != 0);
    return DeviceResult::success();
}

// Decodes the named section into a zeroed chip info. It refuses entries whose part number starts
// with NONE, entries with no geometry, entries too large for 32-bit sector counts, and entries
// whose block count is not a power of two.
DeviceResult ProfileFlash::readPart(const char* deviceName)
{
    _FLASH_CHIP_INFO* part = m_flashInfo->getChipInfo();
    memset(part, 0, sizeof *part);
    m_flashInfo->setFlashId(m_sectionName);
    CPLOG(7, "parsing %s field on %s file", m_sectionName.c_str(), m_fileName.c_str());
    // Decode fails only on a bad key table.
    (void)decode(m_fileName, m_sectionName, part, &FlashProfileFields);
    if (strncmp(part->PartNumber, "NONE", 4) == 0) {
        cpLogForced(0, __FILE__, __LINE__,
                    "No Part Number can be found with Flash ID of '%s', please check your device carefully!",
                    m_sectionName.c_str());
        return unidentified("the flash-chip table " + m_fileName + " has no part number for flash id " +
                            m_sectionName);
    }
    // TLC parts keep their real counts and are laid out on the next powers of two: 1000 blocks and
    // 192 pages become 1024 and 256.
    if (strncmp(part->PartNumber, "(TLC)", 5) == 0) {
        part->TLC = 1;
        part->RealBlockPerChip = part->BlockPerChip;
        part->RealPagePerBlock = part->PagePerBlock;
        part->BlockPerChip = roundUpToPowerOfTwo(part->BlockPerChip);
        part->PagePerBlock = roundUpToPowerOfTwo(part->PagePerBlock);
    }
    // Every later step divides by the geometry.
    if (part->BlockPerChip <= 0 || part->PagePerBlock <= 0 || part->SectorPerPage <= 0) {
        cpLogForced(0, __FILE__, __LINE__,
                    "Flash part '%s' of %s has no geometry (blocks %d, pages %d, sectors %d)", part->PartNumber,
                    deviceName, part->BlockPerChip, part->PagePerBlock, part->SectorPerPage);
        return unidentified("flash-chip table entry [" + m_sectionName + "] " + part->PartNumber +
                            " gives no geometry (blocks " + std::to_string(part->BlockPerChip) + ", pages " +
                            std::to_string(part->PagePerBlock) + ", sectors " +
                            std::to_string(part->SectorPerPage) + ")");
    }
    // The disk's sector count is a 32-bit number everywhere after this; each
    // step's product stays below 2^62.
    int64_t sectors = MAX_CHIPS;
    // Four chips is the worst case: 4 x 4096 x 256 x 16 gives 67108864 and passes, while 4 x 65536
    // x 1024 x 16 gives 2^32 and is refused. Once the running product passes INT32_MAX it is left
    // unchanged, so later factors cannot overflow int64_t.
    for (int32_t factor : {part->BlockPerChip, part->PagePerBlock, part->SectorPerPage}) {
        sectors = sectors <= INT32_MAX ? sectors * factor : sectors;
    }
    if (sectors > INT32_MAX) {
        cpLogForced(0, __FILE__, __LINE__,
                    "Flash part '%s' of %s is too large (blocks %d, pages %d, sectors %d): %d chips would hold "
                    "more than %d sectors",
                    part->PartNumber, deviceName, part->BlockPerChip, part->PagePerBlock, part->SectorPerPage,
                    MAX_CHIPS, INT32_MAX);
        return unidentified("flash-chip table entry [" + m_sectionName + "] " + part->PartNumber +
                            " is too large (blocks " + std::to_string(part->BlockPerChip) + ", pages " +
                            std::to_string(part->PagePerBlock) + ", sectors " +
                            std::to_string(part->SectorPerPage) + ")");
    }
    // The configuration table keeps the blocks of a chip as an exponent:
    // another count would leave the device laid out over more blocks than
    // its table tells the firmware and every later run.
    if (roundUpToPowerOfTwo(part->BlockPerChip) != part->BlockPerChip) {
        // Only a non-TLC part can reach this, since TLC counts were rounded above: 1000 blocks
        // rounds to 1024, differs, and is refused.
        cpLogForced(0, __FILE__, __LINE__,
                    "Flash part '%s' of %s has %d blocks a chip, which the configuration table cannot hold: it "
                    "keeps them as a power of two",
                    part->PartNumber, deviceName, part->BlockPerChip);
        return unidentified("flash-chip table entry [" + m_sectionName + "] " + part->PartNumber + " gives " +
                            std::to_string(part->BlockPerChip) +
                            " blocks a chip, which the configuration table keeps as a power of two");
    }
    CPLOG(7, "\tPartNumber :\t%s", part->PartNumber);
    CPLOG(7, "\tBlocksPerChip :\t%d", part->BlockPerChip);
    CPLOG(7, "\tPagesPerBlock :\t%d", part->PagePerBlock);
    CPLOG(7, "\tSectorsPerPage :\t%d", part->SectorPerPage);
    return DeviceResult::success();
}

DeviceResult ProfileFlash::findModelSection(const std::string& model, std::string& section)
{
    // A miss is logged unconditionally and returned with the model and file named.
    if (getFlashIdByModel(model, section, m_fileName)) {
        return DeviceResult::success();
    }
    cpLogForced(0, __FILE__, __LINE__, "No Flash ID can be found for flash model '%s' in %s", model.c_str(),
                m_fileName.c_str());
    return unidentified("no section of the flash-chip table " + m_fileName + " has the forced flash model '" +
                        model + "'");
}

// The first section, in the order iniSectionNames lists them, whose PartNumber equals model
// exactly wins; its name goes to idString, which is left untouched when nothing matches.
bool ProfileFlash::getFlashIdByModel(const std::string& model, std::string& idString, const std::string& file)
{
    for (const std::string& section : IO::iniSectionNames(file)) {
        char partNumber[STRING_FIELD] = {};
        // A missing PartNumber key reads as the empty default and is passed over by the test
        // below.
        GetPrivateProfileStringA(section.c_str(), "PartNumber", "", partNumber, sizeof partNumber, file.c_str());
        // A section the editor left without a part number hides nothing after it.
        if (partNumber[0] != '\0' && model == partNumber) {
            idString = section;
            return true;
        }
    }
    return false;
}

}  // namespace Tessor::usb
