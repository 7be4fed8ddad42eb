// The low format's road for tests: a station of two ports with the firmware
// images, devices of the test's 1 Gbit part plugged and started, a factory
// run that builds two copies of the system area, and the same device
// formatted again from its saved bitmaps with one page refusing its program;
// factory and user runs on one port each, and the plug's verdict; tables and
// index records changed with their checks made right.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineHarness.h"
#include "support/CodeTree.h"
#include "support/DeviceIni.h"
#include "support/FlashContent.h"
#include "support/SystemAreaReader.h"
#include "support/Waits.h"
#include "usb/profile/uniSerialNO.h"
#include "usb/station/StartSettings.h"

namespace engine_test {

const Keys ONE_GBIT_FLASH = {{"Device.FlashId", "ECD35195"}, {"Device.BlocksPerChip", "1024"},
                             {"Device.PagesPerBlock", "64"}};
// A triple-level-cell part: 192 real pages of 256 in 1300 real blocks of 2048.
const Keys TLC_192_FLASH = {{"Device.FlashId", "98DE9482"},       {"Device.BlocksPerChip", "2048"},
                            {"Device.RealBlocksPerChip", "1300"}, {"Device.PagesPerBlock", "256"},
                            {"Device.RealPagesPerBlock", "192"},  {"Device.SectorsPerPage", "8"}};

// A device of one chip set, flash and layout, built with its copies of the
// system area.
struct Built {
    const char* chipSet;
    int copies;
    int priority;  // 1: one plane; 0: block mode
    const char* flashName;
    Keys flash;
};

inline void PrintTo(const Built& b, std::ostream* out)
{
    *out << b.chipSet << b.flashName << " with " << b.copies << (b.priority == 0 ? " in block mode" : " in one plane");
}

// A station of two ports in a working folder with the firmware images.
class LowFormatStation {
public:
    LowFormatStation(const char* chipSet, int copies) : m_back{std::filesystem::current_path()}
    {
        UsbConfiguration* config = UsbConfiguration::instance();
        config->setChipSet(chipSet);
        config->setCfgTableCount(copies);
        config->addScanCodeImage(chipSet, "releases/code/scan_6716.img");
        config->addUdiskCodeImage(chipSet, "releases/code/udisk_6716.img");
        const std::filesystem::path station = EngineEnvironment::instance().folder() + "/station";
        code_test::makeTree(station);
        std::filesystem::current_path(station);
    }

    ~LowFormatStation() { std::filesystem::current_path(m_back); }

private:
    std::filesystem::path m_back;
};

// A device of `chipSet` that refuses a second program of a page between erases.
inline std::string makeDevice(const std::string& name, const char* chipSet, Keys keys)
{
    keys.insert({{"Device.Variant", chipSet}, {"Device.StrictProgram", "1"}});
    return EngineEnvironment::instance().makeDevice(name, keys);
}

// Plugs the device in and starts it once it waits; scan priority 1 keeps it
// in the single-plane layout, where the flag table and the page bitmap are
// written too, priority 0 lets the scan choose block mode.
inline void plugAndStart(Engine& engine, int port, const std::string& folder, int scanLevel = -1, int priority = 1)
{
    std::string error;
    ASSERT_EQ(engine.hub().plug(port, folder, &error), 0) << error;
    ASSERT_TRUE(engine.waitState(port, "StateWait")) << engine.stateOf(port);
    engine.request(port, UI_SIG_START, scanLevel, priority);
}

// Waits until the port's device has left the low format (the high format
// follows at once and may have ended already) and its reports since `from`
// have come; returns those reports.
inline std::vector<Report> leaveLowFormat(Engine& engine, int port, size_t from)
{
    const std::chrono::seconds limit(60);
    std::string state;
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            state = engine.stateOf(port);
            return state != "StateUnplug" && state != "StateWait" && state != "StateScan" &&
                   state != "StateLowFormat";
        },
        limit))
        << "still in " << state;
    // Reports reach the recording UI on its own thread, after the state.
    const size_t expected = from + (state == "StateError" ? 3 : 2);
    std::vector<Report> reports;
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            reports = engine.ui().reports(port);
            return reports.size() >= expected;
        },
        limit))
        << ::testing::PrintToString(reports);
    return std::vector<Report>(reports.begin() + long(std::min(from, reports.size())), reports.end());
}

