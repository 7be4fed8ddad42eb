/*
 * Runs the tool from start to end. InitInstance takes the configuration file name from the command
 * line, installs USB production, and makes the run agent, the UI manager and the window's
 * configuration. It then starts the engine and the device side, runs the main window until it
 * closes, and joins the managers. A failure before the window opens shows a message box and
 * returns the start-failure status. The flash-part table is read on its own thread, and
 * getFlashParts blocks until that thread has stored it.
 */
#include "shell/MavikApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "page/base/MavikChan.h"
#include "page/base/PageSetting.h"
#include "platform/mfc/GuiThread.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/StandardTexts.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/ui/RunAgent.h"
#include "shell/CommandLine.h"
#include "shell/MavikDevice.h"
#include "shell/MavikUiMgr.h"
#include "shell/SystemLocale.h"
#include "shell/WndMavikMain.h"
#include "usb/ops/UsbProduction.h"
#include "utils/AnsiText.h"

namespace Tessor::shell {

using namespace schema;

schema::VERSION_T frameworkVersion = VERSION_UNSET;

namespace {

// Set by the constructor and cleared only by the destructor of the same object; instance() returns
// it.
MavikApp* g_app = nullptr;

void logLanguage(int language)
{
    switch (language) {
    case utils::LANG_ENGLISH:
        CPLOG(7, "locale is English");
        break;
    case LANG_SCHINESE:
        CPLOG(7, "locale is Simple Chinese");
        break;
    case LANG_TCHINESE:
        CPLOG(7, "locale is Traditional Chinese");
        break;
    default:
        CPLOG(4, "locale is unknown language");
        break;
    }
}

}  // namespace

MavikApp::MavikApp() { g_app = this; }

MavikApp::~MavikApp()
{
    // The loader thread writes this object's members, so it is joined before they go.
    if (m_loader.joinable()) {
        m_loader.join();
    }
    delete config;
    if (g_app == this) {
        g_app = nullptr;
    }
}

MavikApp* MavikApp::instance() { return g_app; }

int MavikApp::InitInstance(int argc, char** argv)
{
    // The standard buttons follow the system's language from the first box
    // on; our own texts once the configuration names their file.
    const int language = SystemLocale::language();
    const bool standardTexts = mfc::useStandardTexts(SystemLocale::qtName(language));
    const std::string line = utils::toAnsi(QString::fromLocal8Bit(commandLineText(argc, argv)));
    // An empty line has no configuration file to name.
    if (line.empty()) {
        mfc::AfxMessageBox("No configuration file is found! Please start it with shortcut icon!");
        return RunAgent::START_FAILED_STATUS;
    }
    // This must come before instance(), because the agent is made from cfgParm on that first call.
    parseCommandLine(line);
    Tessor::usb::installUsbProduction();
    RunAgent* agent = RunAgent::instance();
    setLogLabel("MainWin");
    // The UI manager hangs under the agent's root manager and must exist before init, which makes
    // it the manager the devices report to.
    MavikUiMgr* ui = new MavikUiMgr(agent->getManager());
    createConfig(ui);
    if (agent->init(ui) != 0) {
        CPLOG(3, "Low Layers failed");
        mfc::AfxMessageBox("Some Errors found in Logical Layer");
        return RunAgent::START_FAILED_STATUS;
    }
    // The language object uses the configuration's work folder, so it can only be made after
    // createConfig.
    lang = new utils::MavikLang(language, SystemLocale::fileFor(language), config->getWorkDir());
    utils::MavikLang::install(lang);
    logLanguage(lang->getLanguage());
    if (!standardTexts) {
        CPLOG(4, "Qt's translations for %s are not installed: the standard buttons stay English",
              SystemLocale::qtName(language).toLatin1().constData());
    }
    // Registered only after init has succeeded; a run() failure below returns with it already
    // registered, so shutdown still runs at exit.
    if (std::atexit(&RunAgent::shutdown) != 0) {
        CPLOG(4, "register shutdown Failed");
    } else {
        CPLOG(7, "register shutdown procedure.....");
    }
    frameworkVersion = agent->getVersion();
    if (agent->run() != 0) {
        std::fprintf(stdout, "some error in device management\n");
        std::fflush(stdout);
        // The refused value, as the console names it.
        mfc::AfxMessageBox(utils::MavikLang::text("Some Errors found in Device Layer") + "\n" +
                           utils::fromAnsi(agent->getStartFailure()));
        return RunAgent::START_FAILED_STATUS;
    }
    deviceMgr = agent->getDeviceMgr();
    // The table is read in the background while the window runs; the destructor joins this thread.
    m_loader = std::thread([this] { loadFlashPartTable(); });
    // Blocks until the window closes; join then waits for the managers' threads.
    runMainSheet();
    agent->join();
    return 0;
}

void MavikApp::createConfig(MavikUiMgr* ui)
{
    uiMgr = ui;
    config = new page::MavikConfig(ui);
}

void MavikApp::loadFlashPartTable()
{
    std::vector<page::FlashPart> parts = page::readFlashParts(UsbConfiguration::instance()->getFlashFileName());
    std::lock_guard<std::mutex> lock(m_partsMutex);
    m_flashParts = std::move(parts);
    m_loaded = true;
    m_partsLoaded.notify_all();
}

std::vector<page::FlashPart> MavikApp::getFlashParts()
{
    std::unique_lock<std::mutex> lock(m_partsMutex);
    // Waits until the loader has stored the table, then returns the list by value.
    m_partsLoaded.wait(lock, [this] { return m_loaded; });
    return m_flashParts;
}

void MavikApp::attachChannelPage(page::PageSetting* page)
{
    // A port whose page has no channel is left unwired.
    for (int i = 0; i < uiMgr->getCount(); ++i) {
        page::MavikChan* channel = page->getChannel(i);
        MavikDevice* record = uiMgr->getDevice(i);
        if (channel != nullptr) {
            channel->device = record;
            record->channel = channel;
        }
    }
    uiMgr->setPage(page);
}

void MavikApp::runMainSheet()
{
    WndMavikMain sheet(this);
    sheet.DoModal();
    // The window goes: reports still on their way find no page, and a
    // record that waits for an answer gets the default one.
    mfc::closeGui();
    uiMgr->detachPage();
}

}  // namespace Tessor::shell
