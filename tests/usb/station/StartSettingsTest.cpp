// The start road both front ends take: the settings asked fitted to the
// device, their units laid out, with the station's serial counter; or the
// settings asked refusing with why not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/device/ConfigInfo.h"
#include "schema/ui/EngineHarness.h"
#include "usb/profile/FlashInfo.h"
#include "usb/profile/uniSerialNO.h"
#include "usb/station/StartSettings.h"

namespace {

using namespace Tessor;
using schema::ConfigInfo;
using schema::PartInfo;

// The defaults give an unencrypted removable partition, so most cases list only a size.
struct Part {
    int sectors;
    bool encrypted = false;
    int type = schema::DISK_REMOVABLE;
};

Sptr<ConfigInfo> asked(int policy, const std::vector<Part>& parts)
{
    Sptr<ConfigInfo> settings(new ConfigInfo());
    settings->setCapacityPolicy(policy);
    for (const Part& p : parts) {
        Sptr<PartInfo> part(new PartInfo(p.sectors));
        part->setIsEncrypted(p.encrypted);
        part->setDiskType(p.type);
        settings->addPartInfo(part);
    }
    return settings;
}

TEST(StartSettings, FitsTheDeviceOrRefusesWithWhyNot)
{
    engine_test::EngineEnvironment::instance();
    // One counter is shared by every case, and each start must carry this very object.
    const Sptr<schema::uniSerialNO> counter(new schema::uniSerialNO(1));
    // The identified device has 1 × 1024 × 16 × 4 = 65536 sectors, so 20000 leaves 45536 for the
    // last, and an encrypted first beside a 20000 last takes 45536. Asking for 20000 encrypted and
    // 45536 fits the device but not beside the 24576-sector login unit, which leaves 40960, so the
    // start succeeds with an unlaid cause. A 70000-sector CD-ROM is refused with 0x8020, and a
    // device without flash info with 0x8007.
    const struct {
        const char* name;
        Sptr<ConfigInfo> settings;
        bool identified;
        int code;  // 0: started with the fit
        std::string cause;
        std::vector<unsigned long> sizes = {};
        std::string unlaid = "";  // why the fit's units cannot be laid out
    } cases[] = {
        {"fitted", asked(schema::CAPACITY_BEGIN_IS_FIRST, {{20000}, {1}}), true, 0, "", {20000, 45536}},
        {"login unit laid", asked(schema::CAPACITY_BEGIN_IS_FIRST, {{30000, true}, {20000}}), true, 0, "",
         {45536, 20000}},
        {"beside the login unit", asked(schema::CAPACITY_BEGIN_IS_FIRST, {{20000, true}, {45536}}), true, 0, "",
         {20000, 45536},
         "partition 1 of 45536 sectors does not fit beside the login unit's 24576 sectors: 40960 of the 65536 "
         "sectors are left for it"},
        {"too large", asked(schema::CAPACITY_RATIONAL, {{70000, false, schema::DISK_CDROM}}), true, 0x8020,
         "the partitions are too large for the device's 65536 sectors"},
        {"not identified", asked(schema::CAPACITY_RATIONAL, {{1}}), false, 0x8007,
         "the device's capacity is not known: it is not identified yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schema::UsbDevice device(nullptr, 0, "UDISK-0");
        if (c.identified) {
            Sptr<usb::FlashInfo> flash(new usb::FlashInfo());
            flash->setChipsPerDisk(1);
            flash->getChipInfo()->BlockPerChip = 1024;
            flash->getChipInfo()->PagePerBlock = 16;
            flash->getChipInfo()->SectorPerPage = 4;
            device.setFlashInfo(flash);
        }
        const usb::StartSettings start = usb::StartSettings::of(*c.settings, device, counter);
        EXPECT_EQ(start.result().code(), c.code);
        // A refused start still yields settings, and they carry the same refusal code and cause
        // that the result reports.
        ASSERT_TRUE(start.settings());
        EXPECT_EQ(start.settings()->getSerialNumbers().get(), counter.get());
        EXPECT_EQ(start.settings()->getRefusalCode(), c.code);
        if (c.code != 0) {
            EXPECT_EQ(start.result().cause(), c.cause);
            EXPECT_EQ(start.settings()->getRefusal(), start.result().cause());
            // Refused settings have no sizes to check.
            continue;
        }
        std::vector<unsigned long> sizes;
        for (int i = 0; i < start.settings()->getPartCount(); ++i) {
            sizes.push_back(start.settings()->getPartInfo(i)->getCapacity());
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(start.settings()->laidOut().cause(), c.unlaid);
    }
}

}  // namespace
