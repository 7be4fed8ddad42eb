/*
 * Exercises a UsbDevice whose own thread never runs, so every call comes from the test thread or
 * threads the test starts: reset, cancel posting, progress reports, manager event routing,
 * concurrent readers, settings rules and plane and geometry records. Small subclasses replace the
 * UI manager, device manager, operators and scan state so that the tests can inspect what reaches
 * them. The run agent is set up once per process and shares one recording UI manager. Each test
 * that reads UI events or the root manager first calls startAgentWithRecordingUi, which also
 * clears what earlier tests recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DeviceFixture.h"
#include "FakeOperations.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/DeviceMgr.h"
#include "schema/ui/RunAgent.h"
#include "schema/event/HwEvent.h"
#include "schema/event/UiEvent.h"
#include "schema/ops/BaseOperator.h"
#include "schema/state/BaseState.h"
#include "schema/state/DeviceStateType.h"
#include "schema/ui/UiInterfaceMgr.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cmd/PageBitmap.h"
#include "usb/cmd/SetList.h"
#include "usb/ops/UsbProduction.h"
#include "usb/scan/ScanMode.h"

using namespace Tessor;
using namespace Tessor::schema;

namespace {

// Keeps each reported event in arrival order instead of passing it on, so a test can count and
// inspect the reports.
class RecordingUiMgr : public UiInterfaceMgr {
public:
    RecordingUiMgr() : UiInterfaceMgr(nullptr) {}
    void reportEvent(const Sptr<BaseEvent>& event) override { events.push_back(event); }
    std::vector<Sptr<BaseEvent>> events;
};

// process always returns noState. The weight passed to BaseOperator is what the progress
// arithmetic uses, and the using-declaration lets a test post manager events through a throwaway
// operator.
class Operator : public BaseOperator {
public:
    Operator(const std::string& name, int weight) : BaseOperator(name, weight) {}
    Sptr<BaseState> process(Sptr<BaseEvent> /*event*/) override { return noState; }
    using BaseOperator::sendMgrEvent;
};

// init returns 0 and hardware events are dropped, so only events delivered through reportEvent are
// recorded.
class RecordingDeviceMgr : public DeviceMgr {
public:
    explicit RecordingDeviceMgr(BaseManager* parent) : DeviceMgr(parent, "UsbMgr") {}
    int init() override { return 0; }
    void myProcessHwEvent(const Sptr<HwEvent>& /*event*/) override {}
    void reportEvent(const Sptr<BaseEvent>& event) override { events.push_back(event); }
    std::vector<Sptr<BaseEvent>> events;
};

// A state of type STATE_SCAN built with the third flag true, which the progress test relies on to
// count as a progress state; its operators are added in constructor order.
class ScanLikeState : public BaseState {
public:
    ScanLikeState(const Sptr<BaseOperator>& first, const Sptr<BaseOperator>& second)
        : BaseState("StateScan", STATE_SCAN, true)
    {
        addOperator(first);
        addOperator(second);
    }
};

// The run agent hands progress reports to its UI manager. Agent and manager
// live as long as the process: every test gets the same one, emptied.
RecordingUiMgr* startAgentWithRecordingUi()
{
    // The static lambda runs once per process: it writes a config file holding only a comment,
    // hands it to the agent, and installs the production hooks before init.
    static RecordingUiMgr* const ui = [] {
        std::string config = ::testing::TempDir() + "device_test.cfg";
        std::ofstream(config) << "# empty\n";
        EXPECT_TRUE(RunAgent::setCfgParm(config.c_str()));
        Tessor::usb::installUsbProduction();
        auto* made = new RecordingUiMgr();
        // The tests look at what the UI manager records, whatever the start-up gives.
        (void)RunAgent::instance()->init(made);
        return made;
    }();
    // Cleared on every call so that reports left by an earlier test never count toward the next
    // one.
    ui->events.clear();
    return ui;
}

