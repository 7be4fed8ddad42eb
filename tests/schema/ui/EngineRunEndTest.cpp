// Devices pulled after each operation of a run's end: the run fails naming
// the pull and is never reported built.
#include <algorithm>
#include <atomic>
#include <functional>

#include "EngineHarness.h"
#include "platform/taval/OpLog.h"
#include "schema/base/DeviceCode.h"
#include "support/PulledAndLetGo.h"
#include "support/Waits.h"
#include "usb/station/StartSettings.h"

namespace {

using namespace engine_test;

// A 256-block flash, the pull-out tests' device.
Keys roadDevice()
{
    return {{"Device.FlashId", G1_FLASH_ID}, {"Device.BlocksPerChip", "256"}, {"Device.PagesPerBlock", "64"}};
}

// A user run started as the station starts it: with the units its plug read
// from the device's table, fitted to the device.
void startAsUserStation(Engine& engine)
{
    const Sptr<ConfigInfo> own(new ConfigInfo(engine.slot(0)->getConfigInfo()));
    const Tessor::usb::StartSettings fitted =
        Tessor::usb::StartSettings::of(*own, *engine.slot(0), engine.ui().getConfigInfo()->getSerialNumbers());
    ASSERT_TRUE(fitted.result().ok()) << fitted.result().cause();
    engine.start(0, fitted.settings());
}

// A login run that changes the device's password (to the same one, from the
// second run on), as the login wizard's Modify Password starts it.
void startPasswordChange(Engine& engine)
{
    Sptr<ConfigInfo> settings(new ConfigInfo(engine.ui().getConfigInfo()));
    settings->setPassword(engine.slot(0)->getConfigInfo()->getPassword());
    settings->setNewPassword("changed");
    settings->setLoginOp(3);
    engine.start(0, settings);
}

using Tessor::taval::OpKind;
using Ops = std::vector<Tessor::taval::OpRecord>;

// A device built by the factory with two copies of its system area, its
// first unit write-protected (a login run takes only a device with such a
// unit).
std::string factoryBuilt(const std::string& name)
{
    const std::string folder = EngineEnvironment::instance().makeDevice(name, roadDevice());
    UsbConfiguration* config = UsbConfiguration::instance();
    const int copies = config->getCfgTableCount();
    config->setCfgTableCount(2);
    Engine factory(1, FUNCTION_FACTORY);
    EXPECT_TRUE(factory.ui().waitLayerReady());
    std::string error;
    EXPECT_EQ(factory.hub().plug(0, folder, &error), 0) << error;
    EXPECT_TRUE(factory.waitState(0, "StateWait")) << factory.stateOf(0);
    factory.ui().getConfigInfo()->getPartInfo(0)->setWriteProtected(true);
    EXPECT_TRUE(factory.startFitted(0));
    EXPECT_EQ(factory.waitRunEnded(0), "StateBuildOk") << factory.ui().lastCause(0);
    EXPECT_EQ(factory.hub().unplug(0), 0);
    config->setCfgTableCount(copies);
    return folder;
}

// Runs of `function` started by `start` on the device in `folder`: a whole
// one, whose high format's operations `endOf` cuts the end from (the first
// operation after which a pull is tried, counted from 1), then one pulled
// after each operation of that end but the last. After the last operation
// the run has ended: a pull then is one after the report. Each pulled run
// fails naming the pull, is never reported built, and `expectCode` is given
// its code with the operation that met the pull; the device is taken again
// by the next plug.
void expectNoBuildWhenPulledAtTheEnd(_FUNCTION_T function, const std::string& folder, void (*start)(Engine&),
                                     const std::function<int(const Ops&)>& endOf,
                                     const std::function<void(const Ops&, int, int)>& expectCode)
{
    Engine engine(1, function);
    ASSERT_TRUE(engine.ui().waitLayerReady());
    std::atomic<int> operations{0};
    std::atomic<int> pullAt{0};
    engine.hub().setOperationHook(
        [&](int) { return engine.stateOf(0) == "StateHighFormat" && ++operations == pullAt; });
    std::string error;
    ASSERT_EQ(engine.hub().plug(0, folder, &error), 0) << error;
    ASSERT_TRUE(engine.waitState(0, "StateWait")) << engine.stateOf(0) << " " << engine.ui().lastCause(0);
    ASSERT_NO_FATAL_FAILURE(start(engine));
    ASSERT_EQ(engine.waitRunEnded(0), "StateBuildOk") << engine.ui().lastCause(0);
    // The high format's operations are the last of the device's log.
    const int whole = operations;
    const Ops log = engine.hub().device(0)->opLog();
    ASSERT_GE(log.size(), size_t(whole));
    const Ops ended(log.end() - whole, log.end());
    const int first = endOf(ended);
    ASSERT_GT(first, 0);
    ASSERT_EQ(engine.hub().unplug(0), 0);
    engine.request(0, UI_SIG_RELEASED);
    ASSERT_TRUE(engine.waitState(0, "StateUnplug")) << "in " << engine.stateOf(0);
    for (int at = first; at < whole; ++at) {
        SCOPED_TRACE("pulled after operation " + std::to_string(at) + " of " + std::to_string(whole) + " (" +
                     Tessor::taval::opKindName(ended[size_t(at - 1)].kind) + ")");
        // The last run's reports may still be on their way to the window.
        ASSERT_TRUE(engine.waitUiIdle());
        const size_t before = engine.ui().reports(0).size();
        operations = 0;
        pullAt = at;
        ASSERT_EQ(test_support::plugWhenLetGo(engine.hub(), 0, folder, &error), 0) << error;
        ASSERT_TRUE(engine.ui().waitLastReport(0, {UI_SIG_READY, 0, 0})) << engine.ui().lastCause(0);
        ASSERT_NO_FATAL_FAILURE(start(engine));
        ASSERT_TRUE(engine.ui().waitLastReport(0, {UI_SIG_PLUGGED_OFF, 0, 0}))
            << ::testing::PrintToString(engine.ui().reports(0));
        const std::vector<Report> all = engine.ui().reports(0);
        const std::vector<Report> run(all.begin() + long(before), all.end());
        ASSERT_EQ(run.size(), 4u) << ::testing::PrintToString(run);
        EXPECT_EQ(run[2].signal, UI_SIG_STATUS) << ::testing::PrintToString(run);
        expectCode(ended, at, run[2].code);
        const std::string cause = engine.ui().lastCause(0);
        EXPECT_NE(cause.find("left its port"), std::string::npos) << cause;
        engine.request(0, UI_SIG_RELEASED);
        ASSERT_TRUE(engine.waitState(0, "StateUnplug")) << "in " << engine.stateOf(0);
    }
    engine.hub().setOperationHook(nullptr);
}

// A user run's end: the high format's last three writes, the volume's
// unlock after them (which met the device gone and only logged it, so the
// run was reported built half a second after the pull), and the read-back
// of the system area the run ends with, whose operations follow the unlock.
// The step whose operation meets the pull fails: the unlock and the
// read-back after it with the removal's code, 0x802E.
TEST(EngineRunEndTest, APullAtTheEndOfAUserRunIsNeverReportedBuilt)
{
    EngineEnvironment::instance();
    UsbConfiguration::instance()->setChipSet("6716");
    const std::string folder = factoryBuilt("userEnd");
    int unlock = 0;
    const auto endOf = [&](const Ops& ended) {
        std::vector<int> writes;
        for (int at = 1; at <= int(ended.size()); ++at) {
            if (ended[size_t(at - 1)].kind == OpKind::LogicalWrite) {
                writes.push_back(at);
            } else if (ended[size_t(at - 1)].kind == OpKind::Volume && !writes.empty() && unlock == 0) {
                unlock = at;
            }
        }
        EXPECT_GE(writes.size(), 3u);
        EXPECT_GT(unlock, writes.back());
        // The device is read back after the unlock: a pull there is met too.
        EXPECT_GT(int(ended.size()), unlock);
        return writes.size() >= 3 && unlock > writes.back() && int(ended.size()) > unlock ? writes[writes.size() - 3]
                                                                                          : 0;
    };
    const auto expectCode = [&](const Ops& ended, int at, int code) {
        if (ended[size_t(at)].kind == OpKind::Volume || at >= unlock) {
            EXPECT_EQ(code, DeviceCode::UNLOCK_VOLUME_FAILED);
        } else {
            EXPECT_NE(code, 0);
        }
    };
    expectNoBuildWhenPulledAtTheEnd(FUNCTION_USER, folder, &startAsUserStation, endOf, expectCode);
}

void startFactoryRun(Engine& engine) { ASSERT_TRUE(engine.startFitted(0)); }

// A factory run ends as a user run does: a pull met by its closing read-back
// fails it with the removal's code, as at the unlock before it. Pulled after
// each of the read-back's last two reads.
TEST(EngineRunEndTest, APullAtTheReadBackOfAFactoryRunFailsAsAtTheUnlock)
{
    EngineEnvironment::instance();
    UsbConfiguration::instance()->setChipSet("6716");
    const std::string folder = factoryBuilt("factoryEnd");
    const auto endOf = [](const Ops& ended) {
        EXPECT_GE(ended.size(), 3u);
        return int(ended.size()) - 2;
    };
    const auto expectCode = [](const Ops& ended, int at, int code) {
        EXPECT_EQ(ended[size_t(at)].kind, OpKind::Read);
        EXPECT_EQ(code, DeviceCode::UNLOCK_VOLUME_FAILED);
    };
    expectNoBuildWhenPulledAtTheEnd(FUNCTION_FACTORY, folder, &startFactoryRun, endOf, expectCode);
}

// A login run that changes the password rewrites every copy of the system
// area and formats no unit: its end is its last write, the read-back of the
// copy it wrote, and the read-back of the whole system area it ends with.
TEST(EngineRunEndTest, APullAtTheEndOfAPasswordChangeIsNeverReportedBuilt)
{
    EngineEnvironment::instance();
    UsbConfiguration::instance()->setChipSet("6716");
    const std::string folder = factoryBuilt("loginEnd");
    const auto endOf = [](const Ops& ended) {
        const auto isWrite = [](const Tessor::taval::OpRecord& op) {
            return op.kind == OpKind::Program || op.kind == OpKind::RawWrite;
        };
        const auto first = std::find_if(ended.begin(), ended.end(), isWrite);
        const auto last = std::find_if(ended.rbegin(), ended.rend(), isWrite).base();
        EXPECT_NE(first, ended.end());
        // The first copy's first page, written and read back before the
        // second copy was written, is read again with the whole.
        const bool readAgain = first != ended.end() && std::any_of(last, ended.end(), [&](const auto& op) {
                                   return (op.kind == OpKind::Read || op.kind == OpKind::RawRead) &&
                                          op.args[0] == first->args[0] && op.args[1] == first->args[1];
                               });
        EXPECT_TRUE(readAgain);
        return readAgain ? int(last - ended.begin()) : 0;
    };
    const auto expectCode = [](const Ops&, int, int code) { EXPECT_NE(code, 0); };
    expectNoBuildWhenPulledAtTheEnd(FUNCTION_LOGIN, folder, &startPasswordChange, endOf, expectCode);
}

}  // namespace
