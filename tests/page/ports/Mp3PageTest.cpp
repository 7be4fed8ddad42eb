// The MP3 page: the MP3 profile's values shown, edited, written back on
// every hide, and stored in the profile again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>

#include "page/ports/PageMp3Setting.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/ui/EngineHarness.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"
#include "usb/profile/ProfileMp3.h"
#include "page/base/MavikConfig.h"

namespace {

using namespace Tessor;

// Fixture giving each test a page over its own copy of the MP3 profile. The profile file is backed
// up in SetUp and moved back in TearDown, so whatever a test stores through ProfileMp3 does not
// reach the next test.
class Mp3Page : public ::testing::Test {
protected:
    // Qt widgets need the application object before any page is built, so it is made once for the
    // whole suite.
    static void SetUpTestSuite() { test_support::qtApp(); }

    void SetUp() override
    {
        // The shared engine environment is reached first, before its folder or the configuration
        // singleton is used.
        engine_test::EngineEnvironment::instance();
        // The page is filled under the user function here, not the factory one the station tests
        // run under.
        schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_USER);
        // A profile of this test's own, as the sample gives it.
        m_profile = engine_test::EngineEnvironment::instance().folder() + "/Mp3Config.ini";
        // The backup sits beside the profile under the same name with ".kept" added.
        m_saved = m_profile + ".kept";
        // Overwrite is allowed so that a ".kept" file left behind by an interrupted run does not
        // make copy_file throw.
        std::filesystem::copy_file(m_profile, m_saved, std::filesystem::copy_options::overwrite_existing);
        // The holder has no parent widget and owns the configuration that both the page and
        // config() reach.
        m_holder = std::make_unique<page::MavikConfig>(nullptr);
        // The profile's MP3 values are loaded into the holder, and then the page is pointed at it
        // before reloadScanConfig fills the controls from it.
        m_holder->getConfigInfo()->setMp3Config(usb::ProfileMp3("Mp3Config").getMp3Config());
        m_page.holder = m_holder.get();
        m_page.reloadScanConfig();
        // From here on, boxes the page raises are collected in m_boxes instead of being shown.
        mfc::setMessageBoxService(m_boxes);
    }
    void TearDown() override
    {
        // The message box service is uninstalled before the profile is restored.
        mfc::setMessageBoxService(nullptr);
        // The rename moves the backup back over the profile and replaces whatever the test stored
        // there.
        std::filesystem::rename(m_saved, m_profile);
    }

    // Fetched anew on each call, so assertions see the same configuration object the page writes
    // into on hide.
    Sptr<schema::Mp3Config> config() { return m_holder->getConfigInfo()->getMp3Config(); }

    std::string m_profile;
    std::string m_saved;
    std::unique_ptr<page::MavikConfig> m_holder;
    // A new collector is made with each fixture, so every test starts with no boxes.
    std::shared_ptr<mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    // Declared after m_holder, so it is destroyed first, while the holder it points at still
    // exists.
    page::PageMp3Setting m_page;
};

TEST_F(Mp3Page, ShowsTheProfileAndWritesEditsBackOnHide)
{
    m_page.show();
    // The profile holds 27 for this key, and the page shows it as text.
    EXPECT_EQ("27", m_page.GetDlgItemText(1376));  // bKeyNEXT0
    EXPECT_TRUE(static_cast<QCheckBox*>(m_page.GetDlgItem(1316))->isChecked());  // NandEn
    EXPECT_TRUE(m_page.GetDlgItem(1376)->isEnabled());
    // Control 1386 is disabled, so its value cannot be edited from the page.
    EXPECT_FALSE(m_page.GetDlgItem(1386)->isEnabled());
    test_support::saveScreenshot(m_page, "mp3-page");

    // Hidden unchanged: every field keeps its value.
    const int before = config()->getKeyCfg()->get("bKeyNEXT0");
    // Hiding the page writes every control back into the configuration. An unchanged page must
    // leave each value as it was read.
    m_page.hide();
    EXPECT_EQ(before, config()->getKeyCfg()->get("bKeyNEXT0"));

    m_page.show();
    m_page.SetDlgItemText(1376, "5");       // bKeyNEXT0
    // This text is no number, so on hide the page keeps the stored 20 and shows it again.
    m_page.SetDlgItemText(1395, "low");     // bBATData0: not a number, refused
    m_page.SetDlgItemText(1302, "2");       // bLedMode
    // Set straight in the configuration while the page is shown. The hide must leave keys with no
    // control alone, so this 9 survives.
    config()->getKeyCfg()->set("bKeyMODE1", 9);  // no control shows it
    m_page.hide();
    EXPECT_EQ(5, config()->getKeyCfg()->get("bKeyNEXT0"));
    EXPECT_EQ(20, config()->getKeyCfg()->get("bBATData0"));
    EXPECT_EQ("20", m_page.GetDlgItemText(1395));
    EXPECT_EQ(2, config()->getKeyCfg()->get("bLedMode"));
    EXPECT_EQ(9, config()->getKeyCfg()->get("bKeyMODE1"));

    // Through the profile and back.
    ASSERT_EQ(0, usb::ProfileMp3("Mp3Config").setMp3Config(config()));
    Sptr<schema::Mp3Config> read = usb::ProfileMp3("Mp3Config").getMp3Config();
    EXPECT_EQ(5, read->getKeyCfg()->get("bKeyNEXT0"));
    EXPECT_EQ(20, read->getKeyCfg()->get("bBATData0"));
    EXPECT_EQ(2, read->getKeyCfg()->get("bLedMode"));
    EXPECT_EQ(9, read->getKeyCfg()->get("bKeyMODE1"));
    // A value from another section, which the page never touches, matches after the round trip, so
    // the write keeps the rest of the profile.
    EXPECT_EQ(config()->getSdcCfg()->get("wCmdRetry"), read->getSdcCfg()->get("wCmdRetry"));
}

