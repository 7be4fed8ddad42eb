// The login road at the most verbose log level: no password, whether the one
// typed, the one the device holds or the new one, reaches the log.
#include "schema/ui/EngineHarness.h"
#include "support/LogCapture.h"
#include "support/Waits.h"
#include "usb/cfg/CfgTable.h"

namespace {

using namespace engine_test;

// Three distinct passwords, so each search below pins down which one leaked.
const char* const HELD = "0ldSecret7";
const char* const TYPED_WRONG = "Wr0ngGuess3";
const char* const NEW = "N3wSecret9";

// A start as the login page sends it.
void login(Engine& engine, int port, const char* password, int op, const char* newPassword)
{
    Sptr<ConfigInfo> settings(new ConfigInfo());
    settings->setPassword(password);
    settings->setNewPassword(newPassword);
    settings->setLoginOp(op);
    Sptr<UiEvent> start(new UiEvent(UI_SIG_START));
    start->setDevice(engine.slot(port));
    start->setConfigInfo(settings);
    engine.slot(port)->reportEvent(Sptr<BaseEvent>(start));
}

TEST(LoginLogTest, NoPasswordReachesTheLogAtAnyLevel)
{
    EngineEnvironment& environment = EngineEnvironment::instance();
    // Captures at LOG_DHB, the most verbose level, so every record that could hold a password is
    // written.
    const test_support::LogCapture log(LOG_DHB);
    Engine engine(2, FUNCTION_FACTORY);
    // Devices are plugged only once the UI layer is ready to take their reports.
    ASSERT_TRUE(engine.ui().waitLayerReady());
    std::string error;
    for (int port : {0, 1}) {
        const std::string device = environment.makeDevice("login" + std::to_string(port));
        ASSERT_EQ(engine.hub().plug(port, device, &error), 0) << error;
        ASSERT_TRUE(engine.waitState(port, "StateWait")) << engine.stateOf(port);
        // Both as produced devices: a table and the password they were given.
        UsbDevice* slot = engine.slot(port);
        // The table and the held password make each slot look like an already produced device,
        // which login checks against.
        slot->setCfgTable(
            Sptr<Tessor::usb::CfgTable>(new Tessor::usb::CfgTable(slot, "CfgTable", Tessor::usb::CFG_TABLE_DEVICE)));
        Sptr<ConfigInfo> held(new ConfigInfo());
        held->setPassword(HELD);
        ASSERT_TRUE(slot->setConfigInfo(held).ok());
    }
    // The function is switched after the devices reach StateWait, so the starts below run the
    // login road.
    UsbConfiguration::instance()->setCurrentFunction(FUNCTION_LOGIN);

    // Port 0 is sent a wrong password with op 1; the reports end with a status instead of success.
    login(engine, 0, TYPED_WRONG, 1, "");
    EXPECT_TRUE(engine.ui().waitReports(0, {{UI_SIG_FOUND, 0, 0}, {UI_SIG_READY, 0, 0}, {UI_SIG_STATUS, 0, 0x803e}}))
        << ::testing::PrintToString(engine.ui().reports(0));
    // Port 1 is sent the held password with op 3 and a new password, which drives the password
    // change.
    login(engine, 1, HELD, 3, NEW);
    // Results come asynchronously, so the test waits for the change's log record before going on.
    ASSERT_TRUE(test_support::waitUntil([&] { return log.contains("Modify Password as"); }, WAIT_LIMIT)) << log.text();
    for (int port : {0, 1}) {
        // Both slots must be idle so that every record is in the log before it is read.
        ASSERT_TRUE(engine.waitSlotIdle(port));
    }

    const std::string text = log.text();
    // The masked form shows the records were written, with the password replaced by asterisks.
    EXPECT_NE(std::string::npos, text.find("Password of Hid Lun '******' is not validate, it should be ******"));
    EXPECT_NE(std::string::npos, text.find("Password of Hid Lun '******' is validate"));
    EXPECT_NE(std::string::npos, text.find("Modify Password as '******' is validate"));
    // None of the three passwords may appear anywhere in the log.
    for (const char* password : {HELD, TYPED_WRONG, NEW}) {
        EXPECT_EQ(std::string::npos, text.find(password)) << password;
    }
}

}  // namespace
