// One device's photo-frame content: a writer per flash area, the run's
// photo-frame configuration, the blocks of every area and the writing of
// them all during the low-level format.
#pragma once

#include <string>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/data/BaseCmdData.h"
#include "schema/dpf/DpfDataFactory.h"
#include "schema/dpf/DpfDataGroup.h"
#include "schema/dpf/PhotoAddress.h"

namespace Tessor::usb {
class BlockBitmap;
class DpfCfgTable;
class DpfCmd;
class DpfCmdItem;
}  // namespace Tessor::usb

namespace Tessor::schema {

class BaseAddress;
class DpfConfig;

class DpfDevice : public BaseCmdData {
public:
    // The device must not be null.
    DpfDevice(UsbDevice* device, const std::string& name);
    // Named "DpfDevice"; nothing is taken from the buffer.
    DpfDevice(UsbDevice* device, const unsigned char* raw);
    ~DpfDevice() override;

    // Creates the 36 writers and the default configuration; 0.
    int init() override;
    void debug() override;
    // Finishes the table and every writer; one that cannot be laid out fails
    // with DeviceCode::DPF_DATA_WRITE_FAILED, as its write will.
    DeviceResult finish(UsbDevice* device) override;
    int myInit() override { return 0; }

    // Keeps a snapshot of `config`. In the waiting state it also takes the
    // menu groups as their files are now and rebuilds the photo, book and
    // movie groups; once the device has left it, what it took is kept.
    void setDpfConfig(const Sptr<DpfConfig>& config);
    Sptr<DpfConfig> getDpfConfig() const { return m_config; }
    Sptr<usb::DpfCfgTable> getCfgTable() const { return m_cfgTable; }
    Sptr<usb::DpfCmd> getDpfCmd(PHOTO_ADDRESS_T type) const;
    Sptr<usb::DpfCmdItem> getDpfCmdItem(PHOTO_ADDRESS_T type) const;
    void setDpfAddress(PHOTO_ADDRESS_T type, const Sptr<BaseAddress>& address);
    // The address of the area's first block.
    Sptr<BaseAddress> getDpfAddress(PHOTO_ADDRESS_T type) const;
    void setDataGroup(const Sptr<DpfDataGroup>& group);
    Sptr<DpfDataGroup> getDataGroup(PHOTO_ADDRESS_T type) const;
    // Takes the blocks of every area from the device's block bitmap; fails
    // with DeviceCode::DPF_ADDRESS_FAILED, naming the area, when they run out.
    DeviceResult allocateAddress();
    // The blocks the areas hold now.
    int getAllocatedBlocks() const;
    // What the areas took against what the flash offered, area by area, for
    // a report: "the photo-frame areas take 807 blocks (menus 31, photos 512
    // for 2048 photos, ...) of the 1024 the flash has, 1022 of them good".
    std::string describeAllocation() const;
    // Writes every area in order; fails with DeviceCode::DPF_DATA_WRITE_FAILED
    // at the first that fails, naming the area.
    DeviceResult writeFlash(UsbDevice* device) override;
    // Reads the device's frame back from its configuration table sector
    // (see DpfCfgTable::reverseSerialize); false for less than a sector.
    [[nodiscard]] bool parsePhotoCfg(const std::vector<unsigned char>& sector);
    int reset() { return 0; }

private:
    // The blocks an area of `sectors` sectors needs (at least one is given).
    int blocksFor(int sectors) const;
    void takeMenuGroups(const DpfDataFactory::Snapshot& menus);
    DeviceResult allocate(PHOTO_ADDRESS_T type, int blocks, usb::BlockBitmap& bitmap);
    static Sptr<DpfDataGroup> loadGroup(const std::string& name, PHOTO_ADDRESS_T type, const char* item,
                                        const std::vector<std::string>& files);

    std::vector<Sptr<usb::DpfCmd>> m_writers;
    Sptr<usb::DpfCfgTable> m_cfgTable;
    int m_menuBlocks = 0;
    int m_photoBlocks = 0;
    int m_photoMapBlocks = 0;
    int m_bookBlocks = 0;
    int m_goodBlocks = 0;  // in the block bitmap when the areas were first taken
    int m_flashBlocks = 0;  // all of the bitmap's, good or not
    Sptr<DpfConfig> m_config;
};

}  // namespace Tessor::schema
