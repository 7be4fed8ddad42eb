/*
 * Shows the outcome of a disk operation on the last step of a login wizard. The constructor stacks
 * a caption label and a result label. OnInitDialog calls takeDevice and sets the caption. Each
 * activation shows "Waiting" and calls followDevice. After that, onDeviceStateShown turns the
 * port's state into the Finish button's text and a result message.
 */
#include "page/ports/PageLoginResult.h"

#include <QLabel>
#include <QVBoxLayout>

#include "page/base/PortRecord.h"
#include "page/ports/PageLoginDevice.h"
#include "platform/mfc/PropertySheet.h"
#include "usb/station/PortStates.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using mfc::CPropertySheet;
using enum usb::UiState;
using utils::MavikLang;

PageLoginResult::PageLoginResult(PageLoginDevice* devicePage, QWidget* parent)
    : LoginStepPage(devicePage, "LoginResultTab", parent)
{
    auto* column = new QVBoxLayout(this);
    // Both labels are registered by id in this order, so the caption sits above the result. The
    // stretch below keeps them at the top.
    for (int id : {IDC_LABEL, IDC_RESULT}) {
        auto* label = new QLabel;
        addControl(id, label);
        column->addWidget(label);
    }
    column->addStretch();
}

bool PageLoginResult::OnInitDialog()
{
    takeDevice();
    SetDlgItemText(IDC_LABEL, MavikLang::text("Login Result"));
    setInitialised();
    return true;
}

bool PageLoginResult::OnSetActive()
{
    // Without a parent sheet, only the result label changes.
    if (CPropertySheet* sheet = parentSheet()) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_FINISH);
        sheet->SetFinishText(MavikLang::text("Waiting"));
    }
    SetDlgItemText(IDC_RESULT, MavikLang::text("Waiting"));
    followDevice();
    return true;
}

void PageLoginResult::onDeviceStateShown()
{
    int state = 0;
    // ownSheet also fills in the port's state. A null sheet leaves the page as it is, and the
    // state is not read.
    CPropertySheet* sheet = ownSheet(&state);
    if (sheet == nullptr) {
        return;
    }
    // Ready and failed each leave only Finish, with its own text. Any other state passes no button
    // flags and blanks the result, which is what happens while the disk is still working.
    if (state == UI_READY) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_FINISH);
        sheet->SetFinishText(MavikLang::text("OK"));
        SetDlgItemText(IDC_RESULT, MavikLang::text("UDisk Operation OK"));
    } else if (state == UI_FAILED) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_FINISH);
        sheet->SetFinishText(MavikLang::text("Exit"));
        SetDlgItemText(IDC_RESULT, MavikLang::text("UDisk Operation Failed"));
    } else {
        sheet->SetWizardButtons(0);
        SetDlgItemText(IDC_RESULT, QString());
    }
}

}  // namespace Tessor::page