Sptr<ConfigInfo> settingsWithPassword(const std::string& password)
{
    Sptr<ConfigInfo> info(new ConfigInfo());
    info->setNewPassword(password);
    return info;
}

// Copies exactly 18 bytes, embedded zeros included, so comparisons can check the NUL padding; p
// must point to at least 18 readable bytes.
std::string field(const char* p) { return std::string(p, 18); }

}  // namespace

using DeviceTest = DeviceFixture;

TEST_F(DeviceTest, ResetLeavesAFreshUnpluggedDevice)
{
    // Everything set up to the cancel post gives reset something to clear: device record, scan
    // mode, state, geometry, bitmaps, set list, address and plane count.
    fake::Device fakeDevice;
    device->setDev(fakeDevice.record.get());
    device->setProScanMode(4);
    device->setState(device->findState(STATE_SCAN));
    giveGeometry(1, 64, 16, 4);
    device->setPageBitmap(Sptr<usb::PageBitmap>(new usb::PageBitmap(device)));
    device->setScanMode(Sptr<usb::ScanMode>(new usb::ScanMode(SCAN_BLOCK_ALL, "ScanAllBlock")));
    device->setSetList(Sptr<usb::SetList>(new usb::SetList(device, "SetList")));
    device->setAddress(device->getAddress());
    device->getCurrentPlaneInfo()->setPlanePerChip(2);
    device->reportEvent(Sptr<BaseEvent>(new UiEvent(UI_SIG_CANCEL)));
    ASSERT_TRUE(device->isAddressAllocated());
    // Held so the check below can show that reset builds a new table instead of keeping the old
    // one.
    Sptr<usb::CfgTable> oldTable = device->getCfgTable();

    ASSERT_EQ(device->reset(), 0);

    EXPECT_STREQ(device->getState()->getName(), "StateUnplug");
    EXPECT_EQ(device->getState()->getStateType(), STATE_UNPLUG);
    EXPECT_EQ(device->getProgressNumber(), 0);
    EXPECT_EQ(device->getProScanMode(), 0);
    EXPECT_EQ(device->checkCancel(), 0);
    EXPECT_EQ(device->getDev(), nullptr);
    EXPECT_EQ(device->getDiskDriver(), "NULL");
    for (const Sptr<PlaneInfo>& plane : {device->getCurrentPlaneInfo(), device->getFlashPlaneInfo()}) {
        EXPECT_EQ(plane->getChipCounts(), 1);
        EXPECT_EQ(plane->getInterleavePerChip(), 1);
        EXPECT_EQ(plane->getPlanePerChip(), 1);
    }
    EXPECT_FALSE(device->getVersion());
    EXPECT_FALSE(device->getDiskInfo());
    EXPECT_FALSE(device->getConfigInfo());
    EXPECT_FALSE(device->getCfgTable() == oldTable);
    EXPECT_STREQ(device->getExternalCode()->getName(), "ExternalCode");
    // Nothing of the previous device survives.
    EXPECT_FALSE(device->isAddressAllocated());
    EXPECT_FALSE(device->getSetList());
    EXPECT_FALSE(device->getFlagBitmap());
    EXPECT_FALSE(device->getIndexTableSet());
    EXPECT_FALSE(device->getCfgTableIndex());
}

TEST_F(DeviceTest, CancelAndEjectRequestsSetTheCancelValueOnThePostingThread)
{
    struct Case {
        UiSignalType signal;
        int cancel;
    };
    // Cancel and eject each give their own code, while start leaves the value at 0.
    for (Case c : {Case{UI_SIG_CANCEL, 0x8029}, Case{UI_SIG_EJECT, 0x8027}, Case{UI_SIG_START, 0}}) {
        SCOPED_TRACE(c.signal);
        // Cleared before each case so that a previous case's value cannot make this one pass.
        device->resetCancel();
        int seen = -1;
        // The device thread never runs: the value can only come from the post.
        std::thread poster([&] {
            device->reportEvent(Sptr<BaseEvent>(new UiEvent(c.signal)));
            seen = device->checkCancel();
        });
        // Joining before the check makes the poster's write to seen visible to this thread.
        poster.join();
        EXPECT_EQ(seen, c.cancel);
    }
    device->resetCancel();
    EXPECT_EQ(device->checkCancel(), 0);
}