TEST_F(Mp3Page, AnEditWhoseByteCannotHoldItsTextIsRefusedAndShowsTheStoredValue)
{
    m_page.show();
    // Each case gives the typed text, the value stored and shown again after the hide, and the box
    // text naming the field, or null where the text is taken. "256" is one past a byte,
    // "99999999999" cannot be held at all, and " 255 " is taken once its blanks are dropped.
    const struct {
        int id;
        const char* field;
        const char* typed;
        int stored;  // and shown
        const char* refusal;
    } cases[] = {
        {1376, "bKeyNEXT0", "abc", 27, "MP3模式 NEXT"},
        {1377, "bKeyPREV0", "12abc", 22, "MP3模式 PRE"},
        {1378, "bKeyVOLD0", "99999999999", 17, "MP3模式 VOL-"},
        {1379, "bKeyVOLU0", "256", 10, "MP3模式 VOL+"},
        {1398, "bBATData3", "", 31, "电量值设置 HIGHT"},
        // The profile's key takes no sign: the station would not start with it.
        {1395, "bBATData0", "-1", 20, "电量值设置 LOWEST"},
        {1302, "bLedMode", " 255 ", 255, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared each round, so the list holds only this case's box.
        m_boxes->clear();
        m_page.SetDlgItemText(c.id, QString::fromUtf8(c.typed));
        // The hide is where the text is checked and refused, not the typing.
        m_page.hide();
        EXPECT_EQ(c.stored, config()->getKeyCfg()->get(c.field)) << c.typed;
        // Trimmed because the accepted " 255 " may still show with its blanks.
        EXPECT_EQ(QString::number(c.stored), m_page.GetDlgItemText(c.id).trimmed()) << c.typed;
        EXPECT_EQ(c.refusal ? QStringList{QString::fromUtf8(c.refusal) +
                                          ": Value invalid! Please enter the number 0-255"}
                            : QStringList(),
                  m_boxes->texts())
            << c.typed;
        // Shown again, so the next case edits a page that the following hide writes back.
        m_page.show();
    }
}

TEST_F(Mp3Page, ValuesTheOperatorCannotChangeAreSavedAsTheyWere)
{
    // The value 2 is neither off nor on, and the saved profile must still hold 2, not what the box
    // reads as.
    config()->getSysCfg()->set("CardEn", 2);  // shown as a box that is on or off
    // No control lets the operator change this value, so it must pass through unchanged.
    config()->getDecCfg()->set("bBufMsk", 112);
    m_page.show();
    // Control 1318 is disabled, so the operator cannot change what it shows.
    EXPECT_FALSE(m_page.GetDlgItem(1318)->isEnabled());
    m_page.SetDlgItemText(1302, "5");  // bLedMode, the operator's own
    m_page.hide();
    ASSERT_EQ(0, usb::ProfileMp3("Mp3Config").setMp3Config(config()));
    Sptr<schema::Mp3Config> read = usb::ProfileMp3("Mp3Config").getMp3Config();
    EXPECT_EQ(2, read->getSysCfg()->get("CardEn"));
    EXPECT_EQ(112, read->getDecCfg()->get("bBufMsk"));
    EXPECT_EQ(5, read->getKeyCfg()->get("bLedMode"));
}

}  // namespace
