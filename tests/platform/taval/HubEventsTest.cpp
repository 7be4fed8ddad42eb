#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TavalTestSupport.h"
#include "support/Waits.h"

using taval_test::Engine;
using taval_test::makeDevice;
using taval_test::TempFolder;

TEST(TavalHub, EventsArriveInOrderAndNoneAfterDestory) {
    TempFolder dir;
    {
        Engine engine(2);
        ASSERT_EQ(engine.result, 0);
        ASSERT_NE(engine.init.commandEntry, nullptr);
        std::string error;
        ASSERT_EQ(engine.hub().plug(0, makeDevice(dir.path(), "a", {{"Faults.FailEjectOutcome", "1"}}), &error), 0);
        ASSERT_EQ(engine.hub().plug(1, makeDevice(dir.path(), "b"), &error), 0);
        _USB_DEVICE_T* a = engine.record(0);
        _USB_DEVICE_T* b = engine.record(1);
        ASSERT_EQ(engine.hub().unplug(1), 0);
        ASSERT_NE(a->operations->ejectDisk(a), 0);
        ASSERT_NE(a->operations->ejectDisk(a), 0);
        // Another device in the port b left, b's record still held.
        ASSERT_EQ(engine.hub().plug(1, makeDevice(dir.path(), "c"), &error), 0);
        _USB_DEVICE_T* b2 = engine.record(1);
        EXPECT_NE(b2, b);  // a new plug-in, a new record
        ASSERT_EQ(engine.hub().injectError(1, 9), 0);
        EXPECT_EQ(engine.hub().injectError(0 + 5, 9), -1);
        const std::vector<DEVICE_EVENT_T> events = engine.delivered();
        const std::vector<std::pair<int, _USB_DEVICE_T*>> expected = {
            {HW_EVT_LAYER_READY, nullptr}, {HW_EVT_PLUG_IN, a},  {HW_EVT_PLUG_IN, b},  {HW_EVT_REMOVED, b},
            {HW_EVT_EJECT_FAILED, a},      {HW_EVT_EJECTED, a}, {HW_EVT_PLUG_IN, b2}, {HW_EVT_ERROR, b2}};
        ASSERT_EQ(events.size(), expected.size());
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, expected[i].first) << i;
            EXPECT_EQ(events[i].device, expected[i].second) << i;
        }
        EXPECT_EQ(events.back().errorCode, 9);
        EXPECT_EQ(events.back().deviceIndex, 1);

        // Events still queued when the library stops are dropped, and no
        // callback runs once destoryDevices has returned.
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(engine.hub().injectError(1, i), 0);
        }
        destoryDevices(&engine.mgr);
        destoryDevices(&engine.mgr);
        EXPECT_EQ(Tessor::taval::Hub::of(&engine.mgr), nullptr);
        size_t atStop = 0;
        {
            std::lock_guard<std::mutex> lock(engine.mutex);
            atStop = engine.events.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::lock_guard<std::mutex> lock(engine.mutex);
        EXPECT_EQ(engine.events.size(), atStop);
    }
}

TEST(TavalHub, StartRecordIsChecked) {
    DEVICE_MGR_T mgr;
    DEVICE_INIT_T init;
    EXPECT_LT(initDevices(&mgr, &init), 0);  // no callback
    init.callback = &Engine::onEvent;
    init.deviceCount = 0;
    EXPECT_LT(initDevices(&mgr, &init), 0);
    EXPECT_LT(initDevices(nullptr, &init), 0);
    EXPECT_EQ(mgr.library, nullptr);
    destoryDevices(&mgr);
}

