// The operator's clicks as the window system delivers them: each press and
// release is given to the top-level window (as a platform plug-in hands it
// over), which passes it to the widget under the cursor. Boxes and dialogs
// open for real and are answered by clicks of the same kind, on the main
// window of every function with simulated devices in its ports.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <optional>

#include "Station.h"
#include "page/ports/ProducedDisk.h"
#include "page/ports/DlgBuildInfo.h"
#include "page/ports/PageLoginDevice.h"
#include "page/ports/PageProgress.h"
#include "page/ports/PageUserTool.h"
#include "usb/station/PortStates.h"
#include "platform/mfc/MessageBox.h"
#include "support/Screenshot.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace Tessor;
using bridge_test::SheetStation;
using test_support::waitOnGui;

// The release of the last press, while it waits in the window system's
// queue.
struct Release {
    QPointer<QWindow> window;
    Qt::MouseButton button;
    QPoint at;
};
std::optional<Release> g_pendingRelease;

void letGo()
{
    if (g_pendingRelease && g_pendingRelease->window) {
        QTest::mouseRelease(g_pendingRelease->window, g_pendingRelease->button, {}, g_pendingRelease->at);
    }
    g_pendingRelease.reset();
}

// A click at the middle of `widget`, given to its top-level window. The
// release comes after the press has been handled, or, when the press opens
// a window, while that window is open: before the operator acts in it.
void click(QWidget* widget, Qt::MouseButton button)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, widget->rect().center());
    g_pendingRelease = Release{top->windowHandle(), button, at};
    QTest::mousePress(top->windowHandle(), button, {}, at);
    letGo();
}

// Runs `answer` on the window that opens modally next, once it is shown.
void whenAWindowOpens(std::function<void(QWidget&)> answer)
{
    QTimer::singleShot(10, [answer] {
        QWidget* open = QApplication::activeModalWidget();
        if (open == nullptr) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = dynamic_cast<mfc::CDialog*>(top); dialog != nullptr && dialog->isModalRunning()) {
                    open = dialog;
                }
            }
        }
        if (open == nullptr || !open->isVisible()) {
            whenAWindowOpens(answer);
            return;
        }
        letGo();
        answer(*open);
    });
}

// The boxes on the screen, each answered by the operator's click on a button.
class OperatorAtTheBoxes : public mfc::ScreenMessageBoxes {
public:
    int show(const QString& text, const QString& caption, unsigned type) override
    {
        texts << text;
        whenAWindowOpens([this](QWidget& window) {
            auto* box = qobject_cast<QMessageBox*>(&window);
            ASSERT_NE(box, nullptr);
            QAbstractButton* button = box->button(answer);
            click(button != nullptr ? button : box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        return ScreenMessageBoxes::show(text, caption, type);
    }

    QStringList texts;
    QMessageBox::StandardButton answer = QMessageBox::No;
};

class OperatorInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::qtApp();
        mfc::setMessageBoxService(m_boxes);
        std::filesystem::create_directories(m_folder.path() + "/releases/usr/etc");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
    }
    void TearDown() override
    {
        mfc::setMessageBoxService(std::make_shared<mfc::HeadlessMessageBoxes>());
        schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_FACTORY);
        std::filesystem::current_path(m_previous);
    }

    // The eject question asked by a right click on `port`, answered `answer`:
    // it must come once.
    void askToEject(QWidget* port, QMessageBox::StandardButton answer)
    {
        m_boxes->texts.clear();
        m_boxes->answer = answer;
        click(port, Qt::RightButton);
        EXPECT_EQ(m_boxes->texts.join(" | ").toStdString(), "Eject this device");
    }

    // The build information a right click on `progress` opens, closed with
    // its OK button; the part number it shows.
    std::string buildInformation(QWidget* progress)
    {
        m_boxes->texts.clear();
        QString part;
        int opened = 0;
        whenAWindowOpens([&](QWidget& window) {
            auto* dialog = dynamic_cast<page::DlgBuildInfo*>(&window);
            ASSERT_NE(dialog, nullptr);
            ++opened;
            part = dialog->GetDlgItemText(page::DlgBuildInfo::IDC_PART_NUMBER);
            click(dialog->GetDlgItem(mfc::IDOK), Qt::LeftButton);
        });
        click(progress, Qt::RightButton);
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(m_boxes->texts.isEmpty()) << m_boxes->texts.join(" | ").toStdString();
        return part.toStdString();
    }

