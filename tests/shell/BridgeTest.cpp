// The engine's reports on their way to the operator's channels, and the
// operator's clicks on their way to the devices: a real engine, simulated
// devices, the window's UI manager and records, and a page of channels.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <thread>
#include <vector>

#include "Station.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/SystemInfo.h"
#include "shell/UiStateTable.h"
#include "support/Screenshot.h"
#include "usb/profile/FlashInfo.h"
#include "usb/station/DeviceTexts.h"

namespace {

using namespace Tessor;
using namespace bridge_test;
using schema::ConfigInfo;
using schema::PartInfo;
using schema::UiEvent;
using usb::UiState;
using test_support::saveScreenshot;
using test_support::waitOnGui;

const QString READY_TEXT =
    QString("'SIMready' ID=%1 do not format,modify configuration or click to begin the product process!")
        .arg(engine_test::SMALL_FLASH_ID);

// Posts a report for `port` to the UI manager from a thread of its own, as
// the engine's threads do.
void reportFromEngineThread(Station& station, const Sptr<UiEvent>& event)
{
    // The lambda copies the shared pointer and holds the station by reference, and join returns
    // only once reportEvent has returned on the other thread. The tests still wait on the GUI
    // afterwards, because what the report changes on screen is seen there only later.
    std::thread([&station, event] { station.ui().reportEvent(Sptr<schema::BaseEvent>(event)); }).join();
}

Sptr<UiEvent> reportFor(Station& station, int port, schema::UiSignalType type)
{
    Sptr<UiEvent> event(new UiEvent(type));
    // station.slot(port) must name a channel the station has; the event points at that slot's
    // device, so the record it reaches is the one for this port.
    event->setDevice(station.slot(port));
    // As the device's own reports carry it.
    event->setDriveText(station.slot(port)->getDiskDriver());
    return event;
}

// Red text on the grey background, and nothing drawn in black.
void expectAllTextRed(QWidget& widget)
{
    // grab renders the widget as it is drawn at this moment, so the check covers only what is
    // already on screen.
    const QImage image = widget.grab().toImage();
    bool red = false;
    bool black = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as red when its red channel is above 200 and its green and blue are
            // below 80, for example (220, 40, 40). It counts as black when all three channels are
            // below 60, for example (30, 30, 30). A grey such as (192, 192, 192) is neither, so
            // the widget passes with at least one red pixel and no dark pixel at all.
            red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
            black = black || (c.red() < 60 && c.green() < 60 && c.blue() < 60);
        }
    }
    EXPECT_TRUE(red);
    EXPECT_FALSE(black);
}

class BridgeTest : public ::testing::Test {
protected:
    // Before each test, the fixture's headless boxes become the message-box service, so any box
    // the code raises is recorded in m_boxes and not shown. texts() then tells which boxes were
    // raised.
    void SetUp() override { mfc::setMessageBoxService(m_boxes); }
    std::shared_ptr<mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
};

