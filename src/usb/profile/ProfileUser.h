// The user profile: the production settings of the station.
#pragma once

#include <string>

#include "schema/base/Sptr.h"
#include "schema/device/ConfigInfo.h"
#include "usb/profile/BaseProfile.h"
#include "usb/profile/UserProfileRecord.h"

namespace Tessor::usb {

class ProfileUser : public Tessor::schema::BaseProfile {
public:
    // Reads the profile and builds its settings with the station's serial
    // counter, seeded from it and, when every value can be used, keeping its
    // numbers there; getRefusal names the first that cannot. A station that
    // locks block mode runs without it.
    explicit ProfileUser(const std::string& section);
    ~ProfileUser() override = default;

    Sptr<Tessor::schema::ConfigInfo> getConfigInfo() const { return m_configInfo; }
    // Writes every key of the profile from info, each partition under the
    // keys it was read from, and block mode but on a station that locks it,
    // which keeps the value read; -1 when the file refused a key. The start
    // written is the next number of info's serial counter.
    [[nodiscard]] int setConfigInfo(const Sptr<Tessor::schema::ConfigInfo>& info);

private:
    void buildConfigInfo();
    // Marks the settings as refused for the value of `key` with suffix
    // `partition`, naming this profile; devices started with them fail with
    // `code`.
    void refuse(Tessor::schema::ConfigInfo& info, const char* key, int partition, const std::string& value,
                const std::string& why, int code) const;

    UserProfileRecord m_record;
    Sptr<Tessor::schema::ConfigInfo> m_configInfo;
};

}  // namespace Tessor::usb
