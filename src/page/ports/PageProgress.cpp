/*
 * Runs the production page: a summary of the run settings, twenty channel buttons with progress
 * bars, and the operator's buttons. The constructor builds the summary and buttons from the
 * control list that pageTemplate assembles, then places each channel's button and bar in dialog
 * units. OnInitDialog hides channels beyond uiMgr's device count, translates texts, refits the
 * summary, fills it and starts a 100 ms timer. The buttons act on all devices through uiMgr, and
 * OnTimer clears the bars of ports being ejected or unplugged. PreTranslateMessage routes presses
 * on a channel's button or bar to that channel's port record. Every per-channel loop is bounded by
 * liveChannels.
 */
#include "page/ports/PageProgress.h"

#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "page/ports/ChannelButton.h"
#include "page/ports/ChannelClick.h"
#include "page/ports/DlgLogQuery.h"
#include "page/base/FieldColumn.h"
#include "page/base/NarrowFont.h"
#include "page/base/LocaleTexts.h"
#include "page/base/PageHost.h"
#include "page/base/PortRecord.h"
#include "usb/station/PortStates.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniEdit.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/PropertySheet.h"
#include "platform/taval/Taval.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UsbDevice.h"
#include "usb/profile/FlashInfo.h"
#include "usb/profile/uniSerialNO.h"
#include "utils/AnsiText.h"
#include "core/Sector.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using mfc::ControlKind;
using mfc::ControlTemplate;
using enum usb::UiState;
using enum usb::UserAction;
using utils::MavikLang;

namespace {

// label and progress are control ids. The two y values are in dialog units and differ by a unit or
// two between button and bar.
struct ChannelIds {
    int label;
    int progress;
    int y;          // of the button
    int progressY;  // of the progress control
};

// Entry i is channel i + 1, the number on its button.
const ChannelIds CHANNEL_IDS[PageProgress::CHANNELS] = {
    {1196, 1056, 86, 86},   {1197, 1062, 100, 99},  {1016, 1063, 114, 112}, {1017, 1064, 128, 125},
    {1018, 1065, 142, 142}, {1019, 1066, 156, 155}, {1020, 1067, 170, 169}, {1198, 1068, 184, 183},
    {1022, 1069, 198, 200}, {1023, 1070, 212, 213}, {1024, 1071, 226, 227}, {1199, 1072, 240, 241},
    {1026, 1073, 257, 258}, {1027, 1074, 271, 271}, {1028, 1075, 285, 285}, {1029, 1076, 300, 299},
    {1030, 1077, 316, 317}, {1031, 1078, 330, 330}, {1032, 1079, 344, 343}, {1033, 1080, 358, 357},
};

// Shared x, width and height, in dialog units, for every channel's button and bar.
constexpr int LABEL_X = 11, LABEL_CX = 47, LABEL_CY = 13;
constexpr int PROGRESS_X = 75, PROGRESS_CX = 329, PROGRESS_CY = 12;

// The summary's two columns of labels and values. They are placed again
// once their texts are known (`fitSummary`).
const FieldRow SUMMARY_COLUMNS[2][3] = {
    {{1862, "Flash Type", PageProgress::IDC_FLASH_TYPE},
     {1105, "Vendor Information:", PageProgress::IDC_VENDOR},
     {1108, "Product Information:", PageProgress::IDC_PRODUCT}},
    {{1104, "Scan Level:", PageProgress::IDC_SCAN_LEVEL},
     {1106, "Partition:", PageProgress::IDC_PARTITIONS},
     {1107, "ECC Number:", PageProgress::IDC_ECC}},
};
const FieldColumn SUMMARY_PLACES[2] = {{16, 60, 78, 128, 14, 14, 18}, {212, 60, 274, 128, 14, 14, 18}};

// Template 143 without its channels: the summary's frame, its columns, then
// the rest.
const ControlTemplate SUMMARY_GROUP = {1087, ControlKind::GroupBox, "Setting Information", 10, 3, 403, 71};
const ControlTemplate BELOW_SUMMARY[] = {
    // Tall enough for the twentieth channel (y 358).
    {1086, ControlKind::GroupBox, "Channel", 10, 77, 51, 296},
    {1102, ControlKind::GroupBox, "Progress Information", 67, 77, 345, 296},
    {PageProgress::IDC_AUTO_START, ControlKind::CheckBox, "Auto Start", 421, 18, 55, 10},
    {PageProgress::IDC_BINDING, ControlKind::CheckBox, "Binding", 421, 52, 55, 10},
    {PageProgress::IDC_START_ALL, ControlKind::Button, "Start &All", 421, 82, 50, 16},
    {PageProgress::IDC_STOP_ALL, ControlKind::Button, "&Stop All", 421, 112, 50, 16},
    {PageProgress::IDC_EJECT, ControlKind::Button, "&Eject Disk", 421, 143, 50, 16},
    {PageProgress::IDC_LOG_MANAGER, ControlKind::Button, "&Log Manager", 421, 195, 50, 16, true},
    {PageProgress::IDC_HELP, ControlKind::Button, "&Help", 421, 227, 50, 16, true},
    {PageProgress::IDC_EXIT, ControlKind::Button, "E&xit", 421, 285, 50, 16},
};

// Order: the summary frame, then the first summary column's labels and edits, then the second's,
// then the remaining frames and buttons. The constructor creates the controls from this list.
std::vector<ControlTemplate> pageTemplate()
{
    std::vector<ControlTemplate> controls = {SUMMARY_GROUP};
    for (int column = 0; column < 2; ++column) {
        appendFieldColumn(controls, SUMMARY_PLACES[column], SUMMARY_COLUMNS[column]);
    }
    controls.insert(controls.end(), std::begin(BELOW_SUMMARY), std::end(BELOW_SUMMARY));
    return controls;
}

// Horizontal bounds of the summary in dialog units: a span of 391, with each edit at most 150
// wide.
constexpr int SUMMARY_LEFT = 16, SUMMARY_RIGHT = 407, SUMMARY_EDIT_CX = 150;
constexpr int SUMMARY_LABEL_GAP = 2, SUMMARY_COLUMN_GAP = 6;
// Pixels of an edit's width its frame and text margins take.
constexpr int SUMMARY_EDIT_MARGINS = 10;

// Indexed by the scan level, 0 to 3. showSettings shows nothing for a level outside this range.
const char* const SCAN_LEVEL_TEXTS[] = {
    "Level 0: Scan and Format (Original Flash Only)",
    "Level 1: Scan and Format",
    "Level 2: Scan Only, No Format (Followed By 6917E Level 9)",
    "Level 3: Format Only (Scanned By Level 2)",
};

// Indexed by a partition's disk type, 0 to 2.
const char* const DISK_TYPE_TEXTS[] = {"Removable Disk", "Local Disk", "CD-ROM"};

}  // namespace