TEST_F(BridgeTest, APluggedDeviceIsReadyThenStartedCancelledAndPulled)
{
    Station station(2, schema::FUNCTION_FACTORY);
    station.showPage();
    station.plug(0, "ready", {{"Faults.FailProgram", "always"}});
    // The channel's line must equal READY_TEXT exactly, so any change in its wording or spacing
    // stops this wait. On failure the assertion prints the line that was shown.
    ASSERT_TRUE(waitOnGui([&] { return station.progressText(0) == READY_TEXT; })) << station.progressText(0).toStdString();
    EXPECT_EQ(station.record(0).getState(), usb::UI_READY);
    EXPECT_EQ(station.labelText(0), "SIMready: Start");
    EXPECT_TRUE(station.labelEnabled(0));
    // A ready device that has not run yet shows an empty bar.
    EXPECT_TRUE(station.channel(0).progress->isEmptyBar());
    // The second channel has no device plugged and shows "NoDisk".
    EXPECT_EQ(station.labelText(1), "NoDisk");
    EXPECT_TRUE(saveScreenshot(station.page(), "channel-ready"));

    // The device programs nothing: the scan fails it when it saves the
    // bad-block bitmaps.
    station.record(0).onUserAction(usb::ACTION_CLICK);
    // The label turns to Cancel as soon as onUserAction returns, before any report comes back from
    // the engine.
    EXPECT_EQ(station.labelText(0), "SIMready: Cancel");
    ASSERT_TRUE(waitOnGui([&] { return station.progressText(0).contains("(0x8032)"); }))
        << station.progressText(0).toStdString();
    EXPECT_EQ(station.engineState(0), "StateError");
    // The run's failure also leaves the record no longer busy.
    EXPECT_FALSE(station.record(0).isBusy());

    // The hub's unplug is expected to return 0 here.
    ASSERT_EQ(station.hub().unplug(0), 0);
    ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_UNPLUGGED; }));
    // After the device leaves, the label falls back to "1" and the progress line is cleared. The
    // label follows the state through the GUI queue, so it is waited on separately.
    ASSERT_TRUE(waitOnGui([&] { return station.labelText(0) == "1" && station.progressText(0).isEmpty(); }));
    EXPECT_FALSE(station.labelEnabled(0));
    EXPECT_FALSE(station.record(0).isBusy());
    // Nothing in the whole sequence raised a message box.
    EXPECT_TRUE(m_boxes->texts().isEmpty());
}

TEST_F(BridgeTest, AnErrorReportShowsTheTableTextInRed)
{
    Station station(1, schema::FUNCTION_FACTORY);
    station.showPage();
    station.plug(0, "badid", {{"Device.FlashId", "ECDA1095"}});
    // The table's text, then the cause: the table's file has no entry for the id.
    const QString error = "Some errors found:Can not detect flash id!(0x8006) identifying the flash: the flash-chip "
                          "table ";
    const QString cause = "FlashChip.ini has no part number for flash id ECDA1095,Please eject this device and remount "
                          "it later!";
    // Only the start and the end of the line are pinned; whatever the engine puts between them is
    // left free.
    ASSERT_TRUE(waitOnGui([&] {
        return station.progressText(0).startsWith(error) && station.progressText(0).endsWith(cause);
    })) << station.progressText(0).toStdString();
    EXPECT_EQ(station.record(0).getState(), usb::UI_FAILED);
    EXPECT_EQ(station.labelText(0), "SIMbadid: Eject");
    // A failed channel fills its bar completely, fraction 1.0, and draws its text in red (checked
    // next).
    EXPECT_TRUE(station.channel(0).progress->isFullBar());
    EXPECT_EQ(station.channel(0).progress->barFraction(), 1.0);
    expectAllTextRed(*station.channel(0).progress);
    EXPECT_TRUE(saveScreenshot(station.page(), "channel-error"));
}

