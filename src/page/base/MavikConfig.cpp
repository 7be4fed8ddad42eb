/*
 * Keeps the run settings as a shared ConfigInfo behind m_settingsMutex. They are always installed
 * as a private copy, together with the count of leading active partitions. The constructor picks
 * the source once: the UI manager's settings when the factory function is current, otherwise empty
 * ones. Pages edit the held object in place, and commitConfigInfo passes a further copy to the UI
 * manager.
 */
#include "page/base/MavikConfig.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/ui/UiInterfaceMgr.h"
#include "usb/profile/BaseProfile.h"
#include "usb/profile/UserProfileRecord.h"
#include "utils/AnsiText.h"

namespace Tessor::page {

using schema::ConfigInfo;

namespace {

constexpr char PROFILE_SECTION[] = "SettingInformation";

}  // namespace

MavikConfig::MavikConfig(schema::UiInterfaceMgr* uiMgr) : m_uiMgr(uiMgr)
{
    flashInfo = Sptr<usb::FlashInfo>(new usb::FlashInfo());
    flashInfo->getChipInfo()->PartNumber[0] = '\0';
    m_fromProfile = schema::UsbConfiguration::instance()->getCurrentFunction() == schema::FUNCTION_FACTORY;
    setConfigInfo(m_fromProfile ? m_uiMgr->getConfigInfo() : Sptr<ConfigInfo>(new ConfigInfo()));
    // If the folder cannot be read, the failure is logged and m_workDir stays empty.
    char folder[PATH_MAX] = {};
    if (::getcwd(folder, sizeof(folder)) == nullptr) {
        CPLOG(3, "GetCurrentDirectory failed : %s", std::strerror(errno));
    } else {
        m_workDir = folder;
    }
    getConfigInfo()->debug();
}

void MavikConfig::setConfigInfo(const Sptr<ConfigInfo>& info)
{
    info->debug();
    Sptr<ConfigInfo> copy(new ConfigInfo(info));
    // Counting stops at the first missing or zero-sized partition, so capacities 100, 0, 50 give
    // 1.
    int active = 0;
    while (active < copy->getPartCount()) {
        Sptr<schema::PartInfo> part = copy->getPartInfo(active);
        if (!part || part->getCapacity() == 0) {
            break;
        }
        ++active;
    }
    CPLOG(7, "Active Partition number is %d", active);
    // The copy and its count are built outside the mutex and installed together under it.
    Threads::Lock guard(m_settingsMutex);
    m_settings = copy;
    m_activePartitions = active;
}

Sptr<ConfigInfo> MavikConfig::getConfigInfo() const
{
    Threads::Lock guard(m_settingsMutex);
    return m_settings;
}

void MavikConfig::setAutoStart(bool on)
{
    // Changes the held object itself, so every holder of the same Sptr sees the new flag.
    Threads::Lock guard(m_settingsMutex);
    m_settings->setAutopStart(on);
}

bool MavikConfig::checkAutoStart() const
{
    Threads::Lock guard(m_settingsMutex);
    return m_settings->checkAutoStart();
}

std::string MavikConfig::commitConfigInfo()
{
    // A copy goes to the UI manager, so edits made after the commit do not reach it until the next
    // commit.
    m_uiMgr->setConfigInfo(Sptr<ConfigInfo>(new ConfigInfo(getConfigInfo())));
    return m_uiMgr->updateConfig();
}

Sptr<schema::PartInfo> MavikConfig::idlePartition(int index) const
{
    // Only indexes 0 to 2, and only settings taken from the profile, can have an idle partition.
    if (!m_fromProfile || index < 0 || index >= 3) {
        return Sptr<schema::PartInfo>();
    }
    usb::UserProfileRecord record{};
    const std::string& file = schema::UsbConfiguration::instance()->getUserFileName();
    // A profile that fails to decode, or a partition whose size is positive, gives none.
    if (schema::BaseProfile::decode(file, PROFILE_SECTION, &record, &usb::UserProfileFields) != 0 ||
        record.ptnCapacity[index] > 0) {
        return Sptr<schema::PartInfo>();
    }
    Sptr<schema::PartInfo> part(new schema::PartInfo(0));
    part->setDiskType(record.ptnType[index]);
    part->setIsEncrypted(record.ptnEncrypt[index] != 0);
    part->setWriteProtected(record.ptnWrProtect[index] != 0);
    part->setCopyPath(record.copyPath[index]);
    part->setVolumeLabel(record.volumeLabel[index]);
    // The boot type and hidden flag exist once in the profile and belong to partition 0.
    if (index == 0) {
        part->setBootType(record.bootType);
        part->setHide(record.ptnHid0 != 0);
    }
    return part;
}

// Taken by the pages, not by the accessors here, which use m_settingsMutex instead.
void MavikConfig::lock()
{
    CPLOG(7, "Locking UIConfig Object");
    m_lock.lock();
}

void MavikConfig::unlock()
{
    CPLOG(7, "UnLocking UIConfig Object");
    m_lock.unlock();
}

void MavikConfig::toMultiByteString(const QString& newPassword)
{
    // Writes into the currently held settings rather than installing a copy.
    getConfigInfo()->setNewPassword(utils::toAnsi(newPassword));
}

void MavikConfig::toMultiByteStringProduct(const QString& product)
{
    getConfigInfo()->setProductString(utils::toAnsi(product));
}

void MavikConfig::toMultiByteStringVendor(const QString& vendor)
{
    getConfigInfo()->setVendorString(utils::toAnsi(vendor));
}

void MavikConfig::toMultiByteStringSerialLabel(const QString& label)
{
    getConfigInfo()->setSerialNoLabel(utils::toAnsi(label));
}

QString MavikConfig::toWideString() const { return utils::fromAnsi(getConfigInfo()->getPassword()); }

std::optional<QString> MavikConfig::partInfoToWide(int index) const
{
    Sptr<schema::PartInfo> part = getConfigInfo()->getPartInfo(index);
    return part ? std::optional<QString>(utils::fromAnsi(part->getVolumeLabel())) : std::nullopt;
}

std::optional<QString> MavikConfig::partInfoCopyPathToWide(int index) const
{
    Sptr<schema::PartInfo> part = getConfigInfo()->getPartInfo(index);
    return part ? std::optional<QString>(utils::fromAnsi(part->getCopyPath())) : std::nullopt;
}

}  // namespace Tessor::page