PageProgress::PageProgress(QWidget* parent) : PageConfig("ProgressTab", parent)
{
    createControls(pageTemplate());
    for (int i = 0; i < CHANNELS; ++i) {
        const ChannelIds& ids = CHANNEL_IDS[i];
        // m_channels owns each channel. Its progress bar is reparented to the page, so the page
        // lays it out and shows it.
        auto channel = std::make_unique<MavikChan>();
        auto* label = new ChannelButton(QString::number(i + 1), this);
        label->setGeometry(dluToPixels(LABEL_X), dluToPixels(ids.y), dluToPixels(LABEL_CX), dluToPixels(LABEL_CY));
        channel->progress->setParent(this);
        channel->progress->setGeometry(dluToPixels(PROGRESS_X), dluToPixels(ids.progressY), dluToPixels(PROGRESS_CX),
                                       dluToPixels(PROGRESS_CY));
        channel->labelId = ids.label;
        channel->progressId = ids.progress;
        // Gives the channel a way back to this page.
        channel->page = this;
        addControl(ids.label, label);
        addControl(ids.progress, channel->progress);
        // Placed by index, so m_channels[i] always matches CHANNEL_IDS[i].
        m_channels[static_cast<size_t>(i)] = std::move(channel);
    }
    onClicked(IDC_START_ALL, [this] { OnClickedStartAll(); });
    onClicked(IDC_STOP_ALL, [this] { OnClickedStopAll(); });
    onClicked(IDC_EJECT, [this] { OnClickedEjectAll(); });
    onClicked(IDC_EXIT, [this] { OnClickedExit(); });
    onClicked(IDC_LOG_MANAGER, [this] { OnClickedLogManager(); });
    onClicked(IDC_AUTO_START, [this] { OnClickedAutoStart(); });
    onClicked(IDC_BINDING, [this] { OnClickedBinding(); });
}

MavikChan* PageProgress::getChannel(int index)
{
    // Returns null for any index outside 0 to 19. Inside that range it returns a channel even when
    // no port is live there.
    return index >= 0 && index < CHANNELS ? m_channels[static_cast<size_t>(index)].get() : nullptr;
}

// Without uiMgr, no channel counts as live, so every per-channel loop does nothing.
int PageProgress::liveChannels() const { return uiMgr != nullptr ? uiMgr->getCount() : 0; }