TEST_F(BridgeTest, ProgressBuildAndCancelReportsReachTheChannel)
{
    Station station(1, schema::FUNCTION_FACTORY);
    station.showPage();
    station.plug(0, "built");
    ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_READY; }));

    Sptr<UiEvent> progress = reportFor(station, 0, schema::UI_SIG_PROGRESS);
    // For this progress info the channel is expected to show 40 on the bar and "40%" in the text.
    // Both expectations break if the way the channel turns these values into a percentage changes.
    progress->setProgressInfo(Sptr<schema::ProgressInfo>(new schema::ProgressInfo("StateScan", 3, 100, "ScanOperator", 100, 0, 50)));
    reportFromEngineThread(station, progress);
    // The bar reaches 40 on the GUI thread after the report arrives, so the test waits for it.
    ASSERT_TRUE(waitOnGui([&] { return station.channel(0).progress->getCurrent() == 40; }));
    EXPECT_EQ(station.progressText(0),
              "Current State:StateScan,Current Operator:ScanOperator,Current Progress:40%,Scan mode:0");

    Sptr<ConfigInfo> used(new ConfigInfo());
    // The expected text matches dividing each capacity by 2048 and dropping the fraction: 3000000
    // / 2048 = 1464.8 gives 1464, and 2097152 / 2048 gives 1024. This yields
    // "Capacity=1464(MB)^1024(MB)".
    used->setRealCapacity(3000000);
    used->setConfigCapacity(2097152);
    // The slot must accept the config info, or the build report below would have no capacities to
    // show.
    ASSERT_TRUE(station.slot(0)->setConfigInfo(used).ok());
    // Moving the start tick 61999 ms into the past makes the time consumed at least 61 s. The
    // upper bound of 69 allows for a slow delivery.
    station.record(0).setStartTick(schema::SystemInfo::getSystemTick() - 61999);
    reportFromEngineThread(station, reportFor(station, 0, schema::UI_SIG_BUILD_OK));
    ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_BUILT; }));
    ASSERT_TRUE(waitOnGui([&] { return station.progressText(0).startsWith("UDisk"); }));
    // 61 999 ms before the report, and however long it took to arrive.
    const QString built = station.progressText(0);
    const QString head = "UDisk have build OK!Capacity=1464(MB)^1024(MB),Time-Consume=";
    const QString tail = "(s),Scan mode=0,Please remount it!";
    ASSERT_TRUE(built.startsWith(head) && built.endsWith(tail)) << built.toStdString();
    // The seconds are the text between the fixed head and tail, parsed as an integer.
    const int seconds = built.mid(head.size(), built.size() - head.size() - tail.size()).toInt();
    EXPECT_GE(seconds, 61);
    EXPECT_LE(seconds, 69);
    EXPECT_EQ(station.labelText(0), "SIMbuilt: Eject");
    EXPECT_EQ(station.channel(0).progress->barFraction(), 1.0);
    EXPECT_FALSE(station.record(0).isBusy());
    EXPECT_TRUE(saveScreenshot(station.page(), "channel-build-ok"));

    Sptr<UiEvent> cancelled = reportFor(station, 0, schema::UI_SIG_STATUS);
    // Only code 0x8029 is set here. The channel is expected to show "Canceled By User
    // Interface(0x8029)", so its wording comes from the code and not from this message.
    cancelled->setError(schema::DeviceResult::failure(0x8029, "the operator stopped the run"));
    reportFromEngineThread(station, cancelled);
    ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_STOPPED; }));
    ASSERT_TRUE(waitOnGui([&] { return station.progressText(0).contains("Canceled By User Interface(0x8029)"); }));
    // The cancel does not change the label: it keeps offering Eject.
    EXPECT_EQ(station.labelText(0), "SIMbuilt: Eject");
}

TEST_F(BridgeTest, AutomaticStartBeginsProductionOnAReadyDevice)
{
    Station station(1, schema::FUNCTION_FACTORY);
    Sptr<ConfigInfo> settings(new ConfigInfo());
    // Automatic start is turned on in the app's shared configuration before the device is plugged.
    // The run therefore begins with no click.
    settings->setAutopStart(true);
    shell::MavikApp::instance()->config->setConfigInfo(settings);
    station.showPage();
    station.plug(0, "auto");
    // The run goes through the scan to the low format, which cannot cut
    // block sets from the test device's 64 blocks grouped four by four in
    // block mode.
    ASSERT_TRUE(waitOnGui([&] { return station.progressText(0).contains("(0x8021)"); }))
        << station.progressText(0).toStdString();
    EXPECT_EQ(station.engineState(0), "StateError");
    // The bar is not empty, so the run made progress before it failed.
    EXPECT_FALSE(station.channel(0).progress->isEmptyBar());
}

