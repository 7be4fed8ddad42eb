// The partitions edited on the production-settings page drive a simulated
// device through the whole road: the units on its flash afterwards carry
// the labels and sizes set on the page, as the outside tools read them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <fstream>

#include "ProducedDisk.h"
#include "page/ports/PageUdisk.h"
#include "platform/mfc/MessageBox.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "utils/AnsiText.h"

namespace {

using namespace Tessor;
using page::PageUdisk;

constexpr int MB = 2048;

TEST(PartitionEditorRoad, TheProducedUnitsCarryTheEditedLabelsAndSizes)
{
    test_support::qtApp();
    auto boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    mfc::setMessageBoxService(boxes);
    bridge_test::SheetStation station(1, schema::FUNCTION_FACTORY);
    station.sheet().show();
    station.plug(0, "editor-road", produced_test::bigDevice());
    ASSERT_TRUE(produced_test::waitReady(station, 0));
    // Shown now, the page takes the plugged device's capacity.
    station.sheet().SetActivePage(1);
    auto& page = *dynamic_cast<PageUdisk*>(station.sheet().GetPage(1));
    auto edit = [&](int id) -> QLineEdit& { return *static_cast<QLineEdit*>(page.GetDlgItem(id)); };
    ASSERT_EQ(32, edit(1173).text().toInt());

    static_cast<QComboBox*>(page.GetDlgItem(1174))->setCurrentIndex(1);
    page.OnSelChangePartitionCount();
    edit(1176).setText("8");
    // Typed labels are cut at 11 bytes of the code page.
    for (const auto& [id, typed] : {std::pair{1179, QString("FIRSTVOLUME1")}, {1180, QString::fromUtf8("数据盘ABCDEF")}}) {
        edit(id).selectAll();
        edit(id).insert(typed);
    }
    EXPECT_EQ("FIRSTVOLUME", edit(1179).text());
    const std::string second = utils::toAnsi(QString::fromUtf8("数据盘ABCDE"));
    EXPECT_EQ(second, utils::toAnsi(edit(1180).text()));
    // The first partition keeps its size, the second takes what is left.
    static_cast<QAbstractButton*>(page.GetDlgItem(PageUdisk::POLICY_RATIONAL_RADIO + 1))->click();
    ASSERT_TRUE(page.OnClickedApply());
    ASSERT_TRUE(boxes->texts().isEmpty()) << boxes->texts().join("; ").toStdString();

    station.record(0).onUserAction(usb::ACTION_START);
    ASSERT_TRUE(produced_test::waitBuilt(station, 0));
    ASSERT_EQ(0, station.hub().unplug(0));

    test_support::TempFolder out;
    const std::string device = engine_test::EngineEnvironment::instance().folder() + "/devices/editor-road";
    const std::vector<produced_test::UnitImage> units = produced_test::exportUnits(device, out.path());
    ASSERT_EQ(2u, units.size());
    EXPECT_EQ(8 * MB, units[0].sectors);
    EXPECT_GT(units[1].sectors, 0);
    EXPECT_LE(units[0].sectors + units[1].sectors, 32 * MB);
    const std::string labels[] = {"FIRSTVOLUME", second};
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(units[i].path);
        produced_test::expectSoundVolume(units[i].path, i == 1);
        EXPECT_EQ(labels[i], produced_test::volumeLabel(units[i].path));
    }
}

// What a run fits to the devices it builds stays in that run's settings:
// with two devices built, the settings page shows their size as the disk's,
// and a Save of one control changed changes that key's line alone, where it
// wrote the devices' size as the real capacity and the first partition's.
TEST(PartitionEditorRoad, ASaveAfterDevicesWereBuiltWritesTheOperatorsChangeAlone)
{
    test_support::qtApp();
    auto boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    mfc::setMessageBoxService(boxes);
    const std::string profile = engine_test::EngineEnvironment::instance().folder() + "/UserSetting.ini";
    const std::string kept = test_support::readFile(profile);
    {
        bridge_test::SheetStation station(2, schema::FUNCTION_FACTORY);
        station.sheet().show();
        for (int port = 0; port < 2; ++port) {
            station.plug(port, "saved-after-" + std::to_string(port), produced_test::bigDevice());
            ASSERT_TRUE(produced_test::waitReady(station, port));
            station.record(port).onUserAction(usb::ACTION_START);
        }
        for (int port = 0; port < 2; ++port) {
            ASSERT_TRUE(produced_test::waitBuilt(station, port));
        }
        // The serial numbers the devices took are in the profile by now.
        const std::string before = test_support::readFile(profile);
        station.sheet().SetActivePage(1);
        auto& page = *dynamic_cast<PageUdisk*>(station.sheet().GetPage(1));
        EXPECT_EQ("32", static_cast<QLineEdit*>(page.GetDlgItem(1173))->text());
        auto* level = static_cast<QComboBox*>(page.GetDlgItem(PageUdisk::IDC_SCAN_LEVEL));
        level->setCurrentIndex(2);
        emit level->activated(2);
        test_support::saveScreenshot(station.sheet(), "settings-page-after-two-devices-built");
        page.OnClickedSave();
        EXPECT_TRUE(boxes->texts().isEmpty()) << boxes->texts().join("; ").toStdString();
        std::string expected = before;
        expected.replace(expected.find("ScanLevel=1"), 11, "ScanLevel=2");
        EXPECT_EQ(expected, test_support::readFile(profile));
        for (int port = 0; port < 2; ++port) {
            ASSERT_EQ(0, station.hub().unplug(port));
        }
    }
    std::ofstream(profile, std::ios::binary) << kept;
}

}  // namespace