// Pulls the device out and lets the port go, as the window does.
inline void release(Engine& engine, int port)
{
    const _USB_DEVICE_T* record = engine.hub().port(port)->record();
    ASSERT_EQ(engine.hub().unplug(port), 0);
    ASSERT_NE(engine.ui().waitLastSignal(port, UI_SIG_PLUGGED_OFF), -1)
        << ::testing::PrintToString(engine.ui().reports(port));
    engine.request(port, UI_SIG_RELEASED);
    ASSERT_TRUE(engine.waitState(port, "StateUnplug")) << engine.stateOf(port);
    // The device is taken again once the engine's close of its record came.
    ASSERT_TRUE(test_support::waitUntil([&] { return !engine.hub().port(port)->find(record); }));
}

// A factory run on port 0 that builds the device with two copies of its
// system area; the copies in the order of their table pages.
inline std::vector<system_area::Copy> buildTwoCopies(Engine& factory, const std::string& folder)
{
    plugAndStart(factory, 0, folder);
    EXPECT_EQ(factory.waitRunEnded(0), "StateBuildOk");
    std::vector<system_area::Copy> copies = system_area::read(folder).copies;
    std::sort(copies.begin(), copies.end(),
              [](const system_area::Copy& a, const system_area::Copy& b) { return a.tablePage < b.tablePage; });
    return copies;
}

// The released device formatted again from its saved bitmaps, so the
// copies land where they did, with `page` taking nothing; the device's keys
// before.
inline test_support::DeviceKeys formatAgainFailingAt(Engine& factory, const std::string& folder, int64_t page)
{
    const test_support::DeviceKeys clean = test_support::readDeviceIni(folder);
    test_support::writeDeviceIni(folder, clean, test_support::faultRule("ProgramFailPages=" + std::to_string(page)));
    plugAndStart(factory, 0, folder, 3);
    return clean;
}

// What a plug into a station of `function` ends in: code 0 when the device
// waits to be started, else the code it is refused with, and the cause.
struct Verdict {
    int code = -1;
    std::string cause;
};