TEST_F(BridgeTest, TheStationHasOneRecordPerChannelAtMost)
{
    engine_test::EngineEnvironment::instance();
    schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    const struct {
        schema::_FUNCTION_T function;
        int configured, records;
    } cases[] = {{schema::FUNCTION_FACTORY, 25, 20}, {schema::FUNCTION_FACTORY, 4, 4}, {schema::FUNCTION_USER, 4, 1},
                 {schema::FUNCTION_LOGIN, 4, 1}};
    for (const auto& c : cases) {
        config->setCurrentFunction(c.function);
        config->setDeviceCount(c.configured);
        // A fresh UI manager is built for each case, so each one reads the function and count just
        // set.
        shell::MavikUiMgr ui(nullptr);
        EXPECT_EQ(ui.getCount(), c.records);
        // The last index, records − 1, gives a device, and the index one past it gives nullptr.
        EXPECT_EQ(ui.getDevice(c.records - 1) != nullptr, true);
        EXPECT_EQ(ui.getDevice(c.records), nullptr);
    }
}

// Records the channel's state line each time a record shows its state.
class RecordingPage : public page::PageChannels {
public:
    using PageChannels::PageChannels;
    // This runs each time a record shows its state and reads channel 0's state line at that
    // moment. It therefore records the line that was shown before the record's own line is set.
    void onDeviceStateShown() override { seen.push_back(getChannel(0)->progress->getStateText()); }
    std::vector<QString> seen;
};

