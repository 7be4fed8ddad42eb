/*
 * Second login wizard page: takes the password and one operation, checks them, writes the
 * operation into the configuration info, distributes it and starts the disk. Two check boxes
 * choose the operation: Unprotected clears and locks Modify Password, and Modify Password enables
 * the new-password pair. Each password edit is held to PASSWORD_LIMIT characters as it is typed.
 * The page shares the device page's record through LoginStepPage and sets the wizard buttons from
 * its state.
 */
#include "page/ports/PageLoginPasswd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "page/ports/ChannelClick.h"
#include "page/ports/PageLoginDevice.h"
#include "page/base/PageHost.h"
#include "page/base/PortRecord.h"
#include "page/base/TextEdit.h"
#include "usb/station/PortStates.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/PropertySheet.h"
#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using mfc::CPropertySheet;
using enum usb::UiState;
using utils::MavikLang;

namespace {

// These are the operation codes given to setLoginOp in OnWizardNext.
constexpr int LOGIN_OPEN_HIDDEN = 1;
constexpr int LOGIN_MAKE_WRITABLE = 2;
constexpr int LOGIN_CHANGE_PASSWORD = 3;

}  // namespace

PageLoginPasswd::PageLoginPasswd(PageLoginDevice* devicePage, QWidget* parent)
    : LoginStepPage(devicePage, "LoginPasswdTab", parent)
{
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel;
    addControl(IDC_TITLE, title);
    column->addWidget(title);
    auto* grid = new QGridLayout;
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    addControl(IDC_PASSWORD, password);
    auto* passwordLabel = new QLabel;
    addControl(1261, passwordLabel);
    grid->addWidget(passwordLabel, 0, 0);
    grid->addWidget(password, 0, 1);
    auto* unprotect = new QCheckBox;
    auto* modify = new QCheckBox;
    addControl(IDC_UNPROTECT, unprotect);
    addControl(IDC_MODIFY, modify);
    grid->addWidget(unprotect, 1, 0);
    grid->addWidget(modify, 1, 1);
    column->addLayout(grid);
    auto* group = new QGroupBox;
    addControl(IDC_NEW_GROUP, group);
    auto* newGrid = new QGridLayout(group);
    // Each pair holds the label id and the edit id of one new-password row.
    const std::pair<int, int> rows[] = {{1263, IDC_NEW_FIRST}, {1262, IDC_NEW_SECOND}};
    for (int row = 0; row < 2; ++row) {
        auto* label = new QLabel;
        auto* edit = new QLineEdit;
        edit->setEchoMode(QLineEdit::Password);
        addControl(rows[row].first, label);
        addControl(rows[row].second, edit);
        newGrid->addWidget(label, row, 0);
        newGrid->addWidget(edit, row, 1);
    }
    column->addWidget(group);
    column->addStretch();
    onClicked(IDC_MODIFY, [this] { OnClickedModify(); });
    onClicked(IDC_UNPROTECT, [this] { OnClickedUnprotect(); });
    // Each edit passes its own id, so one check serves all three.
    for (int id : {IDC_PASSWORD, IDC_NEW_FIRST, IDC_NEW_SECOND}) {
        connect(static_cast<QLineEdit*>(GetDlgItem(id)), &QLineEdit::textChanged, this, [this, id] { limitPassword(id); });
    }
}

bool PageLoginPasswd::OnInitDialog()
{
    const std::pair<int, const char*> labels[] = {{IDC_TITLE, "Login into Hide Partition"},
                                                 {1261, "Password:"},
                                                 {IDC_UNPROTECT, "Unprotected"},
                                                 {IDC_MODIFY, "Modify Password"},
                                                 {1263, "First Time:"},
                                                 {1262, "Second Time:"}};
    for (const auto& [id, key] : labels) {
        SetDlgItemText(id, MavikLang::text(key));
    }
    static_cast<QGroupBox*>(GetDlgItem(IDC_NEW_GROUP))->setTitle(MavikLang::text("New Password"));
    // The record is taken here; OnSetActive later follows it.
    takeDevice();
    CheckDlgButton(IDC_UNPROTECT, 0);
    EnableDlgItem(IDC_UNPROTECT, true);
    CheckDlgButton(IDC_MODIFY, 0);
    // The new-password edits start disabled; Modify Password enables them.
    EnableDlgItem(IDC_NEW_FIRST, false);
    EnableDlgItem(IDC_NEW_SECOND, false);
    setInitialised();
    return true;
}

bool PageLoginPasswd::OnSetActive()
{
    if (CPropertySheet* sheet = parentSheet()) {
        // These buttons are set first; followDevice then replaces them through onDeviceStateShown
        // when this page owns a record.
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_BACK | CPropertySheet::PSWIZB_NEXT);
    }
    followDevice();
    return true;
}