    // The build information a right click on `progress` opens, its OK button
    // focused, left with `key` given to its window: whether the key ended
    // it (else its OK button does, for the test to go on).
    bool buildInformationLeftBy(QWidget* progress, Qt::Key key)
    {
        bool ended = false;
        whenAWindowOpens([&](QWidget& window) {
            auto* dialog = dynamic_cast<page::DlgBuildInfo*>(&window);
            ASSERT_NE(dialog, nullptr);
            QWidget* ok = dialog->GetDlgItem(mfc::IDOK);
            ok->setFocus();
            QTest::keyClick(dialog->windowHandle(), key);
            ended = !dialog->isVisible();
            if (!ended) {
                click(ok, Qt::LeftButton);
            }
        });
        click(progress, Qt::RightButton);
        return ended;
    }

    std::shared_ptr<OperatorAtTheBoxes> m_boxes = std::make_shared<OperatorAtTheBoxes>();
    test_support::TempFolder m_folder;
    std::filesystem::path m_previous;
};

// Waits until port `port`'s record is in `state`.
bool reaches(SheetStation& station, int port, int state)
{
    return waitOnGui([&] { return station.record(port).getState() == state; });
}

// How much red an image holds beyond its grey.
long redInk(const QImage& image)
{
    long ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            ink += std::max(0, pixel.red() - std::max(pixel.green(), pixel.blue()));
        }
    }
    return ink;
}

// The window of `function`, shown, with a disk produced before in its port.
std::unique_ptr<SheetStation> windowWithProducedDisk(schema::_FUNCTION_T function, const std::string& name)
{
    const std::string disk = produced_test::produce(name, produced_test::bigDevice());
    EXPECT_FALSE(disk.empty());
    auto station = std::make_unique<SheetStation>(1, function);
    station->sheet().show();
    std::string error;
    EXPECT_EQ(station->hub().plug(0, disk, &error), 0) << error;
    return station;
}

// The factory window of one port, shown, with the device `name` ready to
// start in it; none when it does not get ready.
std::unique_ptr<SheetStation> factoryWindowWithReadyPort(const std::string& name)
{
    auto station = std::make_unique<SheetStation>(1, schema::FUNCTION_FACTORY);
    station->sheet().show();
    auto& page = *dynamic_cast<page::PageProgress*>(station->sheet().GetPage(0));
    station->plug(0, name, produced_test::bigDevice());
    if (!reaches(*station, 0, usb::UI_READY) ||
        !waitOnGui([&] { return page.getChannel(0)->labelWindow->isEnabled(); })) {
        return nullptr;
    }
    return station;
}

TEST_F(OperatorInputTest, EveryPortActionOfTheProductionPage)
{
    SheetStation station(3, schema::FUNCTION_FACTORY);
    station.sheet().show();
    auto& page = *dynamic_cast<page::PageProgress*>(station.sheet().GetPage(0));
    station.plug(0, "a", produced_test::bigDevice());
    station.plug(1, "b", produced_test::bigDevice());
    ASSERT_TRUE(reaches(station, 0, usb::UI_READY));
    ASSERT_TRUE(reaches(station, 1, usb::UI_READY));
    ASSERT_TRUE(waitOnGui([&] { return page.getChannel(1)->labelWindow->isEnabled(); }));

    // The eject question, once per click: No keeps the port, Yes ejects it.
    askToEject(page.getChannel(1)->labelWindow, QMessageBox::No);
    EXPECT_EQ(station.record(1).getState(), usb::UI_READY);
    askToEject(page.getChannel(1)->labelWindow, QMessageBox::Yes);
    EXPECT_TRUE(reaches(station, 1, usb::UI_UNPLUGGED)) << station.record(1).getState() << " " << station.engineState(1);

    // A left click on a ready port starts it; its road ends built.
    click(page.getChannel(0)->labelWindow, Qt::LeftButton);
    EXPECT_TRUE(reaches(station, 0, usb::UI_BUILT)) << station.engineState(0);

    EXPECT_EQ(buildInformation(page.getChannel(0)->progress), station.record(0).getPartNumber().toStdString());
    // The keys that leave a dialog leave it, once.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        EXPECT_TRUE(buildInformationLeftBy(page.getChannel(0)->progress, key)) << key;
    }
    EXPECT_TRUE(m_boxes->texts.isEmpty()) << m_boxes->texts.join(" | ").toStdString();
    // A port without a device: a warning box, once.
    m_boxes->texts.clear();
    click(page.getChannel(2)->progress, Qt::RightButton);
    EXPECT_EQ(m_boxes->texts.join(" | ").toStdString(), "Device is not ready now!");
}