TEST_F(BridgeTest, ReportsBeforeThePageIsReadyWaitAndKeepTheirOrder)
{
    auto owned = std::make_unique<RecordingPage>(1);
    // The station takes ownership of the page; the raw pointer is kept only to read what the page
    // saw.
    RecordingPage* page = owned.get();
    Station station(1, schema::FUNCTION_FACTORY, std::move(owned));
    constexpr int REPORTS = 1000;
    // All 1000 reports are posted from a non-GUI thread before the page is shown.
    std::thread engine([&] {
        for (int i = 1; i <= REPORTS; ++i) {
            Sptr<UiEvent> status = reportFor(station, 0, schema::UI_SIG_STATUS);
            status->setError(schema::DeviceResult::failure(0x9000 + i, "report " + std::to_string(i)));
            station.ui().reportEvent(Sptr<schema::BaseEvent>(status));
        }
    });
    engine.join();
    // The predicate is never true, so this only lets the GUI run its queue for 50 ms. None of the
    // held reports may reach the page or the record in that time.
    waitOnGui([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(page->seen.empty());
    // The record is still in the no-disk state, so the reports were held back and not applied out
    // of sight.
    EXPECT_EQ(station.record(0).getState(), usb::UI_NO_DISK);

    station.showPage();
    ASSERT_TRUE(waitOnGui([&] { return page->seen.size() == REPORTS; }));
    // 0x93e8 is 0x9000 + 1000, the code of the last report, so this waits for the final line.
    ASSERT_TRUE(waitOnGui([&] { return station.progressText(0).contains("0x93e8"); }));
    // Each record shows its state before its line: the page sees the line
    // of the report before.
    EXPECT_TRUE(page->seen[0].isEmpty());
    for (int i = 1; i < REPORTS; ++i) {
        ASSERT_EQ(page->seen[static_cast<size_t>(i)].toStdString(),
                  usb::statusLine(0x9000 + i, usb::englishText, "report " + std::to_string(i)));
    }
}

TEST_F(BridgeTest, AReportForAPortBeyondTheStationIsDropped)
{
    Station station(1, schema::FUNCTION_FACTORY);
    station.showPage();
    schema::UsbDevice other(nullptr, 1, "UDISK-1");
    // Index 1 lies beyond this one-channel station, so this device has no channel.
    other.setIndex(1);
    Sptr<UiEvent> found(new UiEvent(schema::UI_SIG_FOUND));
    found->setDevice(&other);
    reportFromEngineThread(station, found);
    // A valid report sent after the dropped one shows that the station still works and that only
    // channel 0 changed.
    reportFromEngineThread(station, reportFor(station, 0, schema::UI_SIG_FOUND));
    // The label follows the state through the GUI queue: wait for the label itself.
    EXPECT_TRUE(waitOnGui([&] { return station.labelText(0) == "1"; })) << station.labelText(0).toStdString();
    // The state is already FOUND, because the label was updated from it.
    EXPECT_EQ(station.record(0).getState(), usb::UI_FOUND);
}

// A record bound to a port's device that is not running, so what the record
// sends stays in the device's own queue.
class QueuedRecord {
public:
    QueuedRecord(int state, const Sptr<ConfigInfo>& settings, int blocks)
        : record(settings), device(nullptr, 0, "UDISK-0")
    {
        // With 1 chip, 16 pages per block and 4 sectors per page, each block holds 64 sectors. For
        // example, 64 blocks give 4096 sectors and 15625 blocks give 1000000. A count of 0 leaves
        // the device with no flash info at all.
        if (blocks > 0) {
            Sptr<usb::FlashInfo> flash(new usb::FlashInfo());
            flash->setChipsPerDisk(1);
            flash->getChipInfo()->BlockPerChip = blocks;
            flash->getChipInfo()->PagePerBlock = 16;
            flash->getChipInfo()->SectorPerPage = 4;
            device.setFlashInfo(flash);
        }
        Sptr<UiEvent> bind(new UiEvent(schema::UI_SIG_FOUND));
        bind->setDevice(&device);
        // setState binds the record to the device through the FOUND event and puts it straight
        // into the given state, without going through a run.
        record.setState(state, bind);
    }

    // The requests queued for the device, oldest first.
    std::vector<Sptr<UiEvent>> sent()
    {
        std::vector<Sptr<UiEvent>> events;
        // Only requests already in the queue are popped, so popWait never blocks here.
        while (device.getQueue()->getReadyCount() > 0) {
            events.push_back(Sptr<UiEvent>(device.getQueue()->popWait()));
        }
        return events;
    }

    shell::MavikDevice record;
    schema::UsbDevice device;
};

TEST_F(BridgeTest, OperatorActionsFollowTheStateTable)
{
    engine_test::EngineEnvironment::instance();
    struct Row {
        int state, action, next, request;
    };
    // Every listed pair; any other pair leaves the port as it is.
    const Row rows[] = {
        {2, 0, 3, 2}, {2, 2, 3, 2}, {2, 4, 5, 4}, {3, 0, 4, 3}, {3, 3, 4, 3}, {3, 4, 5, 4},
        {4, 0, 5, 4}, {4, 2, 3, 2}, {4, 4, 5, 4}, {5, 0, 5, 4}, {5, 4, 5, 4}, {7, 0, 5, 4},
        {7, 2, 3, 2}, {7, 4, 5, 4}, {8, 0, 5, 4}, {8, 2, 3, 2}, {8, 4, 5, 4},
    };
    // Every state from 0 through UI_EJECT_AFTER_RUN is paired with actions 0, 2, 3 and 4. For
    // example, row {3, 0, 4, 3} means state 3 with action 0 moves to 4 and sends a request of type
    // 3.
    for (int state = 0; state <= usb::UI_EJECT_AFTER_RUN; ++state) {
        for (int action : {0, 2, 3, 4}) {
            const Row* listed = nullptr;
            for (const Row& row : rows) {
                if (row.state == state && row.action == action) {
                    listed = &row;
                }
            }
            // Each pair gets a fresh port with 64 blocks, so no state or queued request carries
            // over from the pair before.
            QueuedRecord port(state, Sptr<ConfigInfo>(new ConfigInfo()), 64);
            port.record.onUserAction(action);
            const std::vector<Sptr<UiEvent>> sent = port.sent();
            SCOPED_TRACE("state " + std::to_string(state) + " action " + std::to_string(action));
            if (listed == nullptr) {
                // An unlisted pair must leave the state unchanged and send nothing.
                EXPECT_EQ(port.record.getState(), state);
                EXPECT_TRUE(sent.empty());
                continue;
            }
            EXPECT_EQ(port.record.getState(), listed->next);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0]->getType(), listed->request);
            EXPECT_EQ(sent[0]->getDevice(), &port.device);
            // Settings travel only with a start request; every other request carries no config
            // info.
            EXPECT_EQ(static_cast<bool>(sent[0]->getConfigInfo()), listed->request == schema::UI_SIG_START);
        }
    }
    // No pair in the table raises a message box.
    EXPECT_TRUE(m_boxes->texts().isEmpty());
}

