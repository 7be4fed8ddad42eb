/*
 * Builds one block set's index tables and puts them on flash. myInit copies the set's blocks and
 * lets IndexTableLayout lay out the tables, with free pages from the device's page bitmap. It
 * stores each table as an IndexItem with its flash address, then takes the reserved and table
 * blocks out of the set. writeFlash erases and programs the items in order and validateFlash reads
 * each back, so both rely on myInit having run.
 */
#include "usb/cmd/IndexTable.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"
#include "usb/cmd/BlockSet.h"
#include "usb/cmd/IndexTableLayout.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/PlaneLayout.h"
#include "usb/cmd/TlcPartnerPages.h"

namespace Tessor::usb {

using schema::DeviceCode;
using schema::DeviceResult;

namespace {

// Its result is the layout's oldHeader flag, and it also sends the level-1 table through
// writeL1IndexTable.
bool isFirmware240(schema::UsbDevice* device)
{
    Sptr<schema::VersionInfo> version = device->getVersion();
    // A device that never reported its version counts as the oldest firmware.
    return !version || version->getVersionNumber() == schema::VERSION_6706;
}

}  // namespace

IndexTable::IndexTable(schema::UsbDevice* device, Sptr<BlockSet> set)
    : BaseCmdData(device, "IndexTable"), m_blockSet(set)
{
    init();
}

unsigned char IndexTable::setNo() const
{
    // Only the low byte of the set index is kept: index 258 gives 2.
    return static_cast<unsigned char>(m_blockSet->getIndex() & 0xFF);
}

int IndexTable::myInit()
{
    TESSOR_ASSERT(m_blockSet);
    TESSOR_ASSERT(m_device != nullptr);
    m_pageBitmap = m_device->getPageBitmap();
    m_items.clear();
    m_reservedCount = RESERVED_BLOCKS;
    // A copy in set order: the removals below change the set, not this copy, so the reserved
    // blocks are still found by position.
    const std::vector<int> blocks = m_blockSet->getBlocks();
    // Both counts are stored before the layout runs, so they are set even when the set gets no
    // tables.
    m_level2Count = IndexTableLayout::level2Count(static_cast<int>(blocks.size()));
    m_dataCount = IndexTableLayout::dataCount(static_cast<int>(blocks.size()));
    CPLOG(7, "Total %d Level-2 Index Tables for No. %d BlockSet", m_level2Count, m_blockSet->getIndex());
    // Block mode is off when there is no config info.
    const bool blockMode = m_device->getConfigInfo() && m_device->getConfigInfo()->checkBlockMode();
    // A set whose tables find no pages gets none; the log says why.
    const std::optional<std::vector<IndexTableLayout::Table>> tables = IndexTableLayout::layOut(
        blocks, setNo(), {isFirmware240(m_device), blockMode},
        [this](int block) {
            CPLOG(7, "allocate pages in block of %d", block);
            TESSOR_ASSERT(m_pageBitmap);
            const std::optional<int> page = m_pageBitmap->findFreePageInBlock(block);
            if (!page) {
                CPLOG(3, "Free Page(%d) allocated failed in block of %d", -1, block);
            }
            return page;
        });
    // With no layout the set keeps all its blocks and m_items stays empty.
    if (!tables) {
        return 0;
    }
    for (const IndexTableLayout::Table& table : *tables) {
        Sptr<IndexItem> item(new IndexItem());
        item->setBlockNo(table.block);
        item->setAddress(addressOf(table.block, table.page));
        std::memcpy(item->getTable(), table.bytes.data(), IndexItem::TABLE_SIZE);
        m_items.push_back(item);
    }
    // A layout needs at least 27 blocks (24 reserved, one level-2, one level-1 and one data
    // block), so the first 24 entries exist here.
    for (int r = 0; r < RESERVED_BLOCKS; ++r) {
        m_blockSet->removeBlock(blocks[size_t(r)]);
    }
    for (const Sptr<IndexItem>& item : m_items) {
        m_blockSet->removeBlock(item->getBlockNo());
    }
    CPLOG(7, "After create Level-1(info) table, there are %d blocks remained", m_blockSet->getBlocksCount());
    return 0;
}

Sptr<schema::BaseAddress> IndexTable::addressOf(int block, int page) const
{
    TESSOR_ASSERT(m_device->getCurrentPlaneInfo());
    // In block mode a table's block is a multi-plane block, and the table
    // lies on its first plane of the first chip and interleave, where the
    // firmware booted from the block-mode table reads the block's first pages.
    const int flashBlock =
        PlaneLayout::isBlockModeMultiPlane(m_device) ? block * m_device->getCurrentPlaneInfo()->getPlanePerChip() : block;
    // Example: in block mode with 2 planes per chip, set block 5 becomes flash block 10; the
    // sector is the set's start sector.
    return Sptr<schema::BaseAddress>(new schema::BaseAddress(m_device, flashBlock, page, m_blockSet->getStartSector()));
}

Sptr<schema::BaseAddress> IndexTable::itemAddress(const Sptr<IndexItem>& item) const
{
    TESSOR_ASSERT(m_device->getCurrentPlaneInfo());
    Sptr<schema::BaseAddress> address = item->getAddress();
    TESSOR_ASSERT(address);
    return address;
}

DeviceResult IndexTable::writeItem(schema::UsbDevice* device, int n, const Sptr<IndexItem>& item)
{
    const std::string table = "index table " + std::to_string(n);
    Sptr<schema::BaseAddress> address = itemAddress(item);
    // A nonzero erase status fails the item before anything is written.
    if (device->eraseOneBlock(address) != 0) {
        return device->failed(DeviceCode::INDEX_TABLE_FAILED, "erasing the block of " + table);
    }
    const unsigned char* bytes = item->getTable();
    // Item 0, the level-1 table, goes through writeL1IndexTable with the set number on the oldest
    // firmware or on a device that is not single-plane. Level-2 tables and the other cases take a
    // plain one-sector write.
    if (n == 0 && (isFirmware240(device) || !PlaneLayout::isSinglePlane(device))) {
        CPLOG(7, "The first index table of 6706 are write to %s", address->logData());
        if (device->writeL1IndexTable(address, setNo(), bytes) != 0) {
            CPLOG(3, "Write Block on %d for index table for device %s failed", address->getBlockNo(),
                device->getName());
            return device->failed(DeviceCode::INDEX_TABLE_FAILED, "writing " + table);
        }
        return DeviceResult::success();
    }
    CPLOG(7, "Index table %d are write to %s", n, address->logData());
    std::vector<TlcPartnerPages::Address> ownPages;
    for (const Sptr<IndexItem>& other : m_items) {
        ownPages.push_back(other->getAddress());
    }
    // All items' addresses go to duplicateOf together with this one. A partner, when there is one,
    // is written before the item's own page; otherwise only the own page is written.
    if (TlcPartnerPages::Address partner = TlcPartnerPages::duplicateOf(device, ownPages, address)) {
        // The partner copy is not checked; the item's own write is.
        (void)device->writeFlashSectors(partner, 1, bytes);
    }
    if (device->writeFlashSectors(address, 1, bytes) != 0) {
        CPLOG(3, "Write Block on %d for index table for device %s failed", address->getBlockNo(), device->getName());
        return device->failed(DeviceCode::INDEX_TABLE_FAILED, "programming " + table);
    }
    return DeviceResult::success();
}

DeviceResult IndexTable::writeFlash(schema::UsbDevice* device)
{
    for (int n = 0; n < static_cast<int>(m_items.size()); ++n) {
        // n is the item's position, which picks the level-1 write path in writeItem.
        TESSOR_HAND_ON(writeItem(device, n, m_items[n]));
    }
    return DeviceResult::success();
}

DeviceResult IndexTable::validateFlash(schema::UsbDevice* device)
{
    for (int n = 0; n < static_cast<int>(m_items.size()); ++n) {
        Sptr<schema::BaseAddress> address = itemAddress(m_items[n]);
        const unsigned char* read = device->readFlashSectors(address, 1);
        if (read == nullptr) {
            CPLOG(3, "Read Block from %d for index table for device %s failed", address->getBlockNo(),
                device->getName());
            return device->failed(DeviceCode::INDEX_TABLE_FAILED, "reading index table " + std::to_string(n) + " back");
        }
        // Only TABLE_SIZE bytes are compared; the first failed read or mismatch ends the check,
        // leaving later items unchecked.
        if (std::memcmp(read, m_items[n]->getTable(), IndexItem::TABLE_SIZE) != 0) {
            CPLOG(3, "Index Table %d validate failed", n);
            schema::SystemInfo::debugBuffer(read, IndexItem::TABLE_SIZE, "Read out Index Table");
            return DeviceResult::failure(DeviceCode::INDEX_TABLE_FAILED, "index table " + std::to_string(n) +
                                                             " read back differs from it");
        }
        CPLOG(5, "Index Table %d validate OK", n);
    }
    return DeviceResult::success();
}

}  // namespace Tessor::usb