TEST_F(DeviceTest, ProgressGoesToTheUiManagerOnlyFromAWeightedOperatorInAProgressState)
{
    RecordingUiMgr* ui = startAgentWithRecordingUi();
    Sptr<BaseOperator> weighted(new Operator("ScanProcess", 600));
    Sptr<BaseOperator> weightless(new Operator("HwRemove", 0));
    Sptr<BaseState> scan(new ScanLikeState(weighted, Sptr<BaseOperator>(new Operator("ScanSaveBitmap", 400))));
    fake::Device fakeDevice;
    device->setDev(fakeDevice.record.get());
    device->setProScanMode(2);

    // Each of the first two updates misses one condition, a weightless operator in the progress
    // state and then a weighted operator in the unplug state, so neither may report.
    device->setState(scan);
    device->setOperator(weightless);
    device->updateProgressInfo(50);
    device->setState(device->findState(STATE_UNPLUG));
    device->setOperator(weighted);
    device->updateProgressInfo(50);
    EXPECT_TRUE(ui->events.empty());

    device->setState(scan);
    // Worked numbers: 100 from the progress number plus 50% of the weighted operator's 600 gives
    // 400 current, and the total of 1000 is 600 + 400, the weights of the scan state's two
    // operators.
    device->updateProgressNumber(100);
    device->updateProgressInfo(50);
    ASSERT_EQ(ui->events.size(), 1u);
    Sptr<UiEvent> report(ui->events[0]);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->getType(), UI_SIG_PROGRESS);
    EXPECT_EQ(report->getErrorCode(), 0);
    EXPECT_EQ(report->getDevice(), device);
    EXPECT_EQ(report->getPrivate(), fakeDevice.record.get());
    Sptr<ProgressInfo> progress = report->getProgressInfo();
    EXPECT_EQ(progress->getCurrentProgress(), 100 + 300);
    EXPECT_EQ(progress->getTotalProgress(), 1000);
    EXPECT_EQ(progress->getOperatorName(), "ScanProcess");
    EXPECT_EQ(progress->getCurScanMode(), 2);
    EXPECT_EQ(weighted->getCurrentPrecent(), 50);
}

// The root holds the UI manager first, as the running station does.
TEST_F(DeviceTest, ManagerEventsGoToTheDeviceManagerUnderTheRoot)
{
    startAgentWithRecordingUi();
    BaseManager* root = RunAgent::instance()->getManager();
    // Registered in the running station's order, UI manager first and device manager second; the
    // event must still reach only the device manager.
    BaseManager ui(root, "UiMgr");
    root->addManager(&ui);
    RecordingDeviceMgr devices(root);
    root->addManager(&devices);
    Sptr<BaseEvent> event(new HwEvent(HW_CMD_CLOSE_DEVICE));
    // A temporary operator is enough, because the event is routed through the root manager and not
    // through the operator's own state.
    Operator("Any", 0).sendMgrEvent(event);
    ASSERT_EQ(devices.events.size(), 1u);
    EXPECT_EQ(devices.events[0], event);
}