Sptr<ConfigInfo> settingsWith(std::initializer_list<std::pair<int, int>> parts, int policy = 0)
{
    Sptr<ConfigInfo> settings(new ConfigInfo());
    // Each pair becomes one part with that disk type and sector count, added in the order given.
    settings->setCapacityPolicy(policy);
    for (const auto& [type, sectors] : parts) {
        Sptr<PartInfo> part(new PartInfo(sectors));
        part->setDiskType(type);
        settings->addPartInfo(part);
    }
    return settings;
}

std::vector<unsigned long> sizesOf(const Sptr<ConfigInfo>& settings)
{
    std::vector<unsigned long> sizes;
    // The sizes are the parts' capacities, in part order.
    for (int i = 0; i < settings->getPartCount(); ++i) {
        sizes.push_back(settings->getPartInfo(i)->getCapacity());
    }
    return sizes;
}

TEST_F(BridgeTest, AStartIsFittedToTheDeviceOrRefused)
{
    engine_test::EngineEnvironment::instance();
    // With the 64 sectors per block set up by QueuedRecord, 15625 blocks give exactly 1000000
    // sectors.
    constexpr int BLOCKS = 15625;  // 1 000 000 sectors
    {
        QueuedRecord port(usb::UI_READY, settingsWith({{2, 100000}, {0, 1}}), BLOCKS);
        port.record.onUserAction(usb::ACTION_START);
        const auto sent = port.sent();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_TRUE(sent[0]->getConfigInfo());
        // The one-sector part grows to the rest of the device, 1000000 − 100000 = 900000, and the
        // sent copy records the full 1000000 as its real capacity.
        EXPECT_EQ(sizesOf(sent[0]->getConfigInfo()), std::vector<unsigned long>({100000, 900000}));
        EXPECT_EQ(sent[0]->getConfigInfo()->getRealCapacity(), 1000000);
        // The port keeps the sizes asked: the next start fits them again.
        EXPECT_EQ(sizesOf(port.record.getRunSettings()), std::vector<unsigned long>({100000, 1}));
        EXPECT_EQ(port.record.getRunSettings()->getRealCapacity(), 0);
    }
    {
        QueuedRecord port(usb::UI_READY, settingsWith({{0, 10}, {0, 20}}, 1), BLOCKS);
        port.record.onUserAction(usb::ACTION_START);
        const auto sent = port.sent();
        ASSERT_EQ(sent.size(), 1u);
        // With policy 1, the first part keeps its 10 sectors and the second grows to 1000000 − 10,
        // although 20 was asked.
        EXPECT_EQ(sizesOf(sent[0]->getConfigInfo()), std::vector<unsigned long>({10, 1000000 - 10}));
        EXPECT_EQ(sizesOf(port.record.getRunSettings()), std::vector<unsigned long>({10, 20}));
    }
    {
        // Here the first part alone asks for the whole 1000000 sectors, leaving nothing for the
        // second part, and the start is refused.
        QueuedRecord port(usb::UI_READY, settingsWith({{2, 1000000}, {0, 1}}), BLOCKS);
        port.record.onUserAction(usb::ACTION_START);
        EXPECT_TRUE(port.sent().empty());
        EXPECT_EQ(port.record.getState(), usb::UI_READY);
        // A refused start leaves the port ready and not busy.
        EXPECT_FALSE(port.record.isBusy());
    }
    {
        // With no flash info the device capacity is 0. Nothing is sent, yet the state still moves
        // to producing.
        QueuedRecord port(usb::UI_READY, settingsWith({}), 0);
        port.record.onUserAction(usb::ACTION_START);
        EXPECT_TRUE(port.sent().empty());
        EXPECT_EQ(port.record.getState(), usb::UI_PRODUCING);
    }
    // Two boxes were raised, in order: the refusal for the oversized third case, then the
    // zero-capacity warning from the fourth.
    EXPECT_EQ(m_boxes->texts(),
              QStringList({"Channel(1)the ISO file loaded has oversteped the capacity of the Flash,please reload the ISO "
                           "file!",
                           "Device Index 0 Capacity is 0, check it"}));
}