void PageLoginPasswd::onDeviceStateShown()
{
    int state = 0;
    // Nothing happens when there is no record or another page owns the channel.
    CPropertySheet* sheet = ownSheet(&state);
    if (sheet == nullptr) {
        return;
    }
    if (state == UI_READY) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_BACK | CPropertySheet::PSWIZB_NEXT);
    } else if (state == UI_FAILED) {
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_BACK | CPropertySheet::PSWIZB_FINISH);
        sheet->SetFinishText(MavikLang::text("Exit"));
    } else {
        // Producing, or any other state, leaves only Back.
        sheet->SetWizardButtons(CPropertySheet::PSWIZB_BACK);
    }
}

void PageLoginPasswd::showTitle()
{
    // Unprotected wins over Modify Password, though OnClickedUnprotect already clears m_modify.
    const char* title = m_unprotect ? "Change a partition as writable"
                        : m_modify  ? "Change password"
                                    : "Login into Hide Partition";
    SetDlgItemText(IDC_TITLE, MavikLang::text(title));
}

void PageLoginPasswd::OnClickedModify()
{
    m_modify = IsDlgButtonChecked(IDC_MODIFY) != 0;
    for (int id : {IDC_NEW_GROUP, IDC_NEW_FIRST, IDC_NEW_SECOND}) {
        EnableDlgItem(id, m_modify);
    }
    showTitle();
}

void PageLoginPasswd::OnClickedUnprotect()
{
    m_unprotect = IsDlgButtonChecked(IDC_UNPROTECT) != 0;
    if (m_unprotect) {
        // Modify Password is cleared and locked and its edits are disabled, so the only operation
        // left is make-writable.
        CheckDlgButton(IDC_MODIFY, 0);
        EnableDlgItem(IDC_MODIFY, false);
        EnableDlgItem(IDC_NEW_FIRST, false);
        EnableDlgItem(IDC_NEW_SECOND, false);
        m_modify = false;
    } else {
        // Only the check box comes back; the new-password edits wait for a click on Modify.
        EnableDlgItem(IDC_MODIFY, true);
    }
    showTitle();
}

void PageLoginPasswd::limitPassword(int id)
{
    auto* edit = static_cast<QLineEdit*>(GetDlgItem(id));
    // QString size counts UTF-16 units, and 17 or fewer pass untouched.
    if (edit->text().size() <= PASSWORD_LIMIT) {
        return;
    }
    mfc::AfxMessageBox(MavikLang::text("Password is not more than 17 characters!"));
    // Blocking textChanged stops the shortening from calling this method again.
    const QSignalBlocker quiet(edit);
    // A paste of 20 characters keeps the first 17.
    edit->setText(edit->text().left(PASSWORD_LIMIT));
}

int PageLoginPasswd::OnWizardNext()
{
    Sptr<schema::ConfigInfo> settings = holder->getConfigInfo();
    if (m_modify) {
        // Both new entries must match before acceptText checks the text.
        if (GetDlgItemText(IDC_NEW_FIRST) != GetDlgItemText(IDC_NEW_SECOND)) {
            mfc::AfxMessageBox(MavikLang::text("The 2 new password are not same"));
            return -1;
        }
        if (!acceptText(*this, IDC_NEW_FIRST, MavikLang::text("New Password"), PASSWORD_LIMIT)) {
            return -1;
        }
        holder->toMultiByteString(GetDlgItemText(IDC_NEW_FIRST));
        settings->setLoginOp(LOGIN_CHANGE_PASSWORD);
    } else {
        // Unprotected gives code 2; otherwise code 1 opens the hidden partition.
        settings->setLoginOp(m_unprotect ? LOGIN_MAKE_WRITABLE : LOGIN_OPEN_HIDDEN);
    }
    // The login op is already on the settings, but a wrong password returns before they are
    // distributed.
    if (GetDlgItemText(IDC_PASSWORD) != holder->toWideString()) {
        mfc::AfxMessageBox(MavikLang::text("Password is not correct, please re-input it"));
        return -1;
    }
    uiMgr->distributeConfigInfo(settings);
    // The disk is started the way a left click on the port would start it: only from ready,
    // stopped, failed or built, and marked producing before the start signal.
    if (m_device != nullptr && startsOnClick(m_device->getState())) {
        m_device->setState(UI_PRODUCING, Sptr<schema::UiEvent>());
        m_device->sendToDevice(schema::UI_SIG_START, Sptr<schema::UiEvent>());
    }
    // Returning 0 lets the wizard go on.
    return 0;
}

}  // namespace Tessor::page
