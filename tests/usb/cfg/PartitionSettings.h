// Run settings built by hand for the partition item's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "schema/base/Sptr.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/PartInfo.h"
#include "usb/ops/UsbProduction.h"
#include "usb/profile/uniSerialNO.h"

// One partition to create; unless set otherwise it is unencrypted and of the removable disk type.
struct PartSetting {
    uint32_t capacity;
    bool encrypted = false;
    int diskType = Tessor::schema::DISK_REMOVABLE;
};

// Builds a ConfigInfo with the given real and configured capacity, a uniSerialNO constructed with
// 1, and one PartInfo per entry of parts, in order. Every partition gets the label "DATA" and the
// copy path "content". An empty parts list gives settings with no partitions.
inline Sptr<Tessor::schema::ConfigInfo> makeSettings(int realCapacity, int configCapacity,
                                                     const std::vector<PartSetting>& parts)
{
    Tessor::usb::installUsbProduction();
    Sptr<Tessor::schema::ConfigInfo> settings(new Tessor::schema::ConfigInfo());
    settings->setRealCapacity(realCapacity);
    settings->setConfigCapacity(configCapacity);
    // As a station hands its counter to its settings.
    settings->setSerialNumbers(Sptr<Tessor::schema::uniSerialNO>(new Tessor::schema::uniSerialNO(1)));
    for (const PartSetting& setting : parts) {
        Sptr<Tessor::schema::PartInfo> part(new Tessor::schema::PartInfo(static_cast<int>(setting.capacity)));
        part->setIsEncrypted(setting.encrypted);
        part->setDiskType(setting.diskType);
        part->setVolumeLabel("DATA");
        part->setCopyPath("content");
        settings->addPartInfo(part);
    }
    return settings;
}
