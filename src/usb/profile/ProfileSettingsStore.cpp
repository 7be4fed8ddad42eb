#include "usb/profile/ProfileSettingsStore.h"

#include <initializer_list>

#include "platform/ini/Ini.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ConfigInfo.h"
#include "usb/profile/ProfileDpf.h"
#include "usb/profile/ProfileFlash.h"
#include "usb/profile/ProfileMp3.h"
#include "usb/profile/ProfileUser.h"

namespace Tessor::usb {

Sptr<schema::SettingsStore> ProfileSettingsStore::make()
{
    return Sptr<schema::SettingsStore>(new ProfileSettingsStore());
}

Sptr<schema::ConfigInfo> ProfileSettingsStore::load()
{
    m_userProfile = Sptr<ProfileUser>(new ProfileUser("SettingInformation"));
    Sptr<schema::ConfigInfo> settings = m_userProfile->getConfigInfo();
    m_dpfProfile = Sptr<ProfileDpf>(new ProfileDpf("DpfConfig"));
    settings->setDpfConfig(m_dpfProfile->getDpfConfig());
    m_mp3Profile = Sptr<ProfileMp3>(new ProfileMp3("Mp3Config"));
    settings->setMp3Config(m_mp3Profile->getMp3Config());
    return settings;
}

std::string ProfileSettingsStore::save(const Sptr<schema::ConfigInfo>& settings)
{
    if (m_userProfile->setConfigInfo(settings) != 0) {
        return Tessor::IO::iniLastErrorText();  // names the file
    }
    return std::string();
}

std::string ProfileSettingsStore::refusal() const
{
    // The photo-frame and MP3 settings matter to a station that builds such devices.
    const schema::UsbConfiguration* station = schema::UsbConfiguration::instance();
    using Profiles = std::initializer_list<const schema::BaseProfile*>;
    for (const schema::BaseProfile* profile :
         Profiles{m_userProfile.get(), station->isDpfSupport() ? m_dpfProfile.get() : nullptr,
                  station->isMp3Support() ? m_mp3Profile.get() : nullptr}) {
        if (profile != nullptr && !profile->getRefusal().empty()) {
            return profile->getRefusal();
        }
    }
    return ProfileFlash::tableRefusal();
}

}  // namespace Tessor::usb
