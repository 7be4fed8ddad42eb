/*
 * First page of the login wizard: shows one channel's progress and sets the wizard buttons from
 * its record's state. onDeviceStateShown acts only while the channel's page pointer is this page,
 * and OnSetActive takes that pointer back from the password page. Next is allowed only in the
 * ready state; a failed disk offers Exit instead.
 */
#include "page/ports/PageLoginDevice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "page/base/PortRecord.h"
#include "page/ports/ChannelClick.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/PropertySheet.h"
#include "usb/station/PortStates.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using mfc::CPropertySheet;
using enum usb::UiState;
using utils::MavikLang;

PageLoginDevice::PageLoginDevice(QWidget* parent) : PageSetting("LoginDeviceTab", parent)
{
    auto* column = new QVBoxLayout(this);
    auto* detecting = new QLabel;
    addControl(IDC_DETECTING, detecting);
    column->addWidget(detecting);
    // A refusal's red line is long: it wraps.
    m_channel.progress->setFixedHeight(UProgressInfoCtrl::heightForLines(4));
    column->addWidget(m_channel.progress);
    auto* port = new QPushButton("1");
    // While the button stays hidden, coversScreenPoint never matches it, so presses on it start
    // nothing.
    port->hide();
    addControl(IDC_PORT_BUTTON, port);
    addControl(IDC_PROGRESS, m_channel.progress);
    column->addStretch();
    // clickChannel tests presses against labelWindow and progress.
    m_channel.labelWindow = port;
    m_channel.labelId = IDC_PORT_BUTTON;
    m_channel.progressId = IDC_PROGRESS;
    m_channel.page = this;
}

MavikChan* PageLoginDevice::getChannel(int) { return &m_channel; }

bool PageLoginDevice::OnInitDialog()
{
    SetDlgItemText(IDC_DETECTING, MavikLang::text("UDisk Detecting") + "......");
    m_channel.progress->markedColour = 0x000000;
    m_channel.progress->barColour = 0xFF8080;
    m_channel.progress->backgroundColour = 0xCAD7D7;
    EnableDlgItem(IDC_PORT_BUTTON, false);
    setInitialised();
    return true;
}

int PageLoginDevice::deviceState() { return m_channel.device != nullptr ? m_channel.device->getState() : 0; }

bool PageLoginDevice::OnSetActive()
{
    if (CPropertySheet* sheet = parentSheet()) {
        // The buttons stay off until the state is shown below.
        sheet->SetWizardButtons(0);
    }
    // Back from the password page: the disk reports to this page again.
    m_channel.page = this;
    onDeviceStateShown();
    return true;
}

void PageLoginDevice::onDeviceStateShown()
{
    CPropertySheet* sheet = parentSheet();
    // Reports queued while the password page owns the channel change nothing here.
    if (sheet == nullptr || m_channel.page != this) {
        return;
    }
    const int state = deviceState();
    if (state == UI_READY) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_NEXT);
    } else if (state == UI_FAILED) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_FINISH);
        sheet->SetFinishText(MavikLang::text("Exit"));
    } else {
        sheet->SetWizardButtons(0);
    }
}

int PageLoginDevice::OnWizardNext()
{
    if (deviceState() == UI_READY) {
        // Returning 0 goes on to the password page; -1 keeps this page after the message.
        return 0;
    }
    mfc::AfxMessageBox(MavikLang::text("UDisk Can not be used for Login. Maybe no hide partition is exist!"));
    return -1;
}

// True consumes the press, and only the right click on the progress returns true.
bool PageLoginDevice::PreTranslateMessage(QEvent* event) { return clickChannel(m_channel, *event); }

}  // namespace Tessor::page
