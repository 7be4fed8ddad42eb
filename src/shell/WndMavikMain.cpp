/*
 * Builds the main property sheet. Its pages are chosen by the station function (factory, user or
 * login), with the DPF pages added when supported. It also sets the caption and icon, gives every
 * page the config holder and UI manager, and hands the one channel page to the application.
 * Device-library notifications arrive as DeviceMessage events queued by postDeviceMessage; event()
 * routes them to the device manager calls. Registration with the device library happens in
 * OnInitDialog and is undone once, by DestroyWindow or the destructor, whichever runs first. Pages
 * are owned by m_pages and destroyed last to first.
 */
#include "shell/WndMavikMain.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyle>

#include "page/dpf/PageDpfBasicSetting.h"
#include "page/dpf/PageDpfClkMenuSetting.h"
#include "page/dpf/PageDpfControlSetting.h"
#include "page/dpf/PageDpfPhotoMenuSetting.h"
#include "page/dpf/PageDpfPositionSetting.h"
#include "page/dpf/PageDpfSetMenuSetting.h"
#include "page/ports/PageProgress.h"
#include "page/ports/PageLoginDevice.h"
#include "page/ports/PageLoginPasswd.h"
#include "page/ports/PageLoginResult.h"
#include "page/ports/PageUdisk.h"
#include "page/ports/PageUserTool.h"
#include "platform/mfc/MessageBox.h"
#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "shell/MavikApp.h"
#include "shell/MavikUiMgr.h"
#include "utils/AnsiText.h"
#include "page/base/MavikConfig.h"
#include "utils/MavikLang.h"