// A failure's whole cause: the station's log holds it, and the build
// information a right click on the port's bar opens shows the port's line
// whole, however much of it the bar shows.
TEST_F(OperatorInputTest, TheBuildInformationAndTheLogHoldAFailuresWholeCause)
{
    test_support::LogCapture log;
    SheetStation station(1, schema::FUNCTION_FACTORY);
    station.sheet().show();
    auto& page = *dynamic_cast<page::PageProgress*>(station.sheet().GetPage(0));
    station.plug(0, "unknown-chip", {{"Device.FlashId", "ECDA1095"}});
    ASSERT_TRUE(reaches(station, 0, usb::UI_FAILED));
    const std::string cause = "identifying the flash: the flash-chip table ";
    // The record's state is set on the run's thread; the port's line follows on the window's.
    auto& progress = *page.getChannel(0)->progress;
    ASSERT_TRUE(waitOnGui([&] {
        const QString shownLine = progress.getStateText();
        return shownLine.contains(QString::fromStdString(cause)) && shownLine.endsWith("remount it later!");
    })) << progress.getStateText().toStdString();
    const QString line = progress.getStateText();
    test_support::saveScreenshot(station.sheet(), "production-failure-cause");

    QString shown;
    whenAWindowOpens([&](QWidget& window) {
        auto* dialog = dynamic_cast<page::DlgBuildInfo*>(&window);
        ASSERT_NE(dialog, nullptr);
        shown = dialog->GetDlgItemText(page::DlgBuildInfo::IDC_PORT_LINE);
        test_support::saveScreenshot(*dialog, "build-information-failure-cause");
        click(dialog->GetDlgItem(mfc::IDOK), Qt::LeftButton);
    });
    click(page.getChannel(0)->progress, Qt::RightButton);
    EXPECT_EQ(shown, line);
    EXPECT_TRUE(log.contains("fails with 0x8006: " + cause)) << log.text();
}

