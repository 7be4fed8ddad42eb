/*
 * Gives the later login wizard pages the device page's port record and lets them take over its
 * channel's page pointer, so state reports reach the page being shown.
 */
#include "page/ports/LoginStepPage.h"

#include "page/base/MavikChan.h"
#include "page/base/PortRecord.h"
#include "page/ports/PageLoginDevice.h"
#include "schema/base/Log.h"

namespace Tessor::page {

LoginStepPage::LoginStepPage(PageLoginDevice* devicePage, const std::string& name, QWidget* parent)
    : PageConfig(name, parent), m_devicePage(devicePage)
{
}

// This is null when the device page's channel has no record yet.
void LoginStepPage::takeDevice() { m_device = m_devicePage->getChannel(0)->device; }

void LoginStepPage::followDevice()
{
    if (m_device == nullptr) {
        CPLOG(4, "No MavikDevice is found in PageLoginPassword");
        return;
    }
    m_device->getChannel()->page = this;
    onDeviceStateShown();
}

mfc::CPropertySheet* LoginStepPage::ownSheet(int* state) const
{
    // `state` is written only when a sheet is returned.
    if (m_device == nullptr || m_device->getChannel()->page != this) {
        return nullptr;
    }
    *state = m_device->getState();
    return parentSheet();
}

}  // namespace Tessor::page