TEST(TavalHub, RemovalDuringAStreamOfOperationsFailsThemCleanly) {
    TempFolder dir;
    Engine engine(1);
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, makeDevice(dir.path(), "d"), &error), 0);
    _USB_DEVICE_T* r = engine.record(0);
    std::atomic<bool> pulled{false};
    std::atomic<int> failuresAfterPull{0};
    std::atomic<int> successesAfterPull{0};
    std::atomic<int> working{0};
    std::vector<std::thread> workers;
    std::vector<unsigned char> data(8 * 512, 0x3C);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            // Operations that leave nothing in the shared data buffer; each
            // worker goes on for 50 operations after the pull.
            int afterCount = 0;
            for (int i = 0; afterCount < 50; ++i) {
                const bool after = pulled.load();
                afterCount += after ? 1 : 0;
                int ok = 0;
                switch ((i + w) % 3) {
                    case 0:
                        ok = r->operations->writeFlashSectors(r, 0, (w * 400 + i) * 8 % 4096, 8, data.data());
                        break;
                    case 1:
                        ok = r->operations->eraseBlocks(r, 0, 64 * ((i + w) % 64), 1);
                        break;
                    default:
                        ok = r->operations->writeLogicalSectors(r, i, 8, data.data());
                        break;
                }
                if (after) {
                    (ok ? successesAfterPull : failuresAfterPull).fetch_add(1);
                }
                if (i == 0) {
                    ++working;
                }
            }
        });
    }
    // Pulled while every worker is in its stream.
    EXPECT_TRUE(test_support::waitUntil([&] { return working == 4; }));
    ASSERT_EQ(engine.hub().unplug(0), 0);
    pulled = true;
    for (std::thread& t : workers) {
        t.join();
    }
    EXPECT_EQ(successesAfterPull.load(), 0);
    EXPECT_EQ(failuresAfterPull.load(), 4 * 50);
    EXPECT_EQ(r->operations->readVersionInfo(r), 0);
    EXPECT_EQ(r->operations->volumeControl(r->volume, VOLUME_RUN_START), 0);
    EXPECT_EQ(engine.kinds().back(), HW_EVT_REMOVED);
}

TEST(TavalHub, RecordStaysValidUntilClosedAndCloseActsOnItsOwnDevice) {
    TempFolder dir;
    Engine engine(1);
    std::string error;
    const unsigned char code[16] = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};  // sealed
    ASSERT_EQ(engine.hub().plug(0, makeDevice(dir.path(), "a"), &error), 0) << error;
    _USB_DEVICE_T* a = engine.record(0);
    ASSERT_EQ(engine.hub().unplug(0), 0);
    ASSERT_EQ(engine.hub().plug(0, makeDevice(dir.path(), "b"), &error), 0) << error;
    _USB_DEVICE_T* b = engine.record(0);
    ASSERT_NE(a, b);
    ASSERT_NE(b->operations->downloadExternalCode(b, 0, code, 16), 0);
    engine.hub().waitEventsDelivered();

    // The pulled device's record still names its own port and drive and
    // fails every operation; the new device is untouched by it.
    EXPECT_EQ(a->slotIndex, 0);
    EXPECT_STREQ(a->driveText, "SIMa");
    EXPECT_EQ(a->operations->readVersionInfo(a), 0);
    EXPECT_NE(engine.init.commandEntry(&engine.init, a, HW_CMD_CLOSE_DEVICE), 0);
    EXPECT_EQ(engine.hub().device(0)->ramCode().size(), 1u);
    EXPECT_EQ(b->slotIndex, 0);
    EXPECT_NE(b->operations->readVersionInfo(b), 0);
    // Closed and pulled out: the library lets go of it, and says so.
    EXPECT_EQ(engine.init.commandEntry(&engine.init, a, HW_CMD_CLOSE_DEVICE), 0);

    EXPECT_NE(engine.init.commandEntry(&engine.init, b, HW_CMD_CLOSE_DEVICE), 0);
    EXPECT_EQ(b->slotIndex, -1);
    EXPECT_TRUE(engine.hub().device(0)->ramCode().empty());
    ASSERT_EQ(engine.hub().unplug(0), 0);
    const std::vector<DEVICE_EVENT_T> events = engine.delivered();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].device, b);
    EXPECT_EQ(engine.slots.back(), -1);  // the engine ignores the removal of a closed record
}

