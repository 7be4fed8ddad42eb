#include "usb/profile/ProfileUser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "core/CodePage.h"
#include "schema/device/VolumeLabel.h"
#include "usb/profile/uniSerialNO.h"

namespace Tessor::usb {

using Tessor::schema::ConfigInfo;
using Tessor::schema::DeviceCode;
using Tessor::schema::PartInfo;
using Tessor::schema::ScanConfig;
using Tessor::schema::uniSerialNO;
using Tessor::schema::VolumeLabel;

ProfileUser::ProfileUser(const std::string& section)
    : BaseProfile(section), m_configInfo(new ConfigInfo())
{
    memset(&m_record, 0, sizeof m_record);
    m_fileName = Tessor::schema::UsbConfiguration::instance()->getUserFileName();
    // Decode fails only on a bad key table.
    (void)decode(m_fileName, m_sectionName, &m_record, &UserProfileFields);
    m_refusal = refusedValue(m_fileName, m_sectionName, &UserProfileFields);
    buildConfigInfo();
}

void ProfileUser::buildConfigInfo()
{
    ConfigInfo& info = *m_configInfo;
    info.setPassword(m_record.password);
    info.setProductCode(m_record.productCode);
    info.setProductString(m_record.productString);
    info.setVendorCode(m_record.vendorCode);
    info.setVendorString(m_record.vendorString);
    info.setSnMode(m_record.snGenMode);
    info.setSerialNoLabel(m_record.serialNoLabel);
    const uint32_t packed = static_cast<uint32_t>(m_record.serialNumber);
    if (m_refusal.empty() && !Tessor::schema::isPackedSerialNumber(packed)) {
        // Named as written: -1 and 4294967295 are one pattern.
        m_refusal = m_fileName + ": [" + m_sectionName + "] SerialNumber=" +
                    writtenValue(m_fileName, m_sectionName, "SerialNumber").value_or(std::to_string(packed)) +
                    " is not a start number of at most eight digits in its packed form";
    }
    Sptr<uniSerialNO> numbers(new uniSerialNO(Tessor::schema::unpackSerialNumber(packed)));
    // Settings the station does not start with keep nothing.
    if (m_refusal.empty()) {
        m_refusal = numbers->keepIn(m_fileName, m_sectionName);
    }
    info.setSerialNumbers(numbers);
    CPLOG(7, "SerialNo : %u(%u)", packed, packed);

    Sptr<ScanConfig> scan = info.getScanConfig();
    scan->setScanLevel(m_record.scanLevel);
    scan->setScanPriority(m_record.scanPriority);
    scan->setScanTimes(m_record.scanTimes);
    scan->setAutoMode(m_record.autoScanMode);
    scan->setScanMode(m_record.scanMode);
    scan->setScanSpeed(m_record.speed);
    scan->setEccStatus(m_record.eccStatus != 0);
    scan->setEccBytes(m_record.eccBytes);

    info.setLedStatus(m_record.ledStatus);
    info.setLedFreq(m_record.ledFreq);
    info.setUserIsBind(m_record.isBind);
    info.setAutopStart(m_record.autoStart != 0);
    // A station that locks block mode runs without it, whatever its profile holds.
    info.setBlockMode(m_record.blockMode != 0 && !Tessor::schema::UsbConfiguration::instance()->isBlockModeLocked());
    info.setCapacityPolicy(m_record.capacityPolicy);
    info.setRealCapacity(m_record.realCapacity);
    info.setConfigCapacity(m_record.configCapacity);

    for (int n = 0; n < 3; ++n) {
        if (m_record.ptnCapacity[n] <= 0) {
            continue;
        }
        Sptr<PartInfo> part(new PartInfo(m_record.ptnCapacity[n]));
        part->setDiskType(m_record.ptnType[n]);
        part->setIsEncrypted(m_record.ptnEncrypt[n] != 0);
        part->setCapacity(static_cast<uint32_t>(m_record.ptnCapacity[n]));
        part->setCopyPath(m_record.copyPath[n]);
        part->setVolumeLabel(m_record.volumeLabel[n]);
        part->setWriteProtected(m_record.ptnWrProtect[n] != 0);
        if (n == 0) {
            part->setBootType(m_record.bootType);
            part->setHide(m_record.ptnHid0 != 0);
        }
        if (const VolumeLabel label(part->getVolumeLabel()); !label.refusal().empty()) {
            refuse(info, "VolumeLabel", n, part->getVolumeLabel(), label.refusal(), DeviceCode::FILE_SYSTEM_FAILED);
        }
        // Read in GBK as the label is: bytes that are no GBK text (a profile
        // saved in another encoding) would otherwise reach the host as they
        // stand.
        if (std::string readable; !Tessor::CodePage::toUtf8(part->getCopyPath(), &readable)) {
            refuse(info, "CopyPath", n, part->getCopyPath(), "is not a text of the code page (GBK)",
                   DeviceCode::FILE_COPY_FAILED);
        }
        part->setProfileIndex(n);
        info.addPartInfo(part);
    }
}

void ProfileUser::refuse(ConfigInfo& info, const char* key, int partition, const std::string& value,
                         const std::string& why, int code) const
{
    info.refuse(m_fileName + ": " + key + std::to_string(partition) + "=" + value + " " + why, code);
}

namespace {

// Where each place of the profile takes its partition from.
struct Placement {
    // The settings' partition a place is given; none for a place no
    // partition of the settings goes to.
    std::array<Sptr<PartInfo>, 3> parts{};
    // For a place without one: the place of the profile whose unset
    // partition it takes.
    std::array<int, 3> unsetFrom{};
};

// `info`'s partitions at the places of the profile they go to. Each goes
// back to the keys it was read from, so a partition set after an unset one
// keeps its place; partitions the settings put in another order take each
// other's places, in the settings' order, and the unset partitions keep
// theirs. A first partition that would leave the first place, which alone
// holds the boot type and the hidden switch, takes it, and the others the
// places after it in the settings' order: the unset partitions (those
// `read` held set first, as the run had them) then take the places left,
// each in the order of the profile, so every value moves with its
// partition. Partitions of no place of their own are placed in the
// settings' order over what the profile holds there.
Placement placedPartitions(ConfigInfo& info, const UserProfileRecord& read)
{
    std::vector<Sptr<PartInfo>> parts;
    std::vector<int> places;
    for (int i = 0; i < std::min(info.getPartCount(), 3); ++i) {
        parts.push_back(info.getPartInfo(i));
        places.push_back(parts.back()->getProfileIndex());
    }
    std::vector<int> sorted = places;
    std::sort(sorted.begin(), sorted.end());
    const bool own = sorted.empty() || (sorted.front() >= 0 && sorted.back() < 3 &&
                                        std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    const bool firstKept = sorted.empty() || sorted.front() == 0 || (parts[0]->getBootType() == 0 && !parts[0]->getHide());
    Placement placement;
    std::iota(placement.unsetFrom.begin(), placement.unsetFrom.end(), 0);
    if (own && firstKept) {
        for (size_t i = 0; i < parts.size(); ++i) {
            placement.parts[size_t(sorted[i])] = parts[i];
        }
        return placement;
    }
    std::copy(parts.begin(), parts.end(), placement.parts.begin());
    if (own) {
        std::vector<int> unset;
        for (const bool wasSet : {true, false}) {
            for (int place = 0; place < 3; ++place) {
                if ((read.ptnCapacity[place] > 0) == wasSet && std::find(places.begin(), places.end(), place) == places.end()) {
                    unset.push_back(place);
                }
            }
        }
        std::copy(unset.begin(), unset.end(), placement.unsetFrom.begin() + std::ptrdiff_t(parts.size()));
    }
    return placement;
}

}  // namespace

int ProfileUser::setConfigInfo(const Sptr<ConfigInfo>& info)
{
    copyText(m_record.password, sizeof m_record.password, info->getPassword());
    copyText(m_record.productString, sizeof m_record.productString, info->getProductString());
    copyText(m_record.vendorString, sizeof m_record.vendorString, info->getVendorString());
    copyText(m_record.serialNoLabel, sizeof m_record.serialNoLabel, info->getSerialNoLabel());
    m_record.productCode = info->getProductCode();
    m_record.vendorCode = info->getVendorCode();
    m_record.snGenMode = info->getSnMode();

    m_record.autoStart = info->checkAutoStart() ? 1 : 0;
    // The lock is the station's, no change to the profile: its value is kept.
    if (!Tessor::schema::UsbConfiguration::instance()->isBlockModeLocked()) {
        m_record.blockMode = info->checkBlockMode() ? 1 : 0;
    }
    m_record.capacityPolicy = info->getCapacityPolicy();
    m_record.realCapacity = info->getRealCapacity();
    m_record.configCapacity = info->getConfigCapacity();
    m_record.ledStatus = info->getLedStatus();
    m_record.ledFreq = info->getLedFreq();
    m_record.isBind = info->getUserIsBind();

    Sptr<ScanConfig> scan = info->getScanConfig();
    m_record.scanLevel = scan->getScanLevel();
    m_record.scanPriority = scan->getScanPriority();
    m_record.scanTimes = scan->getScanTimes();
    m_record.autoScanMode = scan->getAutoMode();
    m_record.scanMode = scan->getScanMode();
    m_record.speed = scan->getScanSpeed();
    m_record.eccStatus = scan->getEccStatus() ? 1 : 0;
    m_record.eccBytes = scan->getEccBytes();

    const UserProfileRecord read = m_record;
    const Placement placement = placedPartitions(*info, read);
    for (int i = 0; i < 3; ++i) {
        const Sptr<PartInfo>& part = placement.parts[size_t(i)];
        if (!part) {
            // A partition the settings do not use keeps what the profile
            // holds for it (its label, folder and switches), unused: set
            // again, it is as it was.
            const int from = placement.unsetFrom[size_t(i)];
            m_record.ptnType[i] = read.ptnType[from];
            m_record.ptnEncrypt[i] = read.ptnEncrypt[from];
            m_record.ptnWrProtect[i] = read.ptnWrProtect[from];
            m_record.ptnCapacity[i] = std::min(read.ptnCapacity[from], 0);
            memcpy(m_record.copyPath[i], read.copyPath[from], sizeof m_record.copyPath[i]);
            memcpy(m_record.volumeLabel[i], read.volumeLabel[from], sizeof m_record.volumeLabel[i]);
            continue;
        }
        m_record.ptnType[i] = part->getDiskType();
        m_record.ptnEncrypt[i] = part->getIsEncrypted() ? 1 : 0;
        m_record.ptnWrProtect[i] = part->getWriteProtected() ? 1 : 0;
        m_record.ptnCapacity[i] = static_cast<int32_t>(part->getCapacity());
        copyText(m_record.copyPath[i], sizeof m_record.copyPath[i], part->getCopyPath());
        copyText(m_record.volumeLabel[i], sizeof m_record.volumeLabel[i], part->getVolumeLabel());
        if (i == 0) {
            m_record.bootType = part->getBootType();
            m_record.ptnHid0 = part->getHide() ? 1 : 0;
        }
    }
    const Sptr<uniSerialNO> numbers = info->getSerialNumbers();
    if (!numbers) {
        return encode(m_fileName, m_sectionName, &m_record, &UserProfileFields);
    }
    // The start is the counter's next number, stored while no device can
    // take one: a number handed out meanwhile is never written back.
    const bool saved = numbers->keepWith([&](uint32_t next) {
        m_record.serialNumber = static_cast<int32_t>(Tessor::schema::packSerialNumber(next));
        return encode(m_fileName, m_sectionName, &m_record, &UserProfileFields) == 0;
    });
    return saved ? 0 : -1;
}

}  // namespace Tessor::usb