bool PageProgress::OnInitDialog()
{
    layoutChannels();
    setTexts();
    fitSummary();
    showSettings();
    setInitialised();
    // Ticks every 100 ms with m_timerId. OnTimer ignores any other id.
    SetTimer(m_timerId, 100);
    return true;
}

void PageProgress::layoutChannels()
{
    // Every bar gets the same three colours.
    for (auto& channel : m_channels) {
        channel->progress->markedColour = 0x000000;
        channel->progress->barColour = 0xFF8080;
        channel->progress->backgroundColour = 0xCAD7D7;
    }
    for (auto& channel : m_channels) {
        // The button's window is cached for the hit-test in PreTranslateMessage. Presses are
        // matched there by screen position, so disabling the button does not stop channel clicks.
        channel->labelWindow = GetDlgItem(channel->labelId);
        EnableDlgItem(channel->labelId, false);
    }
    // Hides from the last channel down to the live count. For example, with 8 live ports, channels
    // 9 to 20 (indices 8 to 19) are hidden. With 20 or more, none are.
    for (int i = CHANNELS - 1; i >= liveChannels(); --i) {
        ShowDlgItem(m_channels[static_cast<size_t>(i)]->labelId, false);
        ShowDlgItem(m_channels[static_cast<size_t>(i)]->progressId, false);
    }
}

void PageProgress::setTexts()
{
    // Static table of control ids and text keys, translated by setLocaleTexts.
    static const ControlText texts[] = {{IDC_START_ALL, "Start &All"},
                                        {IDC_STOP_ALL, "&Stop All"},
                                        {IDC_EJECT, "&Eject Disk"},
                                        {IDC_HELP, "&Help"},
                                        {IDC_EXIT, "E&xit"},
                                        {1087, "Setting Information"},
                                        {1086, "Channel"},
                                        {1102, "Progress Information"},
                                        {IDC_AUTO_START, "Auto Start"},
                                        {IDC_LOG_MANAGER, "&Log Manager"}};
    setLocaleTexts(*this, texts);
    for (const auto& column : SUMMARY_COLUMNS) {
        setFieldLabels(*this, column);
    }
}

void PageProgress::fitSummary()
{
    // Each column's labels as wide as its widest text; the edits share what
    // is left, up to the template's width.
    int labelWidths[2] = {};
    // Each column's label width is its widest text plus 2 pixels. Both start at 0.
    for (int column = 0; column < 2; ++column) {
        for (const FieldRow& row : SUMMARY_COLUMNS[column]) {
            const int width = GetDlgItem(row.labelId)->fontMetrics().horizontalAdvance(GetDlgItemText(row.labelId));
            labelWidths[column] = std::max(labelWidths[column], width + 2);
        }
    }
    const int gap = dluToPixels(SUMMARY_LABEL_GAP);
    const int columnGap = dluToPixels(SUMMARY_COLUMN_GAP);
    // Room for the two edits: the summary span, minus both label columns, two label gaps and one
    // column gap. For example, with a 782-pixel span, labels of 120 and 100, and gaps of 4 and 12,
    // room is 542. Each edit is then 271 pixels, unless 150 dialog units is narrower.
    const int room = dluToPixels(SUMMARY_RIGHT - SUMMARY_LEFT) - labelWidths[0] - labelWidths[1] - 2 * gap - columnGap;
    const int editWidth = std::min(dluToPixels(SUMMARY_EDIT_CX), room / 2);
    int x = dluToPixels(SUMMARY_LEFT);
    for (int column = 0; column < 2; ++column) {
        for (const FieldRow& row : SUMMARY_COLUMNS[column]) {
            QWidget* label = GetDlgItem(row.labelId);
            QWidget* edit = GetDlgItem(row.fieldId);
            // Only x and width are changed; y and height stay as the template set them.
            label->setGeometry(x, label->y(), labelWidths[column], label->height());
            edit->setGeometry(x + labelWidths[column] + gap, edit->y(), editWidth, edit->height());
        }
        // The second column starts after the first's label, gap, edit and the column gap.
        x += labelWidths[column] + gap + editWidth + columnGap;
    }
}