TEST(TavalHub, ClosingWhilePluggingAndPullingKeepsEveryRecordUntilClosed) {
    TempFolder dir;
    Engine engine(1);
    const std::string folder = makeDevice(dir.path(), "d");
    std::mutex mutex;
    std::vector<_USB_DEVICE_T*> toClose;
    std::atomic<bool> done{false};
    std::atomic<int> closeFailures{0};
    std::thread manager([&] {
        for (;;) {
            std::vector<_USB_DEVICE_T*> batch;
            {
                std::lock_guard<std::mutex> lock(mutex);
                batch.swap(toClose);
            }
            for (_USB_DEVICE_T* r : batch) {
                if (r->slotIndex != 0 || engine.init.commandEntry(&engine.init, r, HW_CMD_CLOSE_DEVICE) == 0) {
                    closeFailures.fetch_add(1);
                }
            }
            if (batch.empty() && done) {
                return;
            }
            std::this_thread::yield();
        }
    });
    std::string error;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(test_support::plugWhenLetGo(engine.hub(), 0, folder, &error), 0) << error;
        {
            std::lock_guard<std::mutex> lock(mutex);
            toClose.push_back(engine.record(0));
        }
        ASSERT_EQ(engine.hub().unplug(0), 0);
    }
    done = true;
    manager.join();
    EXPECT_EQ(closeFailures.load(), 0);
    EXPECT_EQ(engine.kinds().size(), 101u);
}

// A device with the realistic timing model and room for a long erase.
std::string slowDevice(const std::string& parent, const std::string& name) {
    return makeDevice(parent, name, {{"Device.Chips", "1"}, {"Device.BlocksPerChip", "2048"},
                                     {"Device.Timing", "realistic"}});
}

// Plugging and pulling take a few milliseconds, the other port's erase
// seconds: every round ends while the erase still runs, however slow the
// machine. What the erase costs a plug is measured by taval_bench.
TEST(TavalHub, PlugAndPullNeverWaitForAnotherPortsErase) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    TempFolder dir;
    Engine engine(2);
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, slowDevice(dir.path(), "slow"), &error), 0) << error;
    const std::string other = makeDevice(dir.path(), "other");

    // 2000 blocks take 4 s on the real device.
    _USB_DEVICE_T* r = engine.record(0);
    std::atomic<bool> running{true};
    std::atomic<int> erased{-1};
    std::atomic<pid_t> eraserId{0};
    std::thread eraser([&] {
        eraserId = test_support::threadId();
        erased = r->operations->eraseBlocks(r, 0, 0, 2000);
        running = false;
    });
    // The erase has begun once its thread waits inside it.
    EXPECT_TRUE(test_support::waitUntil([&] { return eraserId != 0; }));
    EXPECT_TRUE(test_support::waitBlocked(eraserId));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(engine.hub().plug(1, other, &error), 0) << error;
        test_support::pullAndLetGo(engine.init, 1);
    }
    EXPECT_TRUE(running.load()) << "the plugs waited for the erase";

    // Pulled out mid-erase: the erase fails at once rather than running on.
    const Clock::time_point pulled = Clock::now();
    ASSERT_EQ(engine.hub().unplug(0), 0);
    eraser.join();
    EXPECT_EQ(erased.load(), 0);
    EXPECT_LT(Clock::now() - pulled, milliseconds(1500));
}

