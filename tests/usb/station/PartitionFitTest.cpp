// The partitions of a start fitted to the device's capacity.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "schema/device/ConfigInfo.h"
#include "schema/ui/EngineHarness.h"
#include "support/ProductionSide.h"
#include "usb/profile/FlashInfo.h"
#include "usb/station/DeviceSectors.h"

namespace {

using namespace Tessor;
using schema::ConfigInfo;
using schema::PartInfo;

// One asked partition: its disk type and its size in sectors.
struct Part {
    int type;
    int sectors;
};

// The sizes a start hands a device of `capacity` sectors; empty when the
// settings cannot be fitted to it.
std::optional<std::vector<int>> fitted(const std::vector<Part>& parts, int capacity, int policy)
{
    ConfigInfo settings;
    settings.setCapacityPolicy(policy);
    for (const Part& p : parts) {
        Sptr<PartInfo> part(new PartInfo(p.sectors));
        part->setDiskType(p.type);
        settings.addPartInfo(part);
    }
    // A null result means the settings cannot be fitted, and it is reported here as nullopt.
    const Sptr<ConfigInfo> started = settings.fitToDevice(capacity);
    if (!started) {
        return std::nullopt;
    }
    std::vector<int> sizes;
    for (int i = 0; i < started->getPartCount(); ++i) {
        sizes.push_back(static_cast<int>(started->getPartInfo(i)->getCapacity()));
    }
    return sizes;
}

TEST(PartitionFit, SharesTheCapacityAroundCdromPartitions)
{
    // The shared engine environment is set up before any settings are built.
    engine_test::EngineEnvironment::instance();
    // On 1000000 sectors under policy 0, the asked sizes act as shares, so 1 and 1 give 500000
    // each. A CD-ROM keeps its own size and the rest goes to the others, so 100000 leaves 900000,
    // and a CD-ROM taking the whole device or more makes the fit fail. Under policy 1 the first
    // keeps its 123 and the last takes the remaining 999877. No partitions at all gives one of the
    // whole device.
    const struct {
        std::vector<Part> parts;
        int policy;
        std::optional<std::vector<int>> sizes;
    } cases[] = {
        {{{2, 100000}, {0, 1}}, 0, std::vector<int>{100000, 900000}},
        {{{0, 1}, {1, 1}}, 0, std::vector<int>{500000, 500000}},
        {{{2, 1000000}, {0, 7}}, 0, std::nullopt},
        {{{0, 7}, {2, 2000000}}, 0, std::nullopt},
        {{{0, 5}, {2, 300000}}, 0, std::vector<int>{500000, 300000}},  // not first: the others keep their full share
        {{{0, 123}, {0, 456}}, 1, std::vector<int>{123, 1000000 - 123}},
        {{}, 0, std::vector<int>{1000000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitted(c.parts, 1000000, c.policy), c.sizes);
    }
}

// "Last takes the rest" at its boundaries, as a start fits the profile to
// the device's sectors and the low format fits that again to the sectors its
// block sets give: a partition asking for exactly what is left is kept.
TEST(PartitionFit, BeginIsFirstKeepsAnExactFit)
{
    engine_test::EngineEnvironment::instance();
    constexpr int kFlash = 262144;
    constexpr int kUsable = 232448;
    constexpr int kFirst = 222448;  // leaves 10,000, below the size a cut partition must keep
    struct Asked {
        unsigned sectors;
        int type;
        bool encrypted;
    };
    // After kFirst, 10000 sectors are left. A last partition asking 9999 grows to 10000, one
    // asking 10001 is dropped, and 132449 after 100000 is cut to the 132448 left. A middle
    // partition keeps its own size, and the one after it is dropped when nothing or only one
    // sector remains. With an encrypted first partition, the spare sector goes to the first,
    // making 222449, and the last keeps 9999. Local disks behave as removable ones.
    const struct {
        const char* name;
        std::vector<Asked> parts;
        std::vector<unsigned> sizes;
    } cases[] = {
        {"last, exact", {{kFirst, 0, false}, {10000, 0, false}}, {kFirst, 10000}},
        {"last, one less", {{kFirst, 0, false}, {9999, 0, false}}, {kFirst, 10000}},
        {"last, one more", {{kFirst, 0, false}, {10001, 0, false}}, {kFirst}},
        {"last, large exact", {{100000, 0, false}, {132448, 0, false}}, {100000, 132448}},
        {"last, large one more", {{100000, 0, false}, {132449, 0, false}}, {100000, 132448}},
        {"middle, exact", {{kFirst, 0, false}, {10000, 0, false}, {5000, 0, false}}, {kFirst, 10000}},
        {"middle, one less", {{kFirst, 0, false}, {9999, 0, false}, {5000, 0, false}}, {kFirst, 9999}},
        {"middle, one more", {{kFirst, 0, false}, {10001, 0, false}, {5000, 0, false}}, {kFirst}},
        {"encrypted first, exact", {{kFirst, 0, true}, {10000, 0, false}}, {kFirst, 10000}},
        {"encrypted first, one less", {{kFirst, 0, true}, {9999, 0, false}}, {kFirst + 1, 9999}},
        {"encrypted first, one more", {{kFirst, 0, true}, {10001, 0, false}}, {kFirst}},
        {"local disk, exact", {{kFirst, 0, false}, {10000, 1, false}}, {kFirst, 10000}},
        {"local disk, one less", {{kFirst, 0, false}, {9999, 1, false}}, {kFirst, 10000}},
        {"local disk, one more", {{kFirst, 0, false}, {10001, 1, false}}, {kFirst}},
        {"nothing left", {{kUsable, 0, false}, {5000, 0, false}}, {kUsable}},
    };
    for (const auto& c : cases) {
        ConfigInfo settings;
        settings.setCapacityPolicy(schema::CAPACITY_BEGIN_IS_FIRST);
        for (const Asked& a : c.parts) {
            Sptr<PartInfo> part(new PartInfo(static_cast<int>(a.sectors)));
            part->setDiskType(a.type);
            part->setIsEncrypted(a.encrypted);
            settings.addPartInfo(part);
        }
        const Sptr<ConfigInfo> started = settings.fitToDevice(kFlash);
        ASSERT_TRUE(started) << c.name;
        // update must return a layout in every case here; only the sizes it keeps differ.
        const Sptr<ConfigInfo> laid = started->update(kUsable);
        ASSERT_TRUE(laid) << c.name;
        std::vector<unsigned> sizes;
        for (int i = 0; i < laid->getPartCount(); ++i) {
            sizes.push_back(static_cast<unsigned>(laid->getPartInfo(i)->getCapacity()));
            // The check pairs kept partitions with asked ones by index, so partitions may only be
            // dropped from the end.
            EXPECT_EQ(laid->getPartInfo(i)->getDiskType(), c.parts[static_cast<size_t>(i)].type) << c.name;
        }
        EXPECT_EQ(sizes, c.sizes) << c.name;
    }
}

// An encrypted first partition is its login unit of 24576 sectors in front
// and a hidden unit behind the others: a later partition that does not fit
// beside the login unit leaves the fit unlaid, naming it, and one that fits
// exactly is laid.
TEST(PartitionFit, TheLoginUnitIsLaidInTheFit)
{
    engine_test::EngineEnvironment::instance();
    // 43520 usable sectors less the 24576-sector login unit leaves 18944 for the later partitions.
    constexpr int kUsable = 43520;
    // 20000 and 23520 both exceed 18944, and policy 1 halves 43520 into 21760, which is also too
    // large. 30000 then 13520 sums to 43520, and 13520 fits within 18944.
    const struct {
        const char* name;
        int policy;
        std::vector<Part> parts;
        const char* refusal;  // "" when laid out
    } cases[] = {
        {"last takes the rest", schema::CAPACITY_BEGIN_IS_FIRST, {{0, 20000}, {0, 20000}},
         "partition 1 of 20000 sectors does not fit beside the login unit's 24576 sectors: 18944 of the 43520 "
         "sectors are left for it"},
        {"the second fills what is left", schema::CAPACITY_BEGIN_IS_FIRST, {{0, 20000}, {0, 23520}},
         "partition 1 of 23520 sectors does not fit beside the login unit's 24576 sectors: 18944 of the 43520 "
         "sectors are left for it"},
        {"rational shares", schema::CAPACITY_RATIONAL, {{0, 1}, {1, 1}},
         "partition 1 of 21760 sectors does not fit beside the login unit's 24576 sectors: 18944 of the 43520 "
         "sectors are left for it"},
        {"exact fit beside the login unit", schema::CAPACITY_BEGIN_IS_FIRST, {{0, 30000}, {0, 13520}}, ""},
        {"rational shares of one", schema::CAPACITY_RATIONAL, {{0, 1}}, ""},
    };
    for (const auto& c : cases) {
        ConfigInfo settings;
        settings.setCapacityPolicy(c.policy);
        for (size_t i = 0; i < c.parts.size(); ++i) {
            Sptr<PartInfo> part(new PartInfo(c.parts[i].sectors));
            part->setDiskType(c.parts[i].type);
            // Only the first partition is encrypted, so it is the one that carries the login unit.
            part->setIsEncrypted(i == 0);
            settings.addPartInfo(part);
        }
        const Sptr<ConfigInfo> started = settings.fitToDevice(65536);
        ASSERT_TRUE(started) << c.name;
        const Sptr<ConfigInfo> laid = started->update(kUsable);
        ASSERT_TRUE(laid) << c.name;
        // The fit is returned even when it cannot be laid out; laidOut carries the refusal, and ok
        // is true exactly when the cause is empty.
        EXPECT_EQ(laid->laidOut().cause(), c.refusal) << c.name;
        EXPECT_EQ(laid->laidOut().ok(), *c.refusal == '\0') << c.name;
    }
}

TEST(PartitionFit, TripleLevelCellPartsCountTheirRealGeometry)
{
    engine_test::EngineEnvironment::instance();
    schema::UsbDevice device(nullptr, 0, "UsbDev0");
    // With no flash info set, the device has no known sector count.
    EXPECT_EQ(usb::deviceSectors(device), std::nullopt);
    Sptr<usb::FlashInfo> flash(new usb::FlashInfo());
    flash->setChipsPerDisk(2);
    usb::_FLASH_CHIP_INFO* chip = flash->getChipInfo();
    chip->BlockPerChip = 4096;
    chip->PagePerBlock = 256;
    chip->SectorPerPage = 16;
    chip->RealBlockPerChip = 4000;
    chip->RealPagePerBlock = 192;
    device.setFlashInfo(flash);
    // Plain cells count chips × blocks × pages × sectors: 2 × 4096 × 256 × 16 = 33554432.
    EXPECT_EQ(usb::deviceSectors(device), 2 * 4096 * 256 * 16);
    chip->TLC = 1;
    // chip points into the flash info the device holds, so setting TLC after setFlashInfo changes
    // the result. The real page and block counts are then used: 16 × 192 × 4000 × 2 = 24576000.
    EXPECT_EQ(usb::deviceSectors(device), 16 * 192 * 4000 * 2);
}

}  // namespace
