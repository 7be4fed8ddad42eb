// The photo-frame profile: the photo-frame settings kept in the section "DpfConfig".
#pragma once

#include <string>

#include "schema/base/Sptr.h"
#include "usb/profile/BaseProfile.h"
#include "schema/dpf/DpfConfig.h"
#include "usb/profile/DpfProfileRecord.h"

namespace Tessor::usb {

// The keys of one entry of a photo-frame menu.
struct DpfMenuEntryKeys {
    int sub;
    const char* enable;  // null: the entry has no state key
    const char* position;
    const char* subFun;
};

// The keys of entry `sub` of menu `main`; null for no such entry.
const DpfMenuEntryKeys* dpfMenuEntryKeys(int main, int sub);

class ProfileDpf : public Tessor::schema::BaseProfile {
public:
    explicit ProfileDpf(std::string section);
    ~ProfileDpf() override = default;

    Sptr<Tessor::schema::DpfConfig> getDpfConfig() const { return m_dpfConfig; }
    // Writes every key of the section; -1 when the file refused a key.
    [[nodiscard]] int setDpfConfig(const Sptr<Tessor::schema::DpfConfig>& config);

private:
    void init();

    Sptr<Tessor::schema::DpfConfig> m_dpfConfig;
    DpfProfileRecord m_record;
};

}  // namespace Tessor::usb