// The window and the console read a device's records on their own threads
// while the device's thread replaces them (a new device, an eject, a reset):
// what a reader holds stays whole.
TEST_F(DeviceTest, ReadersOnOtherThreadsHoldWhatTheDeviceReplaces)
{
    std::atomic<bool> done{false};
    // The reader only ever accepts null or the exact values the writer sets, so a torn or
    // half-replaced record fails one of these checks.
    std::thread reader([&] {
        while (!done.load()) {
            if (Sptr<ConfigInfo> settings = device->getConfigInfo()) {
                EXPECT_EQ(settings->getRealCapacity(), 4096);
            }
            if (Sptr<VersionInfo> version = device->getVersion()) {
                EXPECT_TRUE(version->checkCfgTable());
            }
            if (Sptr<DiskInfo> disk = device->getDiskInfo()) {
                EXPECT_EQ(disk->getChipsPerDisk(), 2);
            }
            if (Sptr<usb::FlashInfo> flash = device->getFlashInfo()) {
                EXPECT_EQ(flash->getChipInfo()->BlockPerChip, 64);
            }
            EXPECT_TRUE(device->getCfgTable());
            // The writer sets round % 4, so any value above 3 would mean a corrupted read.
            EXPECT_LE(device->getProScanMode(), 3);
        }
    });
    // Each round replaces geometry, version and settings and then resets, so the reader sees
    // records both present and cleared.
    for (int round = 0; round < 100; ++round) {
        giveGeometry(2, 64, 16, 4);
        device->setVersion(Sptr<VersionInfo>(new VersionInfo(VERSION_6706, 0, true)));
        Sptr<ConfigInfo> settings(new ConfigInfo());
        settings->setRealCapacity(4096);
        EXPECT_TRUE(device->setConfigInfo(settings).ok());
        device->setProScanMode(round % 4);
        EXPECT_EQ(device->reset(), 0);
    }
    done.store(true);
    reader.join();
}

TEST_F(DeviceTest, PasswordsChangeOnlyInTheHighFormatAndLeaveNothingOld)
{
    UsbConfiguration::instance()->setChipSet("6716");
    Sptr<usb::CfgTable> table(new usb::CfgTable(device, "ConfigTable", usb::CFG_TABLE_DEVICE));
    device->setCfgTable(table);
    EXPECT_TRUE(device->setConfigInfo(settingsWithPassword("abcdefgh")).ok());
    // Outside the high format the password is not written, so the field stays 18 zero bytes.
    EXPECT_EQ(field(table->getCfgTblInfo()->password), std::string(18, '\0'));

    device->setState(device->findState(STATE_HIGH_FORMAT));
    EXPECT_TRUE(device->setConfigInfo(settingsWithPassword("abcdefgh")).ok());
    // A shorter password after a longer one must zero the rest of the field: "xyz" followed by 15
    // NULs, with nothing of "abcdefgh" left.
    EXPECT_TRUE(device->setConfigInfo(settingsWithPassword("xyz")).ok());
    EXPECT_EQ(field(table->getCfgTblInfo()->password), std::string("xyz") + std::string(15, '\0'));
    EXPECT_EQ(field(table->getBuildInfo()->getPassword()), std::string("xyz") + std::string(15, '\0'));

    // A 20-character password is cut to 17 characters, leaving byte 17 as a terminating NUL in
    // both the table and its build info.
    EXPECT_TRUE(device->setConfigInfo(settingsWithPassword("ABCDEFGHIJKLMNOPQRST")).ok());
    EXPECT_EQ(field(table->getBuildInfo()->getPassword()), std::string("ABCDEFGHIJKLMNOPQ") + '\0');
    EXPECT_EQ(field(table->getCfgTblInfo()->password), std::string("ABCDEFGHIJKLMNOPQ") + '\0');
}

TEST_F(DeviceTest, UserSettingsTheTableCannotHoldAreRefused)
{
    UsbConfiguration::instance()->setChipSet("6716");
    device->setCfgTable(Sptr<usb::CfgTable>(new usb::CfgTable(device, "ConfigTable", usb::CFG_TABLE_DEVICE)));
    Sptr<ConfigInfo> settings(new ConfigInfo());
    settings->setRealCapacity(4096);
    settings->addPartInfo(Sptr<PartInfo>(new PartInfo(8192)));
    // Capacity 4096 with an 8192-sector LUN is accepted under the factory function.
    EXPECT_TRUE(device->setConfigInfo(settings).ok()) << "a factory run lays out its LUNs in the low format";
    UsbConfiguration::instance()->setCurrentFunction(FUNCTION_USER);
    // Under the user function the same settings are refused with 0x8020, and raising capacity to
    // 8192 makes them fit.
    EXPECT_EQ(device->setConfigInfo(settings).code(), 0x8020);
    settings->setRealCapacity(8192);
    EXPECT_TRUE(device->setConfigInfo(settings).ok());
}