void PageProgress::showSettings()
{
    // Without a holder model, the flash type edit keeps its current text.
    if (holder != nullptr && !holder->flashModel.isEmpty()) {
        SetDlgItemText(IDC_FLASH_TYPE, holder->flashModel);
    }
    QString partitions;
    // Up to three partitions. The loop stops at the first missing one and skips any with zero
    // capacity. Each one adds its translated type and size, such as "Removable Disk(2048MB) ", the
    // size being its capacity divided by SECTORS_PER_MB.
    for (int i = 0; i < 3; ++i) {
        Sptr<schema::PartInfo> part = m_runSettings->getPartInfo(i);
        if (!part) {
            break;
        }
        if (part->getCapacity() == 0) {
            continue;
        }
        const int type = part->getDiskType();
        // An unknown disk type adds only the size.
        if (type >= 0 && type < 3) {
            partitions += MavikLang::text(DISK_TYPE_TEXTS[type]);
        }
        partitions += QString::asprintf("(%dMB) ", static_cast<int>(part->getCapacity() / SECTORS_PER_MB));
    }
    SetDlgItemText(IDC_PARTITIONS, partitions);
    const int level = m_scanSettings->getScanLevel();
    // Out of range, the scan-level edit keeps what it showed.
    if (level >= 0 && level < 4) {
        SetDlgItemText(IDC_SCAN_LEVEL, MavikLang::text(SCAN_LEVEL_TEXTS[level]));
    }
    SetDlgItemInt(IDC_ECC, m_scanSettings->getEccBytes());
    SetDlgItemText(IDC_VENDOR, utils::fromAnsi(m_runSettings->getVendorString()));
    SetDlgItemText(IDC_PRODUCT, utils::fromAnsi(m_runSettings->getProductString()));
    CheckDlgButton(IDC_AUTO_START, m_runSettings->checkAutoStart() ? 1 : 0);
    // Only checks the box when the value is 1. A value other than 1 leaves the box as it is, so a
    // repeat call from Apply does not clear it.
    if (m_runSettings->getUserIsBind() == 1) {
        CheckDlgButton(IDC_BINDING, 1);
        // The library takes the choice; nothing to act on.
        (void)setBindingState(IsDlgButtonChecked(IDC_BINDING));
    }
    // A value longer than its edit is drawn narrower, so it shows whole.
    for (const auto& column : SUMMARY_COLUMNS) {
        for (const FieldRow& row : column) {
            QWidget* edit = GetDlgItem(row.fieldId);
            // Each value's font is narrowed to the edit's width minus its margins. This runs after
            // fitSummary, so it uses the widths just set.
            edit->setFont(narrowToFit(font(), GetDlgItemText(row.fieldId), edit->width() - SUMMARY_EDIT_MARGINS));
        }
    }
}

void PageProgress::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    if (QWidget* sheet = window(); sheet != this) {
        const bool english = MavikLang::language() == utils::LANG_ENGLISH;
        // 770 pixels wide, 575 tall in English and 530 otherwise. The sheet is shown after it is
        // resized.
        sheet->resize(770, english ? 575 : 530);
        sheet->show();
    }
}

void PageProgress::OnClickedStartAll()
{
    // After the start action, the bars of every live channel lose their empty and full marks.
    uiMgr->forEachDevice(ACTION_START);
    for (int i = 0; i < liveChannels(); ++i) {
        m_channels[static_cast<size_t>(i)]->progress->setEmptyBar(false);
        m_channels[static_cast<size_t>(i)]->progress->setFullBar(false);
    }
}

void PageProgress::OnClickedStopAll() { uiMgr->forEachDevice(ACTION_STOP); }

void PageProgress::OnClickedEjectAll()
{
    CPLOG(7, "Eject all devices");
    // Every device is stopped before any is ejected.
    uiMgr->forEachDevice(ACTION_STOP);
    uiMgr->forEachDevice(ACTION_EJECT);
}

void PageProgress::OnClickedAutoStart()
{
    const bool checked = IsDlgButtonChecked(IDC_AUTO_START) != 0;
    // The choice goes to the holder. Checking also starts every device at once; unchecking stops
    // nothing.
    holder->setAutoStart(checked);
    if (checked) {
        OnClickedStartAll();
    }
}

void PageProgress::OnClickedBinding()
{
    // IsDlgButtonChecked returns an int. The same number goes to the library, the run settings and
    // the profile line.
    const int bound = IsDlgButtonChecked(IDC_BINDING);
    (void)setBindingState(bound);  // the library takes the choice; nothing to act on
    m_runSettings->setUserIsBind(bound);
    // Kept where the run reads it: the station's user profile. A number, its
    // line keeps all but the value. Not kept, it holds for this run.
    const std::string& profile = schema::UsbConfiguration::instance()->getUserFileName();
    // With no user profile, the choice holds only for this run.
    if (profile.empty()) {
        return;
    }
    IO::IniEdit edit(profile);
    // Written as a number under SettingInformation/IsBind. A failed write is logged at level 3 and
    // the run keeps the choice.
    edit.setValue("SettingInformation", "IsBind", IO::IniValue(std::to_string(bound), IO::IniValue::Reading::NUMBER));
    if (!edit.write()) {
        CPLOG(3, "Binding %d not kept: %s", bound, IO::iniLastErrorText());
    }
}