// An eject asked while a device is low formatted, a step that does not take
// it, by Yes on the eject question: the port says the device leaves when its
// run ends, shows that end, and the device leaves.
TEST_F(OperatorInputTest, AnEjectAskedDuringARunShowsTheRunsEndUntilTheDeviceLeaves)
{
    const std::unique_ptr<SheetStation> window = factoryWindowWithReadyPort("mid-run");
    ASSERT_TRUE(window);
    SheetStation& station = *window;
    auto& page = *dynamic_cast<page::PageProgress*>(station.sheet().GetPage(0));
    // The device's thread is held in the low format, then where the built
    // device takes its first request.
    enum Phase { BEFORE, IN_LOW_FORMAT, FORMATTING, BUILT, LEFT };
    std::atomic<int> phase{BEFORE};
    const auto hold = [&](int at) {
        phase = at;
        while (phase == at) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    station.hub().setOperationHook([&](int) {
        const std::string state = station.engineState(0);
        if (phase == BEFORE && state == "StateLowFormat") {
            hold(IN_LOW_FORMAT);
        } else if (phase == FORMATTING && state == "StateBuildOk") {
            hold(BUILT);
        }
        return false;
    });
    // Whatever the test meets, the device's thread goes on.
    struct LetGo {
        std::atomic<int>& phase;
        ~LetGo() { phase = LEFT; }
    } letGo{phase};

    click(page.getChannel(0)->labelWindow, Qt::LeftButton);
    ASSERT_TRUE(waitOnGui([&] { return phase == IN_LOW_FORMAT; })) << station.engineState(0);
    askToEject(page.getChannel(0)->labelWindow, QMessageBox::Yes);
    const QString note = "'SIMmid-run' The device will be ejected when its run ends!";
    page::UProgressInfoCtrl& progress = *page.getChannel(0)->progress;
    ASSERT_TRUE(waitOnGui([&] { return progress.getStateText() == note; })) << progress.getStateText().toStdString();
    EXPECT_EQ(station.record(0).getState(), usb::UI_EJECT_AFTER_RUN);
    EXPECT_EQ(page.GetDlgItemText(page.getChannel(0)->labelId), "SIMmid-run: Waiting");
    // The page's timer clears the ports that left, not this one.
    QTest::qWait(300);
    EXPECT_EQ(progress.getStateText(), note);
    test_support::saveScreenshot(station.sheet(), "production-eject-after-run");

    phase = FORMATTING;
    ASSERT_TRUE(waitOnGui([&] { return phase == BUILT; })) << station.engineState(0);
    ASSERT_TRUE(waitOnGui([&] { return progress.getStateText().startsWith("UDisk have build OK!"); }))
        << progress.getStateText().toStdString();
    QTest::qWait(300);
    EXPECT_EQ(station.record(0).getState(), usb::UI_EJECT_AFTER_RUN);
    EXPECT_TRUE(progress.getStateText().startsWith("UDisk have build OK!"));
    test_support::saveScreenshot(station.sheet(), "production-ejected-after-build");

    phase = LEFT;
    EXPECT_TRUE(reaches(station, 0, usb::UI_UNPLUGGED)) << station.engineState(0);
    EXPECT_TRUE(waitOnGui([&] { return progress.getStateText().isEmpty(); }));
    station.hub().setOperationHook(nullptr);
}

// An eject asked by Yes on the eject question while the device is scanned,
// a step the eject stops: the port's line says so, never that the device
// could not be ejected, and the device leaves.
TEST_F(OperatorInputTest, AnEjectAskedDuringTheScanSaysTheDeviceIsEjected)
{
    test_support::LogCapture log;
    const std::unique_ptr<SheetStation> window = factoryWindowWithReadyPort("mid-scan");
    ASSERT_TRUE(window);
    SheetStation& station = *window;
    auto& page = *dynamic_cast<page::PageProgress*>(station.sheet().GetPage(0));
    // The device's thread is held in the scan while the operator answers.
    std::atomic<int> phase{0};
    station.hub().setOperationHook([&](int) {
        if (phase == 0 && station.engineState(0) == "StateScan") {
            phase = 1;
            while (phase == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return false;
    });
    struct LetGo {
        std::atomic<int>& phase;
        ~LetGo() { phase = 2; }
    } letGo{phase};

    click(page.getChannel(0)->labelWindow, Qt::LeftButton);
    ASSERT_TRUE(waitOnGui([&] { return phase == 1; })) << station.engineState(0);
    askToEject(page.getChannel(0)->labelWindow, QMessageBox::Yes);
    ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_EJECT_AFTER_RUN; }));
    phase = 2;
    EXPECT_TRUE(reaches(station, 0, usb::UI_UNPLUGGED)) << station.engineState(0);
    station.hub().setOperationHook(nullptr);
    EXPECT_TRUE(log.contains("Port 1 line: 'SIMmid-scan' The run was stopped and the device is ejected!")) << log.text();
    EXPECT_FALSE(log.contains("Cannot eject")) << log.text();
    EXPECT_TRUE(waitOnGui([&] { return page.getChannel(0)->progress->getStateText().isEmpty(); }));
}

