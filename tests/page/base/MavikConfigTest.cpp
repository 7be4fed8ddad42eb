// The run settings the pages edit: held as a copy of their own, counted,
// converted, and committed to the engine and the user profile.
#include <gtest/gtest.h>

#include <thread>

#include "utils/AnsiText.h"
#include "schema/ui/EngineHarness.h"
#include "usb/profile/ProfileUser.h"
#include "page/base/MavikConfig.h"

namespace {

using namespace Tessor;
using schema::ConfigInfo;
using schema::PartInfo;

// Builds settings with one partition per size, in the order given.
Sptr<ConfigInfo> settingsWith(std::initializer_list<int> sizes)
{
    Sptr<ConfigInfo> settings(new ConfigInfo());
    for (int size : sizes) {
        settings->addPartInfo(Sptr<PartInfo>(new PartInfo(size)));
    }
    return settings;
}

class MavikConfigTest : public ::testing::Test {
protected:
    // Every test runs with the current function set to factory.
    void SetUp() override { schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_FACTORY); }
    // The UI manager reads the station's configuration as it is made.
    engine_test::EngineEnvironment& m_environment = engine_test::EngineEnvironment::instance();
    schema::UiInterfaceMgr m_ui{nullptr};
};

TEST_F(MavikConfigTest, CountsTheLeadingPartitionsThatHaveASize)
{
    page::MavikConfig holder(&m_ui);
    const struct {
        std::initializer_list<int> sizes;
        int active;
    } cases[] = {{{100, 0, 50}, 1}, {{}, 0}, {{100, 200, 300}, 3}, {{0, 100}, 0}};
    for (const auto& c : cases) {
        holder.setConfigInfo(settingsWith(c.sizes));
        EXPECT_EQ(holder.getActivePartitions(), c.active);
    }
}

TEST_F(MavikConfigTest, KeepsACopyOfItsOwnAndFreesNoCopyStillHeld)
{
    page::MavikConfig holder(&m_ui);
    Sptr<ConfigInfo> given = settingsWith({100, 200});
    // The holder stores its own copy, so the change made to given afterwards is not seen through
    // it.
    holder.setConfigInfo(given);
    given->setVendorString("changed later");
    Sptr<ConfigInfo> heldByAPage = holder.getConfigInfo();
    EXPECT_NE(heldByAPage->getVendorString(), "changed later");
    // Replacing the settings leaves the object a page still holds intact with its two partitions,
    // while the holder now reports one.
    holder.setConfigInfo(settingsWith({5}));
    EXPECT_EQ(heldByAPage->getPartCount(), 2);
    EXPECT_EQ(holder.getConfigInfo()->getPartCount(), 1);
}

TEST_F(MavikConfigTest, ConvertsTextFieldsThroughTheChineseCodePage)
{
    page::MavikConfig holder(&m_ui);
    Sptr<ConfigInfo> settings = settingsWith({100, 200});
    settings->getPartInfo(1)->setVolumeLabel(utils::toAnsi(QString::fromUtf8("卷标")));
    holder.setConfigInfo(settings);
    EXPECT_EQ(holder.partInfoToWide(1), QString::fromUtf8("卷标"));
    // A partition the settings do not have yields nullopt rather than a text.
    EXPECT_EQ(holder.partInfoToWide(3), std::nullopt);
    EXPECT_EQ(holder.partInfoCopyPathToWide(2), std::nullopt);
    holder.toMultiByteStringVendor(QString::fromUtf8("厂商"));
    EXPECT_EQ(holder.getConfigInfo()->getVendorString(), utils::toAnsi(QString::fromUtf8("厂商")));
}

TEST_F(MavikConfigTest, CommitHandsACopyToTheEngineAndWritesTheUserProfile)
{
    page::MavikConfig holder(&m_ui);
    holder.toMultiByteStringProduct("Committed Disk");
    // An empty string means the commit succeeded; ASSERT stops here otherwise.
    ASSERT_EQ(holder.commitConfigInfo(), "");
    EXPECT_EQ(m_ui.getConfigInfo()->getProductString(), "Committed Disk");
    // The engine receives a separate object, not the one the holder keeps.
    EXPECT_NE(m_ui.getConfigInfo().get(), holder.getConfigInfo().get());
    // A fresh "SettingInformation" profile shows the product was written out, not only kept in
    // memory.
    usb::ProfileUser reread("SettingInformation");
    EXPECT_EQ(reread.getConfigInfo()->getProductString(), "Committed Disk");
}

// The production page sets it on the GUI thread while the UI manager's
// thread reads it for each device that gets ready.
TEST_F(MavikConfigTest, AutoStartSetOnOneThreadIsSeenOnAnotherAndKeptByCopies)
{
    page::MavikConfig holder(&m_ui);
    ASSERT_FALSE(holder.checkAutoStart());
    // The reader spins until it sees the flag set, so join returning shows that the value set on
    // this thread reached the other.
    std::thread reader([&holder] {
        while (!holder.checkAutoStart()) {
            std::this_thread::yield();
        }
    });
    holder.setAutoStart(true);
    reader.join();
    // A ConfigInfo built from the held settings keeps auto start.
    EXPECT_TRUE(ConfigInfo(holder.getConfigInfo()).checkAutoStart());
    holder.setAutoStart(false);
    EXPECT_FALSE(holder.getConfigInfo()->checkAutoStart());
}

}  // namespace
