// Content the frame's areas and tables cannot hold fails only its own
// device, cleanly and with its code, while another device is produced along
// the same road at the same time.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "DpfRoad.h"
#include "support/LogCapture.h"
#include "support/OutsideTools.h"
#include "usb/cmd/SetList.h"

namespace dpf_test {
namespace {

using Tessor::schema::DpfConfig;

// A content folder of `count` files of `size` bytes, named as the settings
// name folders.
std::string folder(const std::string& name, const char* extension, int count, size_t size)
{
    const fs::path path = DpfRoad::station() / "limits" / name;
    fs::remove_all(path);
    for (int i = 0; i < count; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "%02d%s", i, extension);
        writeFile(path / file, contentOf(name + file, size));
    }
    return "limits\\" + name + "\\";
}

struct LimitCase {
    const char* name;
    std::function<void(DpfConfig&)> arrange;
    int code;
    const char* line;
    // The menu file replaced while the failing device takes its content.
    size_t menuFileSize = 0;
    // Part of the cause the device's report carries.
    const char* cause = "";
};

TEST(DpfLimits, EachFailsItsDeviceWhileTheOtherIsBuilt)
{
    test_support::LogCapture log(Tessor::schema::LOG_ERR);
    const std::vector<LimitCase> cases = {
        {"one photo more than the maximum",
         [](DpfConfig& c) {
             c.setMaxImagesCount(4);
             c.setHome4Photo(folder("photos5", ".img", 5, 32768));
         },
         0x8041, "5 photos are more than the 4 a photo frame holds", 0,
         "writing the photo-frame areas: area 30 (Photos): 5 photos are more than the 4 a photo frame holds"},
        {"64 books",
         [](DpfConfig& c) {
             c.setMaxImagesCount(64);
             c.setHome4EBook(folder("books64", ".txt", 64, 700));
         },
         0x8041, "64 books are more than the 63 a photo frame holds", 0,
         "writing the photo-frame areas: area 33 (Books): 64 books are more than the 63 a photo frame holds"},
        {"a photo over 64 sectors",
         [](DpfConfig& c) {
             c.setMaxImagesCount(64);
             c.setHome4Photo(folder("bigphoto", ".img", 1, 40000));
         },
         0x8041, "of 80 sectors does not fit a photo slot of 64 sectors", 0,
         "area 30 (Photos): photo limits\\bigphoto\\00.img of 80 sectors does not fit a photo slot of 64 sectors"},
        // Room for 2048 photos and the books leaves no block for the disk:
        // told first, area by area against the flash's good blocks, so the
        // operator does not look for bad blocks.
        {"photo-frame areas that take every block of the disk", [](DpfConfig&) {}, 0x8021,
         "0 multi-plane blocks cannot hold the index tables of a block set", 0,
         "the photo-frame areas take 807 blocks (menus 31, photos 512 for 2048 photos, e-books 256, movie 4, their "
         "tables 4) of the 1024 the flash has, 1022 of them good: only 0 multi-plane blocks (4 blocks across the "
         "flash's planes, all of them free) are left for data, fewer than the 29 a block set needs"},
        // Room for 2048 photos leaves less than the file needs.
        {"a menu file larger than the flash has room for", [](DpfConfig&) {}, 0x803F,
         "DPF Address Allocation Failed", size_t(32) << 20,
         "photo-frame area 33 needs 256 good blocks; the areas before it took 802 of the "},
    };
    const fs::path menuFile = DpfRoad::station() / "releases/dpf/menu/english/logo/Logo.img";
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        DpfRoad road(Variant{"6716", 1}, 2);
        Sptr<DpfConfig> limited(new DpfConfig("Limited"));
        c.arrange(*limited);
        Sptr<DpfConfig> normal(new DpfConfig("Normal"));
        normal->setMaxImagesCount(64);
        Bytes kept;
        if (c.menuFileSize != 0) {
            std::ifstream in(menuFile, std::ios::binary);
            kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            writeFile(menuFile, contentOf("oversized", c.menuFileSize));
        }
        road.start(0, limited);
        if (c.menuFileSize != 0) {
            road.waitStarted(0);
            writeFile(menuFile, kept);
        }
        road.start(1, normal);
        const std::vector<Report> failed = road.finish(0);
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ((Report{Tessor::schema::UI_SIG_STATUS, 0, c.code}), failed.back());
        EXPECT_NE(std::string::npos, road.engine().ui().lastCause(0).find(c.cause)) << road.engine().ui().lastCause(0);
        EXPECT_NE(std::string::npos, log.text().find(c.line));
        EXPECT_EQ(builtReports(1), road.finish(1));
        const Bytes table = road.reader(1).findDpfTable();
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(3, be16(table, 0x04));
    }
}

