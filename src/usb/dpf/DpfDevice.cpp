/*
 * Coordinates one device's photo-frame content. init builds the writers in a fixed order: the
 * configuration table, the menu areas, photos, photo state, photo address table, books, e-book
 * directory and movie; getDpfCmd finds a writer by its area type. setDpfConfig snapshots the
 * settings and loads the groups to write, and allocateAddress reserves blocks for each area from
 * the device's block bitmap in the same order. finish then lays out the tables, and writeFlash
 * writes the areas in list order, stopping at the first failure. The photo address table and the
 * e-book directory read the blocks of the photo and book areas, so allocation must come before
 * finish.
 */
#include "usb/dpf/DpfDevice.h"

#include <utility>

#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/SystemInfo.h"
#include "schema/data/BaseAddress.h"
#include "schema/device/UsbDevice.h"
#include "schema/dpf/DpfConfig.h"
#include "schema/dpf/DpfDataFactory.h"
#include "schema/state/BaseState.h"
#include "schema/state/DeviceStateType.h"
#include "usb/cmd/BlockBitmap.h"
#include "usb/cmd/SectorBitmap.h"
#include "usb/dpf/DpfCfgTable.h"
#include "usb/dpf/DpfCmdEbookDirectory.h"
#include "usb/dpf/DpfCmdItem.h"
#include "usb/dpf/DpfCmdPhotoAddress.h"
#include "usb/dpf/DpfCmdPhotoState.h"
#include "usb/dpf/DpfLimits.h"

