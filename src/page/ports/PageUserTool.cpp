/*
 * Builds user mode's single page: a status row whose port button and progress bar belong to the
 * page's one channel, the partition editor from PageSetting, and Apply, Eject and Exit buttons.
 * Apply and Eject stay disabled until run settings exist, either when the page is first shown or
 * on a reload of the scan config. Apply checks and commits the edited partitions. It then starts
 * the disk on the channel only when the disk's state lets a click start it.
 */
#include "page/ports/PageUserTool.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "page/base/PortRecord.h"
#include "page/ports/ChannelClick.h"
#include "platform/mfc/PropertySheet.h"
#include "usb/station/PortStates.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using enum usb::UiState;
using utils::MavikLang;

PageUserTool::PageUserTool(QWidget* parent) : PageSetting("DiskTab", parent)
{
    // Ids under which the partition editor built below registers its controls; each array holds
    // three ids, and OnInitDialog finds the policy box by m_ids.policy.
    m_ids = PartitionIds{
        .capacity = 1226,
        .count = 1227,
        .policy = 1228,
        .password = 1238,
        .partCapacity = {1233, 1244, 1253},
        .content = {1239, 1247, 1256},
        .volume = {1235, 1246, 1255},
        .contentLabel = {1258, 1259, 1260},
        .bootDisk = 1229,
        .writeProtect = {1236, 1243, 1252},
        .localDisk = {1232, 1918, 1251},
        .removable = {1231, 1917, 1250},
        .cdrom = {1230, 1916, 1249},
        .encrypt = 1237,
        .confirm = {1234, 1245, 1254},
        .browse = {1240, 1248, 1257},
    };
    auto* column = new QVBoxLayout(this);
    auto* status = new QGroupBox;
    auto* statusRow = new QHBoxLayout(status);
    auto* port = new QPushButton("1");
    port->setFixedWidth(170);
    m_channel.progress->setMinimumWidth(400);
    m_channel.progress->setFixedHeight(28);
    statusRow->addWidget(port);
    statusRow->addWidget(m_channel.progress);
    m_channel.labelWindow = port;
    m_channel.labelId = IDC_PORT_BUTTON;
    m_channel.progressId = IDC_PROGRESS;
    m_channel.page = this;
    addControl(IDC_STATUS_GROUP, status);
    addControl(IDC_PORT_BUTTON, port);
    addControl(IDC_PROGRESS, m_channel.progress);
    column->addWidget(status);
    // The user page neither limits volume labels nor ties the password to
    // write protection.
    column->addWidget(createPartitionControls(false));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The buttons get no text here; OnInitDialog sets their labels.
    for (int id : {IDC_APPLY, IDC_EJECT, IDC_EXIT}) {
        auto* button = new QPushButton;
        addControl(id, button);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // Connected only after the loop registered the buttons, since GetDlgItem must find them by id.
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_APPLY)), &QPushButton::clicked, this, [this] { OnClickedApply(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_EJECT)), &QPushButton::clicked, this, [this] { OnClickedEject(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_EXIT)), &QPushButton::clicked, this, [this] { OnClickedExit(); });
}

MavikChan* PageUserTool::getChannel(int) { return &m_channel; }

bool PageUserTool::OnInitDialog()
{
    static_cast<QGroupBox*>(GetDlgItem(IDC_STATUS_GROUP))->setTitle(MavikLang::text("Status Messages"));
    SetDlgItemText(IDC_APPLY, MavikLang::text("Apply"));
    SetDlgItemText(IDC_EJECT, MavikLang::text("&Eject Disk"));
    SetDlgItemText(IDC_EXIT, MavikLang::text("E&xit"));
    // Apply and Eject stay off until run settings exist; the port button stays off on this page.
    EnableDlgItem(IDC_APPLY, false);
    EnableDlgItem(IDC_EJECT, false);
    m_channel.progress->markedColour = 0x000000;
    m_channel.progress->barColour = 0xFF8080;
    m_channel.progress->backgroundColour = 0xCAD7D7;
    EnableDlgItem(IDC_PORT_BUTTON, false);
    // Settings loaded before the page was first shown count as its first reload.
    if (m_runSettings) {
        loadPartitions();
        EnableDlgItem(IDC_APPLY, true);
        EnableDlgItem(IDC_EJECT, true);
    }
    // qobject_cast yields null when the control is missing or is not a combo box, and the policy
    // is then left as it is.
    if (auto* policy = qobject_cast<QComboBox*>(GetDlgItem(m_ids.policy))) {
        policy->setCurrentIndex(0);
    }
    setInitialised();
    return true;
}

void PageUserTool::reloadScanConfig()
{
    // The base reload runs first, then loadPartitions, then Apply and Eject are enabled: the same
    // steps OnInitDialog takes when settings already exist.
    PageSetting::reloadScanConfig();
    loadPartitions();
    EnableDlgItem(IDC_APPLY, true);
    EnableDlgItem(IDC_EJECT, true);
}

void PageUserTool::OnClickedApply()
{
    // The checks run in this order and stop at the first that fails, so later checks are skipped
    // and nothing is committed or started.
    if (!takeCapacities() || !acceptVolumeLabels() || !acceptContents()) {
        clearError();
        return;
    }
    commitPartInfo();
    PortRecord* record = m_channel.device;
    // With no disk on the channel, or a state a click does not start, the partitions stay
    // committed but nothing is sent.
    if (record == nullptr || !startsOnClick(record->getState())) {
        return;
    }
    // The start carries the partitions just committed.
    record->setRunSettings(Sptr<schema::ConfigInfo>(new schema::ConfigInfo(m_runSettings)));
    record->setState(UI_PRODUCING, Sptr<schema::UiEvent>());
    record->sendToDevice(schema::UI_SIG_START, Sptr<schema::UiEvent>());
}

void PageUserTool::OnClickedEject()
{
    if (PortRecord* record = m_channel.device) {
        record->onUserAction(usb::ACTION_EJECT);
    }
}

void PageUserTool::OnClickedExit()
{
    if (mfc::CPropertySheet* sheet = parentSheet()) {
        sheet->DestroyWindow();
    }
}

bool PageUserTool::PreTranslateMessage(QEvent* event) { return clickChannel(m_channel, *event); }

}  // namespace Tessor::page