// Run settings of two partitions, the first encrypted, the second with the
// station's folder `copy` to copy onto it.
Sptr<Tessor::schema::ConfigInfo> encryptedFirst(DpfRoad& road, unsigned first, unsigned second,
                                                const std::string& copy)
{
    Sptr<Tessor::schema::ConfigInfo> settings(new Tessor::schema::ConfigInfo(road.engine().ui().getConfigInfo()));
    settings->clearData();
    settings->setCapacityPolicy(Tessor::schema::CAPACITY_BEGIN_IS_FIRST);
    settings->setConfigCapacity(0);
    settings->setRealCapacity(0);
    for (const unsigned sectors : {first, second}) {
        Sptr<Tessor::schema::PartInfo> part(new Tessor::schema::PartInfo(static_cast<int>(sectors)));
        part->setIsEncrypted(settings->getPartCount() == 0);
        part->setCopyPath(settings->getPartCount() == 0 ? "" : copy);
        settings->addPartInfo(part);
    }
    return settings;
}

// An encrypted first partition is a login unit of 24576 sectors in front of
// the others and a hidden unit behind them. On a frame whose photo-frame
// areas leave it a few ten thousand sectors, a second partition that does
// not fit beside the login unit fails its frame naming it, where it was kept
// inside the hidden unit and its copy folder copied nowhere; one that fits
// gets a unit of its own, its folder copied there.
class DpfLoginUnit : public ::testing::TestWithParam<Variant> {};

TEST_P(DpfLoginUnit, APartitionThatDoesNotFitBesideItFailsItsFrame)
{
    const Bytes content = contentOf("beside the login unit", 3000);
    writeFile(DpfRoad::station() / "limits" / "beside" / "beside.txt", content);
    DpfRoad road(GetParam(), 2);
    Sptr<DpfConfig> config(new DpfConfig("Login"));
    config->setMaxImagesCount(64);
    road.startFitted(0, config, encryptedFirst(road, 20000, 60000, "limits\\beside\\"));
    road.startFitted(1, config, encryptedFirst(road, 20000, 10000, "limits\\beside\\"));
    const std::vector<Report> failed = road.finish(0);
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ((Report{Tessor::schema::UI_SIG_STATUS, 0, 0x8020}), failed.back());
    // The second is cut to what the first leaves, the first keeps its 20000.
    const int usable = road.engine().slot(0)->getSetList()->getValidateSectorsNumber();
    EXPECT_EQ("partition 1 of " + std::to_string(usable - 20000) +
                  " sectors does not fit beside the login unit's 24576 sectors: " + std::to_string(usable - 24576) +
                  " of the " + std::to_string(usable) + " sectors are left for it",
              road.engine().ui().lastCause(0));
    ASSERT_EQ(builtReports(1), road.finish(1));
    const std::string out = road.folder(1) + "-units";
    fs::create_directories(out);
    std::vector<Tessor::taval::VirtualDevice::UnitCopy> units;
    std::string error;
    ASSERT_TRUE(road.engine().hub().device(1)->exportUnits(out, &units, &error)) << error;
    ASSERT_EQ(3u, units.size());
    const int64_t sectors[] = {24576, 10000, int64_t(usable) - 24576 - 10000};
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE("unit " + std::to_string(i));
        EXPECT_EQ(sectors[i], units[i].sectors);
        const auto fsck = test_support::runTool("fsck.fat -n " + units[i].path);
        EXPECT_EQ(0, fsck.status) << fsck.output;
    }
    const std::string copied = out + "/beside.txt";
    const auto read = test_support::runTool("mcopy -i " + units[1].path + " ::/beside.txt " + copied);
    EXPECT_EQ(0, read.status) << read.output;
    std::ifstream in(copied, std::ios::binary);
    EXPECT_EQ(content, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    fs::remove_all(out);
}

INSTANTIATE_TEST_SUITE_P(Variants, DpfLoginUnit,
                         ::testing::Values(Variant{"6716", 1}, Variant{"6716V31", 1}, Variant{"6716V32", 1},
                                           Variant{"6726", 1}, Variant{"6605", 2}));

}  // namespace
}  // namespace dpf_test