namespace Tessor::shell {

using schema::UsbConfiguration;
using utils::MavikLang;

namespace {

// A device message as the device library posts it to the window.
class DeviceMessage : public QEvent {
public:
    static QEvent::Type type()
    {
        // Registered once on the first call, so every DeviceMessage and the check in event() use
        // the same type value.
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    DeviceMessage(unsigned id, unsigned long first, long second)
        : QEvent(type()), message(id), wParam(first), lParam(second)
    {
    }

    unsigned message;
    unsigned long wParam;
    long lParam;
};

const char* const FUNCTION_TITLES[] = {"Factory Tools", "User Tools", "Login Tools"};
// The window sits this much lower than the sheet's own size outside login mode.
constexpr int HEIGHT_CUT = 28;

}  // namespace

WndMavikMain::WndMavikMain(MavikApp* app) : CPropertySheet(QString::fromUtf8("选项")), m_app(app)
{
    const UsbConfiguration* configuration = UsbConfiguration::instance();
    const int function = configuration->getCurrentFunction();
    addFunctionPages(function);
    // For example, a function of 5 gives the "Factory Tools" caption.
    m_caption = MavikLang::text(FUNCTION_TITLES[function >= 0 && function < 3 ? function : 0]) + ":";
    m_caption += "--" + utils::fromAnsi(configuration->getHwVersionName()) + "(" +
                 utils::fromAnsi(configuration->getVersion().getVersionString()) + ")";
    if (configuration->isDpfSupport()) {
        addPage(std::make_unique<page::PageDpfBasicSetting>(), "Basic Setting");
        addPage(std::make_unique<page::PageDpfControlSetting>(), "Advance Setting");
        addPage(std::make_unique<page::PageDpfPositionSetting>(), "Position Setting");
        addPage(std::make_unique<page::PageDpfClkMenuSetting>(), "Clock Menu Setting");
        addPage(std::make_unique<page::PageDpfPhotoMenuSetting>(), "Picture Menu Setting");
        addPage(std::make_unique<page::PageDpfSetMenuSetting>(), "Setting Menu Setting");
    }
    m_icon = style()->standardIcon(QStyle::SP_DriveFDIcon);
    // No close button: the pages' exit path ends the sheet.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setWindowTitle(m_caption);
    setWindowIcon(m_icon);
    for (const auto& page : m_pages) {
        CPLOG(7, "Page %s adding.....", page->getName());
    }
    // Only login runs as a wizard; OnInitDialog reads this to decide whether to shrink the window
    // and hide OK and Cancel.
    SetWizardMode(function == schema::FUNCTION_LOGIN);
    // The pages receive their holder and UI manager before the channel page is handed to the
    // application.
    attachConfig(m_app->config);
    wireChannels();
}

WndMavikMain::~WndMavikMain()
{
    // Unregisters from the device library before any page is destroyed.
    unregisterDevices();
    // Last first: a page going away never brings up one whose neighbours are gone.
    for (auto page = m_pages.rbegin(); page != m_pages.rend(); ++page) {
        CPLOG(7, "Page %s is removing.....", (*page)->getName());
        // Resets the owning pointer, destroying the page but leaving an empty entry in m_pages.
        page->reset();
    }
}

template <typename Page>
Page* WndMavikMain::addPage(std::unique_ptr<Page> page, const char* titleKey)
{
    // The raw pointer is taken before the move; it stays valid because m_pages keeps the object.
    Page* added = page.get();
    AddPage(added, MavikLang::text(titleKey));
    m_pages.push_back(std::move(page));
    return added;
}

void WndMavikMain::addFunctionPages(int function)
{
    switch (function) {
    case schema::FUNCTION_FACTORY: {
        // The progress page is added first so the setting page can be given a pointer to it.
        auto* progress = addPage(std::make_unique<page::PageProgress>(), "Manufacture Progress");
        m_channelPage = addPage(std::make_unique<page::PageUdisk>(progress), "Manufacture Setting");
        break;
    }
    case schema::FUNCTION_USER:
        m_channelPage = addPage(std::make_unique<page::PageUserTool>(), "User Tools");
        break;
    case schema::FUNCTION_LOGIN: {
        // The device-finding page serves as the channel page and is shared with the password and
        // result pages.
        auto* device = addPage(std::make_unique<page::PageLoginDevice>(), "Find UDisk");
        addPage(std::make_unique<page::PageLoginPasswd>(device), "Input Password");
        addPage(std::make_unique<page::PageLoginResult>(device), "Login Result");
        m_channelPage = device;
        break;
    }
    default:
        // With an unknown function m_channelPage stays null, so wireChannels hands nothing to the
        // application.
        CPLOG(3, "Function %d has no pages", function);
        break;
    }
}

void WndMavikMain::attachConfig(page::MavikConfig* holder)
{
    for (auto& page : m_pages) {
        page->holder = holder;
        page->uiMgr = m_app->uiMgr;
        // Reloads only after both fields are set, so the reload can use them.
        page->reloadScanConfig();
    }
}

void WndMavikMain::wireChannels()
{
    if (m_channelPage != nullptr) {
        m_app->attachChannelPage(m_channelPage);
    }
}

bool WndMavikMain::OnInitDialog()
{
    if (!IsWizardMode()) {
        setWindowIcon(m_icon);
        // Outside wizard mode the window is made 28 pixels shorter than the sheet, and its OK and
        // Cancel buttons are hidden.
        resize(width(), height() - HEIGHT_CUT);
        ShowDlgItem(mfc::IDOK, false);
        ShowDlgItem(mfc::IDCANCEL, false);
    }
    ShowDlgItem(ID_HELP, false);
    (void)deviceRegister(this);  // the window-side calls report nothing to act on
    // Set whatever the registration did, so unregisterDevices always calls deviceUnRegister once.
    m_registered = true;
    return true;
}

bool WndMavikMain::PreTranslateMessage(QEvent* event)
{
    // Only key presses are filtered; returning true reports the key as handled.
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Enter, Return and Escape are all reported as handled, so the sheet never acts on them.
        return true;
    case Qt::Key_Tab:
        // Ctrl+Tab is reported as handled, while a plain Tab goes on as usual.
        return (key->modifiers() & Qt::ControlModifier) != 0;
    default:
        return false;
    }
}

void WndMavikMain::postDeviceMessage(QObject* window, unsigned message, unsigned long wParam, long lParam)
{
    // Queued rather than sent, so the message is handled later on the window's thread in event();
    // Qt deletes the event once it has been delivered.
    QCoreApplication::postEvent(window, new DeviceMessage(message, wParam, lParam));
}

bool WndMavikMain::event(QEvent* event)
{
    // Any event that is not a device message goes on to the sheet.
    if (event->type() != DeviceMessage::type()) {
        return CPropertySheet::event(event);
    }
    const auto* device = static_cast<DeviceMessage*>(event);
    switch (device->message) {
    case WM_DEVICECHANGE:
        OnDeviceChange(device->wParam, device->lParam);
        break;
    case WM_INSERT_UDISK:
        OnInsertUdisk(device->wParam);
        break;
    case WM_REMOVE_UDISK:
        OnRemoveUdisk(device->wParam);
        break;
    default:
        CPLOG(4, "Device message 0x%x is not handled", device->message);
        break;
    }
    // Every device message is reported as handled, including ones with an unknown id.
    return true;
}

int WndMavikMain::OnDeviceChange(unsigned long wParam, long lParam)
{
    (void)deviceChanged(nullptr, m_app->deviceMgr, wParam, lParam);  // the window-side calls report nothing to act on
    return 1;
}

int WndMavikMain::OnInsertUdisk(unsigned long wParam)
{
    (void)deviceAdd(m_app->deviceMgr, wParam);  // the window-side calls report nothing to act on
    return 1;
}

int WndMavikMain::OnRemoveUdisk(unsigned long wParam)
{
    (void)deviceDelete(m_app->deviceMgr, wParam);  // the window-side calls report nothing to act on
    return 1;
}

void WndMavikMain::unregisterDevices()
{
    // The flag makes the second call a no-op, so DestroyWindow followed by the destructor
    // unregisters only once.
    if (m_registered) {
        (void)deviceUnRegister();  // the window-side calls report nothing to act on
        m_registered = false;
    }
}

void WndMavikMain::DestroyWindow()
{
    unregisterDevices();
    CPropertySheet::DestroyWindow();
}

}  // namespace Tessor::shell
