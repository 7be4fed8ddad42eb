/*
 * Picks the scan mode for the full scan by sampling a list of blocks. Each factory pre-scan mode
 * gets a buffer for two readings; scan runs the pre-scan action per mode, writePass writes the
 * mode's page pattern, and updateBitmap stores each reading. determineMode counts OR and XOR bits
 * between the two readings of each mode, lets PreScanGrading pick a mode index, and stores the
 * matching page and block modes on the device; the TLC path does the same over its TLC modes.
 * m_currentKey, m_reading and m_updateCounter are shared between scan, writePass and updateBitmap,
 * and erase resets the counter.
 */
#include "usb/scan/ScanObjectScanPre.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/profile/EraseFailure.h"
#include "usb/profile/FlashInfo.h"
#include "usb/scan/PatternBlock.h"
#include "usb/scan/SampleFactory.h"
#include "usb/scan/ScanActionPreScan.h"
#include "usb/scan/ScanBitmapFactory.h"
#include "usb/scan/ScanLimits.h"
#include "usb/scan/ScanMode.h"
#include "usb/scan/ScanStop.h"

namespace Tessor::usb {

using schema::DeviceResult;

namespace {

// Sample blocks come in runs of 8 consecutive blocks, erased and written one run at a time.
constexpr int kRunBlocks = 8;
// Pre-scan firmware (small-page) writes and reads four units a command.
constexpr int kSmallPageRepeat = 4;
// On small-page firmware one pre-scan action covers three modes in a row, so scan skips the next
// two keys.
constexpr int kSmallPageModesPerScan = 3;

// One pre-scan choice holds the byte that is logged, the pro scan mode stored on the device, and
// the page and block modes of the scan mode built from it.
struct Decision {
    int modeByte;
    int proScanMode;
    _SCAN_PAGE_MODE pageMode;
    _SCAN_BLOCK_MODE blockMode;
};

// By mode index (pre-scan mode key - 1).
constexpr Decision kDecisions[] = {
    {0xFF, 1, SCAN_PAGE_ALL, SCAN_BLOCK_ALL},
    {0xF2, 0x10, SCAN_PAGE_ALL, SCAN_BLOCK_EVEN},
    {0xF4, 0x11, SCAN_PAGE_ALL, SCAN_BLOCK_ODD},
    {0x40, 4, SCAN_PAGE_2K_ODD, SCAN_BLOCK_ALL},
    {0x41, 5, SCAN_PAGE_2K_EVEN, SCAN_BLOCK_ALL},
    {0xC1, 0xC1, SCAN_PAGE_FORMER_HALF, SCAN_BLOCK_ALL},
    {0xC0, 0xC0, SCAN_PAGE_AFTER_HALF, SCAN_BLOCK_ALL},
    {0x80, 8, SCAN_PAGE_4K_IGNORE_L, SCAN_BLOCK_ALL},
    {0x81, 9, SCAN_PAGE_4K_IGNORE_H, SCAN_BLOCK_ALL},
};
constexpr int kDecisionCount = static_cast<int>(std::size(kDecisions));

bool isTlc(schema::UsbDevice* device)
{
    // False when the device has no flash info.
    Sptr<FlashInfo> flash = device->getFlashInfo();
    return flash && flash->getChipInfo()->TLC != 0;
}

}  // namespace

ScanObjectScanPre::ScanObjectScanPre(schema::UsbDevice* device, const std::string& name)
    : ScanObject(device, name),
      m_blockCount(device->getScanConfig()->getAutoMode() == 2 ? 32 : 64),
      m_modeFactory(new ScanModeFactory(device))
{
    // TLC parts take their own mode set and block list in tlcInit instead of init.
    if (isTlc(device)) {
        tlcInit();
    } else {
        init();
    }
}

int ScanObjectScanPre::myInit()
{
    schema::UsbDevice* device = getDevice();
    m_action = Sptr<ScanAction>(new ScanActionPreScan(this, "ScanObjectScanPre", SCAN_ACTION_PRESCAN));
    // One bit per sector, rounded up to whole bytes: 1000 sectors a block need 125 bytes, 1001
    // need 126.
    m_bytesPerBlock = ceilDivide(device->getDiskInfo()->getSectorsPerBlock(), 8);
    // calculateDiffers looks up keys 1 to n, so the keys added here must run without gaps from 1.
    for (int key = PRESCAN_ALL_BLOCK_ALL_PAGE; key <= PRESCAN_AFTER_HALF_OF_ALL_BLOCK; ++key) {
        addFactoryScanMode(static_cast<_FACTORY_PRESCAN_MODE>(key));
    }
    // The two 4K-ignore modes are added only below 16 sectors a page.
    if (device->getDiskInfo()->getSectorsPerPage() < 16) {
        addFactoryScanMode(PRESCAN_ALL_BLOCK_4K_IGNORE_L);
        addFactoryScanMode(PRESCAN_ALL_BLOCK_4K_IGNORE_H);
    }
    return 0;
}

void ScanObjectScanPre::tlcInit()
{
    schema::UsbDevice* device = getDevice();
    m_action = Sptr<ScanAction>(new ScanActionPreScan(this, "ScanObjectScanPre", SCAN_ACTION_PRESCAN));
    m_bytesPerBlock = ceilDivide(device->getDiskInfo()->getSectorsPerBlock(), 8);
    addFactoryScanMode(PRESCAN_TLC_ALL_PAGE);
    addFactoryScanMode(PRESCAN_TLC_BC_PAGE);
    addFactoryScanMode(PRESCAN_TLC_B_PAGE);
    switchEccOff();
    // The TLC list spaces its runs by the chip's real block count over 8, not by all blocks over
    // 8.
    fillBlockList(device->getFlashInfo()->getChipInfo()->RealBlockPerChip / 8);
}

int ScanObjectScanPre::myInitLater()
{
    switchEccOff();
    fillBlockList(getDevice()->getDiskInfo()->getTotalBlocks() / 8);
    return 0;
}

void ScanObjectScanPre::fillBlockList(int step)
{
    m_blockList.assign(static_cast<size_t>(m_blockCount), 0);
    // Each group of 16 entries holds two runs of 8, one at 2g*step and one at (2g+1)*step shifted
    // 8 further. With step 512 and 32 blocks, the runs are 0-7, 520-527, 1024-1031 and 1544-1551.
    for (int g = 0; g < m_blockCount / 16; ++g) {
        for (int j = 0; j < kRunBlocks; ++j) {
            m_blockList[16 * g + j] = 2 * g * step + j;
            m_blockList[16 * g + 8 + j] = (2 * g + 1) * step + 8 + j;
        }
    }
}

void ScanObjectScanPre::addFactoryScanMode(_FACTORY_PRESCAN_MODE key)
{
    // Two readings per mode, both starting as 0xFF, so a reading never stored counts every bit as
    // an error.
    m_readings[key].assign(static_cast<size_t>(2 * readingBytes()), 0xFF);
}

Sptr<schema::BaseAddress> ScanObjectScanPre::getScanAddress(int index)
{
    // Indexes outside the list end the walk; each address is the first page of a listed block.
    if (index < 0 || index >= m_blockCount) {
        return {};
    }
    return Sptr<schema::BaseAddress>(new schema::BaseAddress(getDevice(), m_blockList[index], 0, 0));
}

DeviceResult ScanObjectScanPre::erase()
{
    schema::UsbDevice* device = getDevice();
    // Erasing starts a new round of updates, so the small-page mode counter restarts.
    m_updateCounter = 0;
    // The list is built of 8-block runs, so each step erases one run from its first block.
    for (int i = 0; i < m_blockCount; i += kRunBlocks) {
        if (device->eraseBlocks(m_blockList[i], kRunBlocks) != 0) {
            // The system logs the list position here, not the block.
            CPLOG(3, "%s erase block (%d) failed", device->getName(), i);
            return eraseFailure(*device, "erasing the pre-scan's sample blocks " + std::to_string(m_blockList[i]) +
                                             " to " + std::to_string(m_blockList[i] + kRunBlocks - 1));
        }
    }
    return DeviceResult::success();
}

ScanObjectScanPre::PassPlan ScanObjectScanPre::planPass(ScanMode& mode, bool smallPage) const
{
    const schema::DiskInfo& disk = *getDevice()->getDiskInfo();
    PassPlan plan;
    plan.perPage = disk.getSectorsPerPage();
    plan.perBlock = disk.getSectorsPerBlock();
    plan.perChip = disk.getBlocksPerChip();
    plan.pagesPerBlock = disk.getPagesPerBlock();
    const int step = std::max(mode.getRepeatStep(), 1);
    plan.jump = plan.perBlock * step;
    // Without small-page firmware the command repeats across the 8-block run: with step 2 it
    // covers 4 blocks two apart, jumping perBlock*2 sectors each time. The small-page firmware
    // always repeats 4.
    plan.repeat = smallPage ? kSmallPageRepeat : kRunBlocks / step;
    if (!smallPage) {
        // Only the mode used without small-page firmware gets the repeat time stored.
        mode.setRepeatTime(plan.repeat);
    }
    return plan;
}

DeviceResult ScanObjectScanPre::writePass(int reading)
{
    const bool smallPage = isSmallPageFirmware(getDevice());
    m_scanSectors.clear();
    m_reading = reading;
    // On small-page firmware the mode advances each time m_blockCount blocks have been taken, by
    // the same rule updateBitmap uses: 64 blocks and a counter of 128 give the current key plus 2.
    const int key = smallPage ? m_currentKey + m_updateCounter / m_blockCount : m_currentKey;
    Sptr<ScanMode> mode = m_modeFactory->getScanMode(static_cast<_FACTORY_PRESCAN_MODE>(key));
    TESSOR_ASSERT(mode);
    setScanMode(mode);
    const unsigned char* sample = nullptr;
    if (smallPage) {
        sample = reinterpret_cast<const unsigned char*>(SampleFactory::instance()->getSampleBuffer(reading, false));
        // The small-page firmware is prepared before the pattern writes, and its status is read
        // after them.
        TESSOR_HAND_ON(startSmallPagePass());
    }
    const PassPlan plan = planPass(*mode, smallPage);
    TESSOR_ASSERT(mode->getScanBitmap());
    CPLOG(7, "pre scan page mode %d,%s", key, mode->getScanBitmap()->getName());
    TESSOR_HAND_ON(writePages(*mode, plan, sample));
    return smallPage ? endSmallPagePass(plan) : DeviceResult::success();
}

DeviceResult ScanObjectScanPre::writePages(const ScanMode& mode, const PassPlan& plan, const unsigned char* sample)
{
    schema::UsbDevice* device = getDevice();
    const int sampleSectors = SampleFactory::instance()->getSectorCount();
    const ScanBitmap& pages = *mode.getScanBitmap();
    PatternBlock pattern(device);
    std::vector<unsigned char> work(2048, 0);
    int sampleOffset = 0;
    // i is a list position from the mode's start block, stepping one run at a time; the run's
    // first block gives the chip and the in-chip start sector.
    for (int i = mode.getStartBlock(); i < m_blockCount; i += kRunBlocks) {
        const int block = m_blockList[i];
        const int chip = block / plan.perChip;
        const int base = block % plan.perChip * plan.perBlock;
        for (int page = mode.getStartPage(); page < plan.pagesPerBlock; ++page) {
            if (pages.isScan(page)) {
                const int sector = base + page * plan.perPage;
                bool written = true;
                if (sample != nullptr) {
                    // With a sample, the firmware writes it directly at the chip and in-chip
                    // sector.
                    written = device->writeScanSectors(static_cast<unsigned char>(chip), static_cast<unsigned>(sector),
                                                       pattern.bytes()[0], 1, static_cast<unsigned short>(plan.jump),
                                                       static_cast<unsigned short>(plan.repeat),
                                                       static_cast<unsigned char>(plan.perPage),
                                                       sample + sampleOffset * SECTOR_BYTES) == 0;
                } else {
                    // Without one, the device-wide sector is listed and the pattern is sent with
                    // one chip's sectors as the group size.
                    const int listed = chip * plan.perChip * plan.perBlock + sector;
                    m_scanSectors.push_back(listed);
                    written =
                        pattern.send(listed, plan.perChip * plan.perBlock, 1, plan.jump, plan.repeat, work.data());
                }
                if (!written) {
                    CPLOG(3, "Write scan sector of device %s failed", device->getName());
                    return device->failed(schema::DeviceCode::ACCESS_FAILED, "writing the pre-scan pattern");
                }
                TESSOR_HAND_ON(stopAsked(*device, "writing the pre-scan pattern"));
            }
            // The sample offset moves on with every page, scanned or not, and wraps to the start
            // once it reaches the sample's sector count.
            if (sample != nullptr) {
                sampleOffset += plan.perPage;
                if (sampleOffset >= sampleSectors) {
                    sampleOffset = 0;
                }
            }
        }
    }
    return DeviceResult::success();
}

DeviceResult ScanObjectScanPre::startSmallPagePass()
{
    schema::UsbDevice* device = getDevice();
    static constexpr unsigned char kPrepare[2] = {0xFF, 0xFF};
    // A failure here ends the pass before any sample is written.
    if (device->writeScanSectors(0, 0, 0, 3, 0, 0, 1, kPrepare) != 0) {
        CPLOG(3, "Write scan sector of device %s failed", device->getName());
        return device->failed(schema::DeviceCode::ACCESS_FAILED, "preparing the pre-scan's sample write");
    }
    return DeviceResult::success();
}

DeviceResult ScanObjectScanPre::endSmallPagePass(const PassPlan& plan)
{
    schema::UsbDevice* device = getDevice();
    const PatternBlock pattern(device);
    // The status read goes to the chip of the last listed block.
    const int lastChip = m_blockList.back() / plan.perChip;
    if (device->readScanSectors(static_cast<unsigned char>(lastChip), 0, pattern.bytes(), 1,
                                static_cast<unsigned short>(plan.jump), static_cast<unsigned short>(plan.repeat),
                                1) == nullptr) {
        CPLOG(3, "read scan sector with command of read status of device %s failed", device->getName());
        return device->failed(schema::DeviceCode::ACCESS_FAILED, "reading the status of the pre-scan's sample write");
    }
    return DeviceResult::success();
}

DeviceResult ScanObjectScanPre::updateBitmap(const unsigned char* data, int /*index*/)
{
    schema::UsbDevice* device = getDevice();
    const int bytes = readingBytes();
    if (!isSmallPageFirmware(device)) {
        // The whole reading goes to slot m_reading of the current mode's buffer; a key without a
        // buffer is left alone.
        auto it = m_readings.find(static_cast<_FACTORY_PRESCAN_MODE>(m_currentKey));
        if (it != m_readings.end()) {
            std::memcpy(it->second.data() + m_reading * bytes, data, static_cast<size_t>(bytes));
        }
        CPLOG(7, "this is %d times", m_reading + 1);
    } else {
        // One block a call; the write side counts modes by the same rule.
        const int target = m_currentKey + m_updateCounter / m_blockCount;
        // slot is the block's place across both readings: with 64 blocks, reading 1 and counter
        // 70, the target is the current key plus 1 and the slot is 64+6 = 70.
        const int slot = m_reading * m_blockCount + m_updateCounter % m_blockCount;
        CPLOG(7, " updateMode is %d , index = %d,bytesPerBlock = %d", target, slot, m_bytesPerBlock);
        auto it = m_readings.find(static_cast<_FACTORY_PRESCAN_MODE>(target));
        if (it != m_readings.end()) {
            unsigned char* place = it->second.data() + static_cast<size_t>(slot) * m_bytesPerBlock;
            // For target keys that leave 2 when divided by 3, blocks with an even counter store
            // all 0xFF instead of the read data.
            if (target % 3 == 2 && m_updateCounter % 2 == 0) {
                std::memset(place, 0xFF, static_cast<size_t>(m_bytesPerBlock));
            } else {
                std::memcpy(place, data, static_cast<size_t>(m_bytesPerBlock));
            }
        }
    }
    // The counter advances on every call, and a stop request turns the update into a failure.
    ++m_updateCounter;
    return stopAsked(*device, "taking the pre-scan's readings");
}

DeviceResult ScanObjectScanPre::scan()
{
    schema::UsbDevice* device = getDevice();
    const bool smallPage = isSmallPageFirmware(device);
    // Both paths total 90 points when the mode count divides by 3: 9 modes on small-page firmware
    // give 30 a step over 3 action scans, otherwise 10 a step over 9.
    const float step = (smallPage ? 270.0f : 90.0f) / static_cast<float>(m_readings.size());
    m_progress.reset();
    int skip = 0;
    for (const auto& [key, buffer] : m_readings) {
        if (skip > 0) {
            --skip;
            continue;
        }
        m_currentKey = key;
        if (!smallPage) {
            CPLOG(7, "Current Scan Mode is %d", key);
        }
        if (DeviceResult scanned = m_action->scan(); !scanned.ok()) {
            CPLOG(3, "device %s execute scan of %s failed", device->getName(), m_action->getName());
            // A failed action ends the pre-scan with its cause wrapped in the mode's key.
            return scanned.within("pre-scanning the flash in mode " + std::to_string(static_cast<int>(key)));
        }
        if (smallPage) {
            skip = kSmallPageModesPerScan - 1;
        }
        m_progress.add(device, step);
    }
    return DeviceResult::success();
}

bool ScanObjectScanPre::calculateDiffers()
{
    const int n = static_cast<int>(m_readings.size());
    const int bytes = readingBytes();
    m_counts.assign(static_cast<size_t>(n), PreScanCounts{});
    for (int i = 0; i < n; ++i) {
        // A gap in the keys fails the whole count, and determineMode then skips calculateCapacity.
        auto it = m_readings.find(static_cast<_FACTORY_PRESCAN_MODE>(i + 1));
        if (it == m_readings.end()) {
            CPLOG(3, "PreScan calculate DifCount and ErrCount Error!");
            return false;
        }
        CPLOG(7, " preScanMode =%d,modeSize = %d ,modeIndex =%d", it->first, 2 * bytes, i);
        const unsigned char* first = it->second.data();
        const unsigned char* second = first + bytes;
        for (int j = 0; j < bytes; ++j) {
            // OR counts sectors failing in either reading and XOR counts those the readings
            // disagree on: 0x0F and 0x03 give 4 errors and 2 differences.
            m_counts[i].errors += std::popcount(static_cast<unsigned>(second[j] | first[j]));
            m_counts[i].differences += std::popcount(static_cast<unsigned>(second[j] ^ first[j]));
        }
    }
    CPLOG(7, " modeSize =%d", n);
    for (int i = 0; i < n; ++i) {
        CPLOG(7, " ErrCount[%d] =%d,  DifCount[%d] = %d", i, m_counts[i].errors, i, m_counts[i].differences);
    }
    return true;
}

void ScanObjectScanPre::calculateCapacity()
{
    const schema::DiskInfo& disk = *getDevice()->getDiskInfo();
    // Half the sampled sectors: one reading of every sample block.
    const int reference = m_blockCount / 2 * disk.getSectorsPerBlock();
    // Only a found mode replaces m_choice; without one, any earlier choice stays.
    if (const std::optional<int> choice = PreScanGrading::chooseMode(m_counts, reference, disk.getSectorsPerPage())) {
        m_choice = choice;
    }
}

DeviceResult ScanObjectScanPre::determineMode()
{
    if (calculateDiffers()) {
        calculateCapacity();
    }
    // A choice past the table's nine entries fails the same as no choice.
    if (!m_choice || *m_choice >= kDecisionCount) {
        CPLOG(0, "Pre Scan failed");
        return DeviceResult::failure(schema::DeviceCode::PRESCAN_FAILED,
                                     "the pre-scan found no mode the flash reads back in");
    }
    // modeByte is only logged; the page mode, block mode and pro scan mode are what get stored.
    const Decision& d = kDecisions[*m_choice];
    CPLOG(7, "pre scan decide mode %d", d.modeByte);
    CPLOG(7, "pre scan decide blockMode %d", d.blockMode);
    CPLOG(7, "pre scan decide proScanMode %d", d.proScanMode);
    storeMode(d.pageMode, d.blockMode, d.proScanMode);
    return DeviceResult::success();
}

void ScanObjectScanPre::storeMode(int pageMode, int blockMode, int proScanMode)
{
    schema::UsbDevice* device = getDevice();
    Sptr<ScanBitmapFactory> patterns = device->getScanBitmapFactory();
    TESSOR_ASSERT(patterns);
    Sptr<ScanBitmap> pattern = patterns->getScanBitmap(static_cast<_SCAN_PAGE_MODE>(pageMode));
    TESSOR_ASSERT(pattern);
    CPLOG(7, "pre scan decide page mode %d,%s", pageMode, pattern->getName());
    // This mode is what later scans read through the device's hasScanMode and getScanMode.
    Sptr<ScanMode> mode(new ScanMode(static_cast<_SCAN_BLOCK_MODE>(blockMode), "OptimizedScanBlockMode"));
    mode->setScanBitmap(pattern);
    device->setScanMode(mode);
    device->setProScanMode(proScanMode);
}

void ScanObjectScanPre::calculateTLCDiffers()
{
    const int bytes = readingBytes();
    m_counts.assign(m_readings.size(), PreScanCounts{});
    int i = 0;
    // Counts go by position in key order, not by key, so calculateTLCCapacity passes the keys
    // alongside.
    for (const auto& [key, buffer] : m_readings) {
        for (int j = 0; j < bytes; ++j) {
            m_counts[i].errors += std::popcount(static_cast<unsigned>(buffer[j + bytes] | buffer[j]));
            m_counts[i].differences += std::popcount(static_cast<unsigned>(buffer[j + bytes] ^ buffer[j]));
        }
        ++i;
    }
}

void ScanObjectScanPre::calculateTLCCapacity()
{
    const int perBlock = getDevice()->getDiskInfo()->getSectorsPerBlock();
    std::vector<int> keys;
    for (const auto& entry : m_readings) {
        keys.push_back(entry.first);
    }
    // The TLC reference is every sampled sector, not half of them as in calculateCapacity.
    m_choice = PreScanGrading::chooseTlcMode(m_counts, keys, m_blockCount * perBlock, perBlock);
}

void ScanObjectScanPre::determineTLCMode()
{
    calculateTLCDiffers();
    calculateTLCCapacity();
    int pageMode = SCAN_PAGE_TLC_ALL;
    int proScanMode = 0;
    // Choices 0 to 4 pick the TLC page mode that far past SCAN_PAGE_TLC_ALL with pro scan mode
    // choice+1; no choice or any other keeps all TLC pages with pro scan mode 0.
    if (m_choice && *m_choice <= 4) {
        pageMode = SCAN_PAGE_TLC_ALL + *m_choice;
        proScanMode = *m_choice + 1;
    }
    CPLOG(7, "pre scan decide blockMode %d", 0);
    // On TLC the block mode is always all blocks.
    storeMode(pageMode, SCAN_BLOCK_ALL, proScanMode);
}

}  // namespace Tessor::usb