namespace Tessor::schema {

using usb::DpfCmd;
using usb::DpfCmdItem;

namespace {

// The area sizes that do not depend on the files: a photo is 64 sectors,
// the e-book area 65536 sectors and the movie area 1024 sectors.
constexpr int kBookAreaSectors = 65536;
constexpr int kMovieAreaSectors = 1024;
constexpr int kContentSectors = 64;

}  // namespace

DpfDevice::DpfDevice(UsbDevice* device, const std::string& name) : BaseCmdData(device, name)
{
    TESSOR_ASSERT(device != nullptr);
}

// Takes nothing from the buffer; the object is named DpfDevice.
DpfDevice::DpfDevice(UsbDevice* device, const unsigned char* /*raw*/) : DpfDevice(device, "DpfDevice") {}

DpfDevice::~DpfDevice() = default;

int DpfDevice::init()
{
    TESSOR_ASSERT(m_device != nullptr);
    // Clearing first lets init run again without duplicates; otherwise getDpfCmd would keep
    // returning the older writers.
    m_writers.clear();
    m_cfgTable = Sptr<usb::DpfCfgTable>(new usb::DpfCfgTable(m_device, "DefaultDpfCfgTable"));
    // Being first, the configuration table is finished and written before the photo state table
    // that copies its head.
    m_writers.push_back(m_cfgTable);
    const DpfDataFactory::Snapshot menus = DpfDataFactory::instance()->current();
    for (int type = ADDRESS_MENU_FIRST; type <= ADDRESS_MENU_LAST; ++type) {
        Sptr<DpfDataGroup> group = DpfDataFactory::groupOf(menus, static_cast<PHOTO_ADDRESS_T>(type));
        TESSOR_ASSERT(group);
        m_writers.push_back(Sptr<DpfCmd>(new DpfCmdItem(m_device, group->getName(), static_cast<PHOTO_ADDRESS_T>(type))));
    }
    // Needs the menu writers added above, because setDataGroup asserts there is a writer for each
    // group's type.
    takeMenuGroups(menus);
    m_writers.push_back(Sptr<DpfCmd>(new DpfCmdItem(m_device, "Photos", ADDRESS_PHOTOS)));
    m_writers.push_back(Sptr<DpfCmd>(new usb::DpfCmdPhotoState(m_device, "PhotoState")));
    m_writers.push_back(Sptr<DpfCmd>(new usb::DpfCmdPhotoAddress(m_device, "PhotoAddress")));
    m_writers.push_back(Sptr<DpfCmd>(new DpfCmdItem(m_device, "Books", ADDRESS_BOOKS)));
    m_writers.push_back(Sptr<DpfCmd>(new usb::DpfCmdEbookDirectory(m_device, "EBookDirectory")));
    m_writers.push_back(Sptr<DpfCmd>(new DpfCmdItem(m_device, "Movies", ADDRESS_MOVIES)));
    // Default settings until setDpfConfig replaces them; allocateAddress reads the photo maximum
    // from whichever is current.
    m_config = Sptr<DpfConfig>(new DpfConfig("DefaultDpfCfg"));
    return 0;
}

Sptr<DpfDataGroup> DpfDevice::loadGroup(const std::string& name, PHOTO_ADDRESS_T type, const char* item,
                                        const std::vector<std::string>& files)
{
    Sptr<DpfDataGroup> group(new DpfDataGroup(name, type));
    for (const std::string& file : files) {
        CPLOG(7, "add %s : %s", item, file.c_str());
        // Every file is declared at kContentSectors sectors, whichever group it belongs to.
        group->addOneFile(item, file, kContentSectors);
    }
    return group;
}

void DpfDevice::takeMenuGroups(const DpfDataFactory::Snapshot& menus)
{
    for (int type = ADDRESS_MENU_FIRST; type <= ADDRESS_MENU_LAST; ++type) {
        Sptr<DpfDataGroup> group = DpfDataFactory::groupOf(menus, static_cast<PHOTO_ADDRESS_T>(type));
        TESSOR_ASSERT(group);
        CPLOG(7, "get Data Group with Address Type of : %s(%d), need %d sectors", group->getName(), type,
              group->getTotalSectors());
        setDataGroup(group);
    }
}

void DpfDevice::setDpfConfig(const Sptr<DpfConfig>& config)
{
    // A device takes its settings with its content when it starts; the run's
    // later setting updates carry the pages' live settings, which may have
    // changed since, and would pair new settings with the old photos.
    Sptr<BaseState> state = m_device->getState();
    // A device without a state takes the settings; one with a state takes them only while it
    // waits.
    if (state && state->getStateType() != STATE_WAIT) {
        CPLOG(7, "%s keeps the photo-frame settings it started with", m_device->getName());
        return;
    }
    // The pages go on editing theirs while this device is produced.
    m_config = config->snapshot();
    CPLOG(7, "Set DpfConfig as : %s", config->getName());
    // Without a state, only the settings are kept and no groups are loaded.
    if (!state) {
        return;
    }
    // Menus are taken afresh, and each setDataGroup after this replaces the group of its own area
    // type.
    takeMenuGroups(DpfDataFactory::instance()->current());
    setDataGroup(loadGroup("EBookData", ADDRESS_BOOKS, "EBook", m_config->getBooks()));
    setDataGroup(loadGroup("PhotosData", ADDRESS_PHOTOS, "Photo", m_config->getPhotos()));
    setDataGroup(loadGroup("LogoMoviesData", ADDRESS_MOVIES, "Movie", m_config->getMovies()));
}

Sptr<DpfCmd> DpfDevice::getDpfCmd(PHOTO_ADDRESS_T type) const
{
    for (const Sptr<DpfCmd>& writer : m_writers) {
        // The first writer of the type in list order is returned.
        if (writer->getType() == type) {
            return writer;
        }
    }
    CPLOG(4, "DpfCmd with address type of '%d' is not found", type);
    // A type with no writer logs, asserts and yields an empty pointer.
    TESSOR_ASSERT(false);
    return Sptr<DpfCmd>();
}

Sptr<DpfCmdItem> DpfDevice::getDpfCmdItem(PHOTO_ADDRESS_T type) const
{
    // The assert requires the type's writer to be a data-file item, not one of the tables.
    Sptr<DpfCmdItem> item = getDpfCmd(type);
    TESSOR_ASSERT(item);
    return item;
}

void DpfDevice::setDpfAddress(PHOTO_ADDRESS_T type, const Sptr<BaseAddress>& address)
{
    getDpfCmd(type)->setAddress(address);
}

// Empty until the area is allocated; finish uses this to detect a device with no areas.
Sptr<BaseAddress> DpfDevice::getDpfAddress(PHOTO_ADDRESS_T type) const { return getDpfCmd(type)->getAreaBlock(0); }

void DpfDevice::setDataGroup(const Sptr<DpfDataGroup>& group)
{
    getDpfCmdItem(group->getAddressType())->setDataGroup(group);
}

Sptr<DpfDataGroup> DpfDevice::getDataGroup(PHOTO_ADDRESS_T type) const { return getDpfCmdItem(type)->getDataGroup(); }

int DpfDevice::blocksFor(int sectors) const
{
    // Rounds up: 65536 e-book sectors at 480 sectors per block need 137 blocks.
    return ceilDivide(sectors, DpfCmd::sectorsPerAreaBlock(m_device));
}

DeviceResult DpfDevice::allocate(PHOTO_ADDRESS_T type, int blocks, usb::BlockBitmap& bitmap)
{
    Sptr<BaseAddress> area = bitmap.allocateBlockAddresses(blocks);
    if (!area) {
        // The two single-block photo tables get their own log messages; the returned cause has the
        // same form for every area.
        if (type == ADDRESS_PHOTO_STATE) {
            CPLOG(3, "Address for Map State Table of Dpf Photos is not validate address, allocate address failed");
        } else if (type == ADDRESS_PHOTO_MAP) {
            CPLOG(3, "Address for Map Address Table of Dpf Photos is not validate address, allocate address failed");
        } else {
            CPLOG(3, "No %d blocks are left for photo-frame area %d", blocks, type);
        }
        // getAllocatedBlocks counts only the areas that already have addresses, so the message
        // shows what the earlier areas used.
        return DeviceResult::failure(DeviceCode::DPF_ADDRESS_FAILED,
                                     "photo-frame area " + std::to_string(type) + " needs " + std::to_string(blocks) +
                                         " good blocks; the areas before it took " +
                                         std::to_string(getAllocatedBlocks()) + " of the " +
                                         std::to_string(m_goodBlocks) + " good blocks the flash had left");
    }
    setDpfAddress(type, area);
    return DeviceResult::success();
}

DeviceResult DpfDevice::allocateAddress()
{
    CPLOG(7, "Allocate dpf address");
    const int maxPhotos = static_cast<int>(m_config->getMaxImagesCount());
    // Photo area: one slot of kPhotoSectors sectors for each photo the settings allow, rounded up
    // to whole blocks.
    m_photoBlocks = blocksFor(usb::kPhotoSectors * maxPhotos);
    // Photo map: four bytes per photo in whole sectors, the same count DpfCmdPhotoAddress reports
    // for writing.
    m_photoMapBlocks = blocksFor(ceilDivide(4 * maxPhotos, SECTOR_BYTES));
    m_bookBlocks = blocksFor(kBookAreaSectors);
    const int movieBlocks = blocksFor(kMovieAreaSectors);
    m_menuBlocks = 0;
    Sptr<usb::SectorBitmap> sectors = m_device->getSectorBitmap();
    TESSOR_ASSERT(sectors);
    Sptr<usb::BlockBitmap> bitmap = sectors->getBlockBitmap();
    TESSOR_ASSERT(bitmap);
    // Taken before any allocation, so failure messages compare against what the flash had at the
    // start.
    m_goodBlocks = bitmap->getValideBlocks();
    m_flashBlocks = bitmap->getBlockLen();
    // Areas are allocated in the writers' order. The first failure returns at once, and areas
    // already given blocks keep them.
    TESSOR_HAND_ON(allocate(ADDRESS_CFG_TABLE, 1, *bitmap));
    for (int type = ADDRESS_MENU_FIRST; type <= ADDRESS_MENU_LAST; ++type) {
        Sptr<DpfDataGroup> group = getDataGroup(static_cast<PHOTO_ADDRESS_T>(type));
        TESSOR_ASSERT(group);
        // Sized by the files as they are, which may exceed what was declared.
        const int blocks = blocksFor(group->getStoredSectors());
        // Summed only for the logs below.
        m_menuBlocks += blocks;
        TESSOR_HAND_ON(allocate(static_cast<PHOTO_ADDRESS_T>(type), blocks, *bitmap));
    }
    const std::pair<PHOTO_ADDRESS_T, int> areas[] = {{ADDRESS_PHOTOS, m_photoBlocks},   {ADDRESS_PHOTO_STATE, 1},
                                                     {ADDRESS_PHOTO_MAP, m_photoMapBlocks}, {ADDRESS_BOOKS, m_bookBlocks},
                                                     {ADDRESS_BOOK_DIRECTORY, 1},          {ADDRESS_MOVIES, movieBlocks}};
    // The remaining areas in the writers' order; the state table and the directory take one block
    // each.
    for (const auto& [type, blocks] : areas) {
        TESSOR_HAND_ON(allocate(type, blocks, *bitmap));
    }
    CPLOG(7, "%d blocks for Menu; %d blocks for Photo; %d blocks for Ebook; %d blocks for Movie", m_menuBlocks,
          m_photoBlocks, m_bookBlocks, movieBlocks);
    CPLOG(7, "Total %d blocks for DPF", m_menuBlocks + m_photoBlocks + m_photoMapBlocks + m_bookBlocks + movieBlocks + 2);
    return DeviceResult::success();
}

// Sums every writer's blocks; a writer without an address counts zero.
int DpfDevice::getAllocatedBlocks() const
{
    int blocks = 0;
    for (const Sptr<DpfCmd>& writer : m_writers) {
        blocks += writer->getAreaBlocks();
    }
    return blocks;
}

std::string DpfDevice::describeAllocation() const
{
    const auto blocksOf = [this](PHOTO_ADDRESS_T type) { return getDpfCmd(type)->getAreaBlocks(); };
    int menus = 0;
    for (int type = ADDRESS_MENU_FIRST; type <= ADDRESS_MENU_LAST; ++type) {
        menus += blocksOf(static_cast<PHOTO_ADDRESS_T>(type));
    }
    // The four table areas, each sized apart from the content.
    const int tables = blocksOf(ADDRESS_CFG_TABLE) + blocksOf(ADDRESS_PHOTO_STATE) + blocksOf(ADDRESS_PHOTO_MAP) +
                       blocksOf(ADDRESS_BOOK_DIRECTORY);
    return "the photo-frame areas take " + std::to_string(getAllocatedBlocks()) + " blocks (menus " +
           std::to_string(menus) + ", photos " + std::to_string(blocksOf(ADDRESS_PHOTOS)) + " for " +
           std::to_string(m_config->getMaxImagesCount()) + " photos, e-books " +
           std::to_string(blocksOf(ADDRESS_BOOKS)) + ", movie " + std::to_string(blocksOf(ADDRESS_MOVIES)) +
           ", their tables " + std::to_string(tables) + ") of the " + std::to_string(m_flashBlocks) +
           " the flash has, " + std::to_string(m_goodBlocks) + " of them good";
}

bool DpfDevice::parsePhotoCfg(const std::vector<unsigned char>& sector)
{
    // Shorter input is refused before reverseSerialize, which takes a whole sector.
    if (sector.size() < SECTOR_BYTES) {
        CPLOG(3, "A photo-frame configuration table is a sector of %d bytes, not %d", SECTOR_BYTES,
              static_cast<int>(sector.size()));
        return false;
    }
    // reverseSerialize takes a mutable pointer, and 0 is its only success.
    return m_cfgTable->reverseSerialize(const_cast<unsigned char*>(sector.data())) == 0;
}

DeviceResult DpfDevice::finish(UsbDevice* device)
{
    // Nothing allocated, e.g. when allocation never ran, is not treated as a failure here.
    if (!getDpfAddress(ADDRESS_CFG_TABLE)) {
        CPLOG(4, "%s: the photo-frame areas are not allocated, nothing to finish", device->getName());
        return DeviceResult::success();
    }
    CPLOG(7, "%s update %s", device->getName(), m_cfgTable->getName());
    // The configuration table is finished here before the loop, and again inside it as the first
    // writer.
    DeviceResult result = m_cfgTable->finish(device);
    // Every writer is finished: each that refuses remembers it for its write.
    for (const Sptr<DpfCmd>& writer : m_writers) {
        CPLOG(7, "%s update %s", device->getName(), writer->getName());
        if (DeviceResult finished = writer->finish(device); !finished.ok()) {
            CPLOG(3, "%s: %s cannot be laid out", device->getName(), writer->getName());
            // Later writers still finish, and the last refusal is the one returned.
            result = std::move(finished);
        }
    }
    return result;
}

DeviceResult DpfDevice::writeFlash(UsbDevice* device)
{
    for (const Sptr<DpfCmd>& writer : m_writers) {
        CPLOG(7, "%s %s write to flash.....", device->getName(), writer->getName());
        if (DeviceResult written = writer->writeFlash(device); !written.ok()) {
            CPLOG(3, "%s %s write to flash Failed", device->getName(), writer->getName());
            // Writers after the failed one are not written; the cause names the area type and the
            // writer.
            return written.within("area " + std::to_string(writer->getType()) + " (" + writer->getName() + ")");
        }
    }
    return DeviceResult::success();
}

void DpfDevice::debug()
{
    m_config->debug();
    SystemInfo::debug("DPF Device Debug Info :");
}

}  // namespace Tessor::schema