TEST_F(DeviceTest, RunSettingsShareTheFlashPlaneRecord)
{
    EXPECT_TRUE(device->setConfigInfo(Sptr<ConfigInfo>(new ConfigInfo())).ok());
    // After settings are applied, the current and flash plane records are one shared object.
    EXPECT_TRUE(device->getCurrentPlaneInfo() == device->getFlashPlaneInfo());
    Sptr<PlaneInfo> held = device->getFlashPlaneInfo();

    // A null record is refused and leaves the held record at 1 total plane.
    EXPECT_FALSE(device->setCurrentPlaneInfo(Sptr<PlaneInfo>()));
    EXPECT_EQ(held->getTotalPlanes(), 1);
    // PlaneInfo(2, 2, 2) gives 8 total planes, and seeing that through held shows the shared
    // record is updated in place.
    EXPECT_TRUE(device->setCurrentPlaneInfo(Sptr<PlaneInfo>(new PlaneInfo(2, 2, 2))));
    EXPECT_EQ(held->getTotalPlanes(), 8);
}

TEST_F(DeviceTest, FlashIdentificationChangesThePlaneRecordInPlace)
{
    EXPECT_TRUE(device->setConfigInfo(Sptr<ConfigInfo>(new ConfigInfo())).ok());
    Sptr<PlaneInfo> held = device->getFlashPlaneInfo();
    // Worked numbers: 2 chips of 1024 blocks give 2048 total blocks, and planes = 2 is stored as
    // maxPlaneNum 1, read back as 2 planes per chip.
    giveGeometry(2, 1024, 64, 4, 2);
    EXPECT_EQ(device->getDiskInfo()->getTotalBlocks(), 2048);
    EXPECT_EQ(held->getChipCounts(), 2);
    EXPECT_EQ(held->getPlanePerChip(), 2);
    EXPECT_EQ(held->getInterleavePerChip(), 1);
    EXPECT_TRUE(device->getCurrentPlaneInfo() == held);
}

TEST_F(DeviceTest, UserFunctionTakesTheGeometryFromTheTable)
{
    UsbConfiguration::instance()->setCurrentFunction(FUNCTION_USER);
    UsbConfiguration::instance()->setChipSet("6716");
    Sptr<usb::CfgTable> table(new usb::CfgTable(device, "ConfigTable", usb::CFG_TABLE_DEVICE));
    // Worked numbers: a block exponent of 10 gives 1024 blocks per chip, and with 2 chip enables
    // that makes the 2048 total blocks expected below.
    table->getCodeCtrl()->record().bCeCount = 2;
    table->getFlashCtrl()->record().bBlockPerChipExp = 10;
    table->getFlashCtrl()->record().wPagesPerBlock = 64;
    table->getFlashCtrl()->record().bSectorsPerPage = 4;
    device->setCfgTable(table);
    // Switched back to factory before reading disk info; a blank table set afterwards under
    // factory leaves the 2048 already taken from the first table.
    UsbConfiguration::instance()->setCurrentFunction(FUNCTION_FACTORY);
    ASSERT_TRUE(device->getDiskInfo());
    EXPECT_EQ(device->getDiskInfo()->getTotalBlocks(), 2048);
    device->setCfgTable(Sptr<usb::CfgTable>(new usb::CfgTable(device, "ConfigTable", usb::CFG_TABLE_DEVICE)));
    EXPECT_EQ(device->getDiskInfo()->getTotalBlocks(), 2048);
}