inline Verdict plugInto(_FUNCTION_T function, const std::string& folder)
{
    Engine run(1, function);
    EXPECT_TRUE(run.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(run.hub().plug(0, folder, &error), 0) << error;
    Verdict verdict;
    EXPECT_TRUE(test_support::waitUntil(
        [&] {
            const std::vector<Report> reports = run.ui().reports(0);
            if (reports.empty() || (reports.back().signal != UI_SIG_READY && reports.back().signal != UI_SIG_STATUS)) {
                return false;
            }
            verdict.code = reports.back().signal == UI_SIG_READY ? 0 : reports.back().code;
            return true;
        },
        WAIT_LIMIT))
        << ::testing::PrintToString(run.ui().reports(0));
    verdict.cause = run.ui().lastCause(0);
    EXPECT_EQ(run.hub().unplug(0), 0);
    return verdict;
}

// The settings the device is produced and used with: one encrypted unit,
// scanned at `priority` (0 groups the planes into block mode).
inline Sptr<ConfigInfo> encryptedSettings(Engine& engine, int priority)
{
    Sptr<ConfigInfo> settings(new ConfigInfo(engine.ui().getConfigInfo()));
    settings->getScanConfig()->setScanPriority(priority);
    settings->setPassword("first");
    settings->getPartInfo(0)->setIsEncrypted(true);
    return settings;
}

// A digest of the device's flash, to tell it left as it was.
inline uint64_t flashDigest(const std::string& folder)
{
    test_support::FlashContent flash(folder);
    EXPECT_TRUE(flash.ok()) << flash.error();
    return flash.digest();
}

// What a factory run tells besides the state it ends in: the serial
// numbers it took from the station's counter, the cause of its failure.
struct FactoryTold {
    int64_t serialsTaken = 0;
    std::string cause;
};

// A factory run with an encrypted first partition (the login run's hidden
// unit), in one plane or, at scan priority 0, in block mode, at `scanLevel`
// (3: from the saved bitmaps, so the copies land where they did); on a
// device `small` for the station's partitions, one plain partition of half
// the flash. The state it ends in.
inline std::string factoryRun(const std::string& folder, int scanLevel = -1, int priority = 1,
                              FactoryTold* told = nullptr, bool small = false)
{
    Engine factory(1, FUNCTION_FACTORY);
    EXPECT_TRUE(factory.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(factory.hub().plug(0, folder, &error), 0) << error;
    EXPECT_TRUE(factory.waitState(0, "StateWait")) << factory.stateOf(0);
    Sptr<ConfigInfo> settings = encryptedSettings(factory, priority);
    if (small) {
        const Sptr<DiskInfo> disk = factory.slot(0)->getDiskInfo();
        const int capacity = disk->getChipsPerDisk() * disk->getBlocksPerChip() * disk->getSectorsPerBlock();
        const Sptr<PartInfo> first = settings->getPartInfo(0);
        first->setIsEncrypted(false);
        first->setCapacity(unsigned(capacity / 2));
        settings->clearData();
        settings->addPartInfo(first);
        settings->setRealCapacity(capacity);
    }
    if (scanLevel >= 0) {
        settings->getScanConfig()->setScanLevel(scanLevel);
    }
    const Sptr<uniSerialNO> serials = settings->getSerialNumbers();
    const int64_t next = serials ? int64_t(serials->peekSerialNO().value_or(0)) : 0;
    factory.start(0, settings);
    const std::string state = factory.waitRunEnded(0);
    if (told != nullptr) {
        told->serialsTaken = int64_t(serials ? serials->peekSerialNO().value_or(0) : 0) - next;
        // The failure's report comes after the state.
        if (state == "StateError") {
            EXPECT_NE(factory.ui().waitLastSignal(0, UI_SIG_STATUS), -1);
        }
        told->cause = factory.ui().lastCause(0);
    }
    EXPECT_EQ(factory.hub().unplug(0), 0);
    return state;
}

// A user run started as a user station starts it: with the settings its
// plug read from the device's table (its own units and password), the
// station's label on the first unit, fitted to the device; the state it
// ends in.
inline std::string userRunAsStation(const std::string& folder)
{
    Engine user(1, FUNCTION_USER);
    EXPECT_TRUE(user.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(user.hub().plug(0, folder, &error), 0) << error;
    EXPECT_TRUE(user.waitState(0, "StateWait")) << user.stateOf(0) << " " << user.ui().lastCause(0);
    Sptr<ConfigInfo> own(new ConfigInfo(user.slot(0)->getConfigInfo()));
    own->getPartInfo(0)->setVolumeLabel(user.ui().getConfigInfo()->getPartInfo(0)->getVolumeLabel());
    const Tessor::usb::StartSettings fitted =
        Tessor::usb::StartSettings::of(*own, *user.slot(0), user.ui().getConfigInfo()->getSerialNumbers());
    EXPECT_TRUE(fitted.result().ok()) << fitted.result().cause();
    user.start(0, fitted.settings());
    const std::string state = user.waitRunEnded(0);
    EXPECT_EQ(user.hub().unplug(0), 0);
    return state;
}

// Where a table of the chip set keeps what the damages below change: the
// code-control record, its chip and LED bytes (-1: none), the descriptors
// and the low byte of their language id; and a byte no record uses.
struct TableSpots {
    int code;
    int chip;
    int led;
    int descriptors;
    int language;
    int unused;
};

inline TableSpots spotsOf(const std::string& chipSet)
{
    if (chipSet == "6716") {
        return {0x7F, 9, 5, 0x100, 74, 0x1FC};
    }
    if (chipSet == "6605") {
        return {0x7D, 6, -1, 0xE2, 20, 0x1D7};
    }
    const bool v6726 = chipSet == "6726";
    return {v6726 ? 0x88 : 0x87, 9, 5, v6726 ? 0x11D : 0x11C, 20, v6726 ? 0x1AD : 0x1AC};
}

// Where a table of the chip set keeps its build information's page offset.
inline int pageOffsetByte(const std::string& chipSet)
{
    if (chipSet == "6716V31" || chipSet == "6716V32") {
        return 0x1AF;
    }
    return chipSet == "6726" ? 0x1B0 : 0x1FF;
}

// Where a chip set's table keeps its unit record.
inline int unitRecordByte(const std::string& chipSet)
{
    return chipSet == "6716" ? 0x3E : chipSet == "6605" ? 0x3C : chipSet == "6726" ? 0x43 : 0x42;
}

// A table sector with its checksum made right again.
inline void seal(uint8_t* table)
{
    uint32_t sum = 0;
    for (int at = 0; at < 512; at += 4) {
        if (at != 8) {
            sum ^= uint32_t(table[at]) | uint32_t(table[at + 1]) << 8 | uint32_t(table[at + 2]) << 16 |
                   uint32_t(table[at + 3]) << 24;
        }
    }
    for (int i = 0; i < 4; ++i) {
        table[8 + i] = uint8_t(sum >> (8 * i));
    }
}

// An index record with its XOR byte and complement sum made right again.
inline void sealRecord(uint8_t* record)
{
    record[9] = 0;
    for (int i = 0; i < 9; ++i) {
        record[9] ^= record[i];
    }
    uint16_t sum = 0;
    for (int i = 0; i < 10; i += 2) {
        sum = uint16_t(sum + (record[i] << 8 | record[i + 1]));
    }
    record[10] = uint8_t(uint16_t(0 - sum) >> 8);
    record[11] = uint8_t(0 - sum);
}

}  // namespace engine_test