// An eject asked while a run goes, by each of the operator's ways, waits
// for the run's end, whichever it is: the port says so, shows that end, and
// asks the device to leave again, for a step that let the first request go.
TEST_F(BridgeTest, AnEjectDuringARunShowsTheRunsEndUntilTheDeviceLeaves)
{
    engine_test::EngineEnvironment::instance();
    // The headless boxes answer yes, so the right click's eject question is accepted.
    m_boxes->setAnswer(mfc::IDYES);
    // The port has no name from the device library here.
    const std::string note = "'NULL' The device will be ejected when its run ends!";
    struct Way {
        const char* name;
        std::function<void(shell::MavikDevice&)> ask;
        std::vector<int> requests;
    };
    const Way ways[] = {
        {"the eject question", [](shell::MavikDevice& r) { r.btnRightClick(); }, {schema::UI_SIG_EJECT}},
        {"Eject Disk",
         [](shell::MavikDevice& r) {
             // Stop and then eject sends a cancel followed by an eject, as that way's requests
             // list.
             r.onUserAction(usb::ACTION_STOP);
             r.onUserAction(usb::ACTION_EJECT);
         },
         {schema::UI_SIG_CANCEL, schema::UI_SIG_EJECT}},
        {"the user page's Eject", [](shell::MavikDevice& r) { r.onUserAction(usb::ACTION_EJECT); },
         {schema::UI_SIG_EJECT}},
    };
    struct End {
        schema::UiSignalType signal;
        int code;
        std::string line;
    };
    // A run the operator's eject or stop ended is no failure.
    const std::string stopped = "'NULL' The run was stopped and the device is ejected!";
    const End ends[] = {
        {schema::UI_SIG_BUILD_OK, 0, "UDisk have build OK!"},
        {schema::UI_SIG_STATUS, 0x8027, stopped},
        {schema::UI_SIG_STATUS, 0x8029, stopped},
        {schema::UI_SIG_STATUS, 0x8024, "Some errors found:Verify Flash Data Failed!(0x8024) scanning"},
        {schema::UI_SIG_CANCEL, 0, stopped},
    };
    for (const Way& way : ways) {
        for (const End& end : ends) {
            SCOPED_TRACE(std::string(way.name) + " " + end.line);
            QueuedRecord port(usb::UI_READY, Sptr<ConfigInfo>(new ConfigInfo()), 64);
            // A click on a ready port starts a run: one request is sent and the port becomes busy.
            port.record.onUserAction(usb::ACTION_CLICK);
            ASSERT_EQ(port.sent().size(), 1u);
            ASSERT_TRUE(port.record.isBusy());

            way.ask(port.record);
            // Every way of asking leads to the eject-after-run state with the note, whatever it
            // sent.
            EXPECT_EQ(port.record.getState(), usb::UI_EJECT_AFTER_RUN);
            EXPECT_EQ(port.record.getStatusText(), note);
            std::vector<int> requests;
            for (const Sptr<UiEvent>& request : port.sent()) {
                requests.push_back(request->getType());
            }
            EXPECT_EQ(requests, way.requests);

            Sptr<UiEvent> report(new UiEvent(end.signal));
            report->setDevice(&port.device);
            // A nonzero code goes through onStatus. With no code, the signal decides between
            // onBuildOk and onCancelOk.
            if (end.code != 0) {
                report->setError(schema::DeviceResult::failure(end.code, "scanning: the operator ejected the device"));
                port.record.onStatus(report);
            } else if (end.signal == schema::UI_SIG_BUILD_OK) {
                port.record.onBuildOk(report);
            } else {
                port.record.onCancelOk(report);
            }
            // Whatever ended the run, the port stays in the eject-after-run state. Its text starts
            // with that end's line: 0x8027, 0x8029 and a cancel show the stopped line, and 0x8024
            // shows a failure.
            EXPECT_EQ(port.record.getState(), usb::UI_EJECT_AFTER_RUN);
            EXPECT_TRUE(QString::fromStdString(port.record.getStatusText()).startsWith(QString::fromStdString(end.line)))
                << port.record.getStatusText();
            // A cancelled run leaves the port busy until it is started or leaves.
            EXPECT_EQ(port.record.isBusy(), end.signal == schema::UI_SIG_CANCEL);
            // Each end makes the port ask the device to eject once more, and exactly once.
            const std::vector<Sptr<UiEvent>> again = port.sent();
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0]->getType(), schema::UI_SIG_EJECT);
            if (end.code == 0x8024) {
                // The device refuses the eject asked again: said, and not asked once more.
                Sptr<UiEvent> refusal(new UiEvent(schema::UI_SIG_STATUS));
                refusal->setDevice(&port.device);
                refusal->setError(schema::DeviceResult::failure(0x8027, "the device did not eject"));
                // After the failure, 0x8027 is read as a refused eject rather than a stop. The
                // port fails, asks nothing more and is no longer busy.
                port.record.onStatus(refusal);
                EXPECT_EQ(port.record.getState(), usb::UI_FAILED);
                EXPECT_EQ(port.record.getStatusText().rfind("Some errors found:Cannot eject usb device(0x8027) the "
                                                            "device did not eject,", 0),
                          0u)
                    << port.record.getStatusText();
                EXPECT_TRUE(port.sent().empty());
                EXPECT_FALSE(port.record.isBusy());
            }

            // The device leaves: the port is free again.
            port.record.onPlugOff(report);
            EXPECT_EQ(port.record.getState(), usb::UI_UNPLUGGED);
            EXPECT_EQ(port.record.getStatusText(), "");
        }
    }
    // The answer goes back to 0 on this box service.
    m_boxes->setAnswer(0);
}

