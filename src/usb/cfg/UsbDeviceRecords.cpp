/*
 * Builds and wires the production records of a USB device. renew gives the device fresh
 * external-code images, its own configuration table and an address factory. bindAddresses later
 * hands each record the place that factory picked, and it needs the table and images from renew.
 * takeSettings copies a new password into both the build information and the table, except in the
 * user function, where the partition record finishes instead. The other members create
 * allocations, DPF configs and DPF devices, or pass values on to the table.
 */
#include "usb/cfg/UsbDeviceRecords.h"

#include <cstring>
#include <string>

#include "schema/base/Assert.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/dpf/DpfConfig.h"
#include "usb/cfg/AddressFactory.h"
#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/CfgPartition.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CfgTableIndex.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cmd/FlagPageBitmap.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/dpf/DpfDevice.h"
#include "usb/profile/FlashInfo.h"

namespace Tessor::usb {

using schema::BaseAddress;
using schema::UsbConfiguration;

void UsbDeviceRecords::renew(schema::UsbDevice& device) const
{
    // The DPF code is made only when DPF is supported; bindAddresses checks the same flag, and
    // also that the DPF code is not null, before giving it an address.
    device.setExternalCode(Sptr<CmdExternalCode>(new CmdExternalCode("ExternalCode", CODE_TYPE_FLASH)));
    if (UsbConfiguration::instance()->isDpfSupport()) {
        device.setDpfCode(Sptr<CmdExternalCode>(new CmdExternalCode("DpfCode", CODE_TYPE_DPF)));
    }
    device.setCfgTable(CfgTable::ownOf(&device));
    device.setAddressFactory(Sptr<AddressFactory>(new AddressFactory(&device)));
}

Sptr<AllocatAddress> UsbDeviceRecords::newAllocation() const { return Sptr<AllocatAddress>(new AllocatAddress()); }

schema::DeviceRecords::FlashShape UsbDeviceRecords::shapeOf(const FlashInfo& flash) const
{
    // The chip info holds the highest interleave and plane numbers, so one is added to each to
    // give counts: a maxPlaneNum of 1 gives 2 planes.
    return {flash.getDiskInfo(), flash.getChipInfo()->maxIntlvNum + 1, flash.getChipInfo()->maxPlaneNum + 1};
}

bool UsbDeviceRecords::tableDisk(const CfgTable& table, Sptr<schema::DiskInfo>& disk) const
{
    // A chip set without a table layout has no flash record to take from.
    if (!table.getFlashCtrl()) {
        return false;
    }
    disk = table.getFlashCtrl()->getDiskInfo();
    return true;
}

schema::DeviceResult UsbDeviceRecords::takeSettings(schema::UsbDevice& device,
                                                   const schema::ConfigInfo& settings) const
{
    Sptr<CfgTable> table = device.getCfgTable();
    // Without a partition record, nothing is taken and the call still succeeds.
    if (!table->getPartitionCtrl()) {
        return schema::DeviceResult::success();
    }
    if (UsbConfiguration::instance()->getCurrentFunction() == schema::FUNCTION_USER) {
        CPLOG(7, "update LUN info");
        return table->getPartitionCtrl()->finish(&device);
    }
    // The password is cut to PASSWORD_MAX characters before it goes into either field.
    std::string password = settings.getNewPassword().substr(0, schema::UsbDevice::PASSWORD_MAX);
    char* tablePassword = table->getCfgTblInfo()->password;
    // Both fields are cleared first, so a shorter password leaves nothing of
    // the previous one behind.
    table->getBuildInfo()->setPassword(password);
    std::memset(tablePassword, 0, sizeof table->getCfgTblInfo()->password);
    std::memcpy(tablePassword, password.data(), password.size());
    return schema::DeviceResult::success();
}

void UsbDeviceRecords::takeMp3(CfgTable& table, const Sptr<schema::Mp3Config>& config) const
{
    table.setMp3CfgTable(config);
}

void UsbDeviceRecords::bindAddresses(schema::UsbDevice& device, AddressFactory& factory) const
{
    Sptr<PageBitmap> pages = device.getPageBitmap();
    // The page bitmap gets its address before the flag bitmap is built over it, and the flag
    // bitmap is set on the device before it gets its own address.
    pages->setAddress(factory.getPageBitmapAddress());
    Sptr<FlagPageBitmap> flags(new FlagPageBitmap(pages));
    device.setFlagBitmap(flags);
    flags->setAddress(factory.getFlagTableAddress());
    device.getExternalCode()->setAddress(factory.getExternalCodeAddress());
    Sptr<CmdExternalCode> dpfCode = device.getDpfCode();
    if (UsbConfiguration::instance()->isDpfSupport() && dpfCode) {
        dpfCode->setAddress(factory.getDpfCodeAddress());
    }
    Sptr<CfgTable> table = device.getCfgTable();
    table->setAddress(factory.getCfgTableAddress());
    // A new CfgTableIndex is made on every binding and replaces whatever index the device held.
    Sptr<CfgTableIndex> index(new CfgTableIndex(&device));
    device.setCfgTableIndex(index);
    Sptr<BaseAddress> indexAddress = factory.getCfgTableIndexAddress();
    index->setAddress(indexAddress);
    // The factory may return null addresses, in which case the log prints an empty place instead
    // of calling logData.
    CPLOG(7, "CfgTableIndex at %s", indexAddress ? indexAddress->logData() : "");
    Sptr<BaseAddress> buildInfoAddress = factory.getBuildInfoAddress();
    // The build information is reached through the table, so renew must have set the table first.
    table->getBuildInfo()->setAddress(buildInfoAddress);
    CPLOG(7, "BuildInfo at %s", buildInfoAddress ? buildInfoAddress->logData() : "");
}

void UsbDeviceRecords::logSector(const void* sector, int length, const char* title) const
{
    CfgTable::dumpSector(sector, length, title);
}

Sptr<schema::DpfConfig> UsbDeviceRecords::newDpfConfig() const
{
    return Sptr<schema::DpfConfig>(new schema::DpfConfig("DefaultDpfConfig"));
}

void UsbDeviceRecords::makeDpfDevice(schema::UsbDevice& device) const
{
    Sptr<schema::DpfDevice> content(new schema::DpfDevice(&device, "DpfDevice"));
    // The device holds the DPF device before init runs on it.
    device.setDpfDevice(content);
    content->init();
}

void UsbDeviceRecords::takeDpfConfig(schema::DpfDevice& content, const Sptr<schema::DpfConfig>& config) const
{
    content.setDpfConfig(config);
}

}  // namespace Tessor::usb