void PageProgress::OnClickedLogManager()
{
    DlgLogQuery dialog;
    dialog.DoModal();
}

void PageProgress::saveSerialNumber()
{
    const Sptr<schema::uniSerialNO> numbers = uiMgr->getConfigInfo()->getSerialNumbers();
    // The counter keeps the number for the next run and logs a failure.
    // Numbers used up are told once: an Exit refused for a busy port, and
    // the next, need not tell again.
    if (numbers && !numbers->takeLastSerialNO() && !m_usedUpTold) {
        m_usedUpTold = true;
        mfc::AfxMessageBox(MavikLang::text("All serial numbers up to 99999999 are used, set a new start number!"));
    }
}

void PageProgress::OnClickedExit()
{
    // In increment mode, the serial number is saved before the busy check, so an Exit that is
    // refused still saves it.
    if (uiMgr->getConfigInfo()->getSnMode() == schema::SN_MODE_INCREMENT) {
        saveSerialNumber();
    }
    for (int i = 0; i < liveChannels(); ++i) {
        const PortRecord* record = m_channels[static_cast<size_t>(i)]->device;
        // A port that is busy, or in the found state, blocks exit and shows a message. Ports
        // without a record do not block.
        if (record != nullptr && (record->isBusy() || record->getState() == UI_FOUND)) {
            mfc::AfxMessageBox(MavikLang::text("Cannot exit during the manufacture"));
            return;
        }
    }
    // Closes only when the top window is a CPropertySheet. Otherwise nothing happens.
    if (auto* sheet = dynamic_cast<mfc::CPropertySheet*>(window())) {
        sheet->DestroyWindow();
    }
}

void PageProgress::OnTimer(int id)
{
    if (id != m_timerId) {
        return;
    }
    for (int i = 0; i < liveChannels(); ++i) {
        MavikChan& channel = *m_channels[static_cast<size_t>(i)];
        // A channel without a port record counts as having no disk, which leaves its bar alone.
        const int state = channel.device != nullptr ? channel.device->getState() : UI_NO_DISK;
        // Ejecting or unplugged ports get an empty bar with no state text. This is repeated every
        // tick while the state lasts.
        if (state == UI_EJECTING || state == UI_UNPLUGGED) {
            channel.progress->setEmptyBar(true);
            channel.progress->setFullBar(false);
            channel.progress->setStateText(QString());
        }
    }
}

bool PageProgress::PreTranslateMessage(QEvent* event)
{
    // Only mouse presses are examined. Every other event passes on.
    if (event->type() != QEvent::MouseButtonPress) {
        return false;
    }
    auto* press = static_cast<QMouseEvent*>(event);
    const bool left = press->button() == Qt::LeftButton;
    const bool right = press->button() == Qt::RightButton;
    if (!left && !right) {
        return false;
    }
    // Uses the global position, so each test compares screen coordinates with the channel's
    // window.
    const QPoint at = press->globalPosition().toPoint();
    for (int i = 0; i < liveChannels(); ++i) {
        MavikChan& channel = *m_channels[static_cast<size_t>(i)];
        PortRecord* record = channel.device;
        // A left press on a channel's button sends the click action to its port, if any, and
        // clears its bar marks. A right press goes to btnRightClick. Returning false lets the
        // press reach the button too.
        if (coversScreenPoint(channel.labelWindow, at)) {
            if (left) {
                if (record != nullptr) {
                    record->onUserAction(ACTION_CLICK);
                }
                channel.progress->setEmptyBar(false);
                channel.progress->setFullBar(false);
            } else if (record != nullptr) {
                record->btnRightClick();
            }
            return false;
        }
        // A right press on a bar shows the build info. A left press makes that port's flash part
        // number current in uiMgr, or an empty one when the port has no device or flash info.
        // Either press is consumed.
        if (coversScreenPoint(channel.progress, at)) {
            if (right) {
                channel.showBuildInfo();
                return true;
            }
            QString partNumber;
            schema::UsbDevice* device = record != nullptr ? record->getDevice() : nullptr;
            Sptr<usb::FlashInfo> flash = device != nullptr ? device->getFlashInfo() : Sptr<usb::FlashInfo>();
            if (flash) {
                partNumber = utils::fromAnsi(flash->getChipInfo()->PartNumber);
            }
            if (uiMgr != nullptr) {
                uiMgr->setCurrentPartNumber(partNumber);
            }
            return true;
        }
    }
    // Presses outside the live channels pass on.
    return false;
}

}  // namespace Tessor::page