TEST_F(BridgeTest, ARightClickAsksBeforeEjecting)
{
    engine_test::EngineEnvironment::instance();
    // States 2, 3, 4 and 7 ask the question; states 8 and 5 are clicked too, to show they neither
    // ask nor eject.
    for (int state : {2, 3, 4, 7, 8, 5}) {
        for (int answer : {mfc::IDNO, mfc::IDYES}) {
            m_boxes->setAnswer(answer);
            // The recorded texts are cleared for each click, so texts() holds only the question
            // this click raised.
            m_boxes->clear();
            QueuedRecord port(state, Sptr<ConfigInfo>(new ConfigInfo()), 64);
            port.record.btnRightClick();
            const bool asks = state == 2 || state == 3 || state == 4 || state == 7;
            SCOPED_TRACE("state " + std::to_string(state) + " answer " + std::to_string(answer));
            EXPECT_EQ(m_boxes->texts(), asks ? QStringList({"Eject this device"}) : QStringList());
            const bool ejects = asks && answer == mfc::IDYES;
            // Only an accepted question ejects: one request is sent and the port moves to
            // ejecting. For example, state 8 sends nothing even with yes, and state 2 with no
            // stays in state 2.
            EXPECT_EQ(port.sent().size(), ejects ? 1u : 0u);
            EXPECT_EQ(port.record.getState(), ejects ? usb::UI_EJECTING : state);
        }
    }
    m_boxes->setAnswer(0);
}

}  // namespace