TEST(TavalHub, TwentyDevicesWorkInParallel) {
    TempFolder dir;
    constexpr int kPorts = 20;
    Engine engine(kPorts);
    std::string error;
    for (int i = 0; i < kPorts; ++i) {
        ASSERT_EQ(engine.hub().plug(i, makeDevice(dir.path(), "d" + std::to_string(i)), &error), 0) << error;
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPorts; ++i) {
        threads.emplace_back([&, i] {
            _USB_DEVICE_T* r = engine.record(i);
            std::vector<unsigned char> data(32 * 512, static_cast<unsigned char>(i));
            for (int block = 0; block < 16; ++block) {
                if (r->operations->writeFlashSectors(r, 1, block * 64, 32, data.data()) == 0 ||
                    r->operations->readFlashSectors(r, 1, block * 64, 32) == 0 ||
                    std::memcmp(r->dataBuffer, data.data(), data.size()) != 0) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

// A device is in one station at a time: another station refuses it until
// the first lets it go.
TEST(TavalHub, ADeviceHeldByOneStationIsRefusedByAnother) {
    TempFolder dir;
    Engine first(1);
    Engine second(1);
    ASSERT_EQ(first.result, 0);
    ASSERT_EQ(second.result, 0);
    const std::string device = makeDevice(dir.path(), "shared");
    std::string error;
    ASSERT_EQ(first.hub().plug(0, device, &error), 0) << error;
    EXPECT_NE(second.hub().plug(0, device, &error), 0);
    EXPECT_NE(error.find("plugged into another station"), std::string::npos) << error;
    ASSERT_EQ(first.hub().unplug(0), 0);
    EXPECT_EQ(second.hub().plug(0, device, &error), 0) << error;
}

// A device sits in one port of a hub however its folder is named now: one
// renamed while plugged is refused by another port as plugged there.
TEST(TavalHub, ADeviceRenamedWhilePluggedIsInItsPortStill) {
    TempFolder dir;
    Engine engine(2);
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, makeDevice(dir.path(), "a"), &error), 0) << error;
    std::filesystem::rename(dir.path() + "/a", dir.path() + "/renamed");
    EXPECT_EQ(engine.hub().plug(1, dir.path() + "/renamed", &error), Tessor::taval::Hub::kPluggedElsewhere);
    EXPECT_NE(error.find("plugged into port 0 already"), std::string::npos) << error;
}

TEST(TavalHub, PortsFolderPlugsAndPullsDevices) {
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    std::filesystem::create_directories(ports);
    const std::string device = makeDevice(dir.path(), "d");
    const std::string broken = makeDevice(dir.path(), "x", {{"Device.Variant", "9999"}});
    ::setenv("TAVAL_PORTS", ports.c_str(), 1);
    Engine engine(2);
    ::unsetenv("TAVAL_PORTS");
    auto waitFor = [&](size_t count) {
        EXPECT_TRUE(test_support::waitUntil([&] { return engine.kinds().size() >= count; }));
        return engine.kinds();
    };
    std::ifstream count(ports + "/port-count");
    int portCount = 0;
    EXPECT_TRUE(count >> portCount);
    EXPECT_EQ(portCount, 2);  // for usbsim to refuse ports the tool does not have
    // The poll that plugs port 1 has seen port 0 already.
    std::filesystem::create_directory_symlink(broken, ports + "/port0");
    std::filesystem::create_directory_symlink(device, ports + "/port1");
    EXPECT_EQ(waitFor(2), (std::vector<int>{HW_EVT_LAYER_READY, HW_EVT_PLUG_IN}));
    EXPECT_NE(engine.hub().device(1), nullptr);
    EXPECT_EQ(engine.hub().device(0), nullptr);
    std::filesystem::remove(ports + "/port1");
    EXPECT_EQ(waitFor(3), (std::vector<int>{HW_EVT_LAYER_READY, HW_EVT_PLUG_IN, HW_EVT_REMOVED}));

    // The refused device mended and plugged in again, pulled and put back
    // between two polls, is judged afresh.
    makeDevice(dir.path(), "x");
    std::filesystem::create_directory_symlink(broken, ports + "/again");
    std::filesystem::rename(ports + "/again", ports + "/port0");
    EXPECT_EQ(waitFor(4), (std::vector<int>{HW_EVT_LAYER_READY, HW_EVT_PLUG_IN, HW_EVT_REMOVED, HW_EVT_PLUG_IN}));
    EXPECT_NE(engine.hub().device(0), nullptr);
}

// The ports folder looked at by hand, so that each change falls between two
// looks: every pull and plug it makes is reported, the pulls first, and the
// ports end up holding what their entries lead to.
TEST(TavalHub, EveryChangeBetweenTwoLooksIsReportedPullsFirst) {
    using Tessor::taval::PortsFolder;
    namespace fs = std::filesystem;
    struct Station {
        std::string root;
        std::string ports;
        std::unique_ptr<PortsFolder> folder;
        std::string entry(int port) const { return ports + "/port" + std::to_string(port); }
        // Makes the entry at once, in place of any there.
        void link(int port, const std::string& device) const {
            fs::create_directory_symlink(root + "/" + device, ports + "/new");
            fs::rename(ports + "/new", entry(port));
        }
    };
    using Events = std::vector<std::pair<int, int>>;  // kind, port
    const struct {
        const char* name;
        void (*before)(const Station&);
        void (*change)(const Station&);
        Events events;
        std::vector<std::pair<int, std::string>> drives;  // port and the drive text it holds
        const char* told = "";                            // the refusal told, when one is
    } cases[] = {
        {"moved to a lower port", [](const Station& s) { s.link(3, "a"); },
         [](const Station& s) { fs::rename(s.entry(3), s.entry(1)); },
         {{HW_EVT_REMOVED, 3}, {HW_EVT_PLUG_IN, 1}}, {{1, "SIMa"}}},
        {"moved to a higher port", [](const Station& s) { s.link(1, "a"); },
         [](const Station& s) { fs::rename(s.entry(1), s.entry(3)); },
         {{HW_EVT_REMOVED, 1}, {HW_EVT_PLUG_IN, 3}}, {{3, "SIMa"}}},
        {"two ports swapped",
         [](const Station& s) {
             s.link(1, "a");
             s.link(3, "b");
         },
         [](const Station& s) {
             s.link(1, "b");
             s.link(3, "a");
         },
         {{HW_EVT_REMOVED, 1}, {HW_EVT_REMOVED, 3}, {HW_EVT_PLUG_IN, 1}, {HW_EVT_PLUG_IN, 3}},
         {{1, "SIMb"}, {3, "SIMa"}}},
        {"entry made again", [](const Station& s) { s.link(0, "a"); }, [](const Station& s) { s.link(0, "a"); },
         {{HW_EVT_REMOVED, 0}, {HW_EVT_PLUG_IN, 0}}, {{0, "SIMa"}}},
        {"another device at the folder's path", [](const Station& s) { s.link(0, "a"); },
         [](const Station& s) {
             fs::rename(s.root + "/a", s.root + "/old");
             makeDevice(s.root, "a", {{"Device.Drive", "SIMnew"}});
         },
         {{HW_EVT_REMOVED, 0}, {HW_EVT_PLUG_IN, 0}}, {{0, "SIMnew"}}},
        {"plugged into the new port before it left the old",
         [](const Station& s) { s.link(3, "a"); },
         [](const Station& s) {
             s.link(1, "a");
             s.folder->poll();
             fs::remove(s.entry(3));
         },
         {{HW_EVT_REMOVED, 3}, {HW_EVT_PLUG_IN, 1}}, {{1, "SIMa"}}},
        {"plugged into two ports for good",
         [](const Station& s) { s.link(3, "a"); },
         [](const Station& s) {
             s.link(1, "a");
             s.folder->poll();
         },
         {}, {{3, "SIMa"}}, "port1 not plugged: "},
        // The plug makes the device's files in its folder, a copy's too.
        {"left alone, a link and a copy",
         [](const Station& s) {
             s.link(0, "a");
             makeDevice(s.ports, "port2");
         },
         [](const Station& s) { s.folder->poll(); },
         {}, {{0, "SIMa"}, {2, "SIMport2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        Engine engine(4);
        Station station{dir.path(), dir.path() + "/ports", nullptr};
        fs::create_directories(station.ports);
        makeDevice(station.root, "a");
        makeDevice(station.root, "b");
        station.folder = PortsFolder::watch(engine.hub(), station.ports);
        ASSERT_TRUE(station.folder);
        c.before(station);
        station.folder->poll();
        const size_t seen = engine.delivered().size();
        testing::internal::CaptureStderr();
        c.change(station);
        station.folder->poll();
        // No port takes a device pulled out until the engine has closed the
        // record its run held: the next look after that does.
        std::vector<_USB_DEVICE_T*> pulled;
        const std::vector<DEVICE_EVENT_T> changed = engine.delivered();
        for (size_t i = seen; i < changed.size(); ++i) {
            if (changed[i].kind == HW_EVT_REMOVED) {
                pulled.push_back(changed[i].device);
            }
        }
        for (_USB_DEVICE_T* r : pulled) {
            for (int port = 0; port < 4; ++port) {
                const std::shared_ptr<Tessor::taval::VirtualDevice> device = engine.hub().device(port);
                EXPECT_FALSE(device && device->description().driveText == r->driveText) << port;
            }
            EXPECT_NE(engine.init.commandEntry(&engine.init, r, HW_CMD_CLOSE_DEVICE), 0);
        }
        station.folder->poll();
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.find(*c.told == '\0' ? "not plugged" : c.told) != std::string::npos, *c.told != '\0') << told;
        const std::vector<DEVICE_EVENT_T> events = engine.delivered();
        Events after;
        for (size_t i = seen; i < events.size(); ++i) {
            after.emplace_back(events[i].kind, events[i].deviceIndex);
        }
        EXPECT_EQ(after, c.events);
        for (int port = 0; port < 4; ++port) {
            SCOPED_TRACE(port);
            const auto held = std::find_if(c.drives.begin(), c.drives.end(), [&](const auto& d) { return d.first == port; });
            const std::shared_ptr<Tessor::taval::VirtualDevice> device = engine.hub().device(port);
            EXPECT_EQ(device ? device->description().driveText : "", held == c.drives.end() ? "" : held->second);
        }
        station.folder.reset();
    }
}

// One station watches a ports folder: a second one is refused at its start
// and leaves the first one's port count alone, and a count a killed station
// left behind is taken over.
TEST(TavalHub, APortsFolderIsWatchedByOneStationAtATime) {
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    const std::string count = ports + "/port-count";
    std::filesystem::create_directories(ports);
    std::ofstream(count) << "7\n";
    ::setenv("TAVAL_PORTS", ports.c_str(), 1);
    auto first = std::make_unique<Engine>(2);
    EXPECT_LT(Engine(3).result, 0);
    ::unsetenv("TAVAL_PORTS");
    EXPECT_EQ(first->result, 0);
    EXPECT_EQ(test_support::readFile(count), "2\n");
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(count));
}

// A station whose ports folder was made again, and taken by another, ends
// without removing the other's port count, even before it noticed.
TEST(TavalHub, AStationEndsLeavingAFolderMadeAgainAsItFoundIt) {
    TempFolder dir;
    const std::string ports = dir.path() + "/ports";
    const std::string count = ports + "/port-count";
    std::filesystem::create_directories(ports);
    ::setenv("TAVAL_PORTS", ports.c_str(), 1);
    auto first = std::make_unique<Engine>(2);
    ::unsetenv("TAVAL_PORTS");
    ASSERT_EQ(first->result, 0);
    // The other's folder appears whole, its port count held.
    const std::string made = dir.path() + "/made";
    std::filesystem::create_directories(made);
    const int other = ::open((made + "/port-count").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    std::filesystem::remove_all(ports);
    std::filesystem::rename(made, ports);
    first.reset();
    EXPECT_TRUE(std::filesystem::exists(count));
    ::close(other);
}