TEST_F(OperatorInputTest, TheUserPagesPortButtonAndProgress)
{
    const std::unique_ptr<SheetStation> window = windowWithProducedDisk(schema::FUNCTION_USER, "user-clicks");
    SheetStation& station = *window;
    ASSERT_TRUE(produced_test::waitReady(station, 0));
    auto& page = *dynamic_cast<page::PageUserTool*>(station.sheet().GetPage(0));
    QWidget* port = page.GetDlgItem(page::PageUserTool::IDC_PORT_BUTTON);
    ASSERT_TRUE(waitOnGui([&] { return port->isEnabled(); }));

    askToEject(port, QMessageBox::No);
    EXPECT_EQ(station.record(0).getState(), usb::UI_READY);
    click(port, Qt::LeftButton);
    EXPECT_TRUE(produced_test::waitBuilt(station, 0));
    EXPECT_EQ(buildInformation(page.getChannel(0)->progress), station.record(0).getPartNumber().toStdString());
}

// A left click on the user page's port starts the disk as the console
// starts it: with the units of its own table, laid within the sectors they
// hold, not over its whole flash.
TEST_F(OperatorInputTest, TheUserPagesPortStartsTheDiskWithinItsOwnUnits)
{
    const std::string disk = produced_test::produce("user-own-units", produced_test::bigDevice());
    ASSERT_FALSE(disk.empty());
    test_support::TempFolder before;
    const std::vector<produced_test::UnitImage> own = produced_test::exportUnits(disk, before.path());
    ASSERT_FALSE(own.empty());
    SheetStation station(1, schema::FUNCTION_USER);
    station.sheet().show();
    std::string error;
    ASSERT_EQ(station.hub().plug(0, disk, &error), 0) << error;
    ASSERT_TRUE(produced_test::waitReady(station, 0));
    auto& page = *dynamic_cast<page::PageUserTool*>(station.sheet().GetPage(0));
    QWidget* port = page.GetDlgItem(page::PageUserTool::IDC_PORT_BUTTON);
    ASSERT_TRUE(waitOnGui([&] { return port->isEnabled(); }));

    click(port, Qt::LeftButton);
    ASSERT_TRUE(produced_test::waitBuilt(station, 0));
    ASSERT_TRUE(waitOnGui([&] { return !station.record(0).isBusy(); }));
    ASSERT_EQ(station.hub().unplug(0), 0);
    test_support::TempFolder after;
    const std::vector<produced_test::UnitImage> units = produced_test::exportUnits(disk, after.path());
    ASSERT_EQ(units.size(), own.size());
    for (size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(units[i].path);
        EXPECT_EQ(units[i].sectors, own[i].sectors);
        produced_test::expectSoundVolume(units[i].path);
    }
}

TEST_F(OperatorInputTest, TheLoginWizardsProgress)
{
    const std::unique_ptr<SheetStation> window = windowWithProducedDisk(schema::FUNCTION_LOGIN, "login-clicks");
    SheetStation& station = *window;
    auto& page = *dynamic_cast<page::PageLoginDevice*>(station.sheet().GetPage(0));
    // A disk without a hidden unit: the wizard can only end.
    ASSERT_TRUE(waitOnGui([&] { return station.record(0).getState() == usb::UI_FAILED; }));
    ASSERT_TRUE(waitOnGui([&] { return page.getChannel(0)->progress->getStateText().contains("no hidden LUN"); }));
    test_support::saveScreenshot(station.sheet(), "login-wizard-failed");
    // The red line shows whole, in its own font: as much red as the same
    // line drawn where it has all the room it needs.
    page::UProgressInfoCtrl& progress = *page.getChannel(0)->progress;
    EXPECT_TRUE(station.sheet().rect().contains(QRect(progress.mapTo(&station.sheet(), QPoint(0, 0)), progress.size())));
    page::UProgressInfoCtrl roomy;
    roomy.backgroundColour = progress.backgroundColour;
    roomy.resize(2000, progress.height());
    roomy.setStateText(progress.getStateText());
    ASSERT_TRUE(waitOnGui([&] { return roomy.getStateText() == progress.getStateText(); }));
    EXPECT_GT(redInk(progress.grab().toImage()), redInk(roomy.grab().toImage()) * 9 / 10);
    EXPECT_EQ(buildInformation(page.getChannel(0)->progress), station.record(0).getPartNumber().toStdString());
}

}  // namespace
