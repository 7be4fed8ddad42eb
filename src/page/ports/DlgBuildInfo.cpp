/*
 * Builds a read-only dialog from a control template, then fills it in OnInitDialog from the
 * UsbDevice the opener sets. The constructor creates the controls. OnInitDialog sets the localised
 * labels and the port line, and only with a device fills the flash fields through showFlash and
 * the last-build fields through showBuild. Any source may be missing (flash, disk and config info,
 * version, configuration table, build info), and the fields it feeds then stay blank.
 */
#include "page/ports/DlgBuildInfo.h"

#include <QComboBox>
#include <QLabel>
#include <cstdint>
#include <vector>

#include "core/Sector.h"
#include "page/base/FieldColumn.h"
#include "page/base/LocaleTexts.h"
#include "platform/mfc/MessageBox.h"
#include "schema/data/DiskInfo.h"
#include "schema/device/ConfigInfo.h"
#include "schema/device/UsbDevice.h"
#include "schema/device/VersionInfo.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgTable.h"
#include "usb/profile/FlashInfo.h"
#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using mfc::ControlKind;
using mfc::ControlTemplate;
using utils::MavikLang;

namespace {

// Template 162, its flash column widened for whole part numbers: the flash
// group on the left, the last build on the right.
const FieldRow FLASH_ROWS[] = {
    {1212, "Part Number:", DlgBuildInfo::IDC_PART_NUMBER},
    {1213, "ChipsPerDisk:", DlgBuildInfo::IDC_CHIPS},
    {1214, "BlockPerChip:", DlgBuildInfo::IDC_BLOCKS},
    {1215, "PagesPerBlock:", DlgBuildInfo::IDC_PAGES},
    {1216, "SectorsPerPage:", DlgBuildInfo::IDC_SECTORS},
    {1217, "Capacity(MB):", DlgBuildInfo::IDC_FLASH_CAPACITY},
};
const FieldColumn FLASH_COLUMN = {12, 62, 76, 100, 13, 20, 15};

// As with FLASH_ROWS, each row pairs a label id and its English key with the field that shows the
// value; scan level and ECC use the ComboEdit kind.
const FieldRow BUILD_ROWS[] = {
    {1310, "Scan Level:", DlgBuildInfo::IDC_SCAN_LEVEL, ControlKind::ComboEdit},
    {1311, "ECC Number:", DlgBuildInfo::IDC_ECC, ControlKind::ComboEdit},
    {1314, "Vendor Information:", DlgBuildInfo::IDC_VENDOR},
    {1315, "Product Information:", DlgBuildInfo::IDC_PRODUCT},
    {1316, "Capacity(MB):", DlgBuildInfo::IDC_BUILD_CAPACITY},
    {1317, "Bad Blocks:", DlgBuildInfo::IDC_BAD_BLOCKS},
    {1313, "SerialNo:", DlgBuildInfo::IDC_SERIAL},
    {1312, "Format Time:", DlgBuildInfo::IDC_FORMAT_TIME},
    {1320, "Firmware Version:", DlgBuildInfo::IDC_FIRMWARE_VERSION},
    {1318, "Build Tool Version:", DlgBuildInfo::IDC_TOOL_VERSION},
};
const FieldColumn BUILD_COLUMN = {198, 80, 280, 88, 13, 20, 15};

std::vector<ControlTemplate> dialogTemplate()
{
    std::vector<ControlTemplate> controls = {{1211, ControlKind::GroupBox, "Flash Information", 7, 7, 180, 112}};
    appendFieldColumn(controls, FLASH_COLUMN, FLASH_ROWS);
    controls.push_back({1303, ControlKind::Label, "Channel", 12, 125, 170, 10});
    controls.push_back({1218, ControlKind::GroupBox, "Last Build Information", 193, 7, 180, 172});
    appendFieldColumn(controls, BUILD_COLUMN, BUILD_ROWS);
    controls.push_back({mfc::IDOK, ControlKind::Button, "OK", 7, 165, 50, 14});
    // The port's line whole, a failure's whole cause with it.
    controls.push_back({1319, ControlKind::GroupBox, "Status Messages", 7, 184, 366, 50});
    // This label starts empty; OnInitDialog writes portLine into it, and the constructor makes it
    // wrap and selectable.
    controls.push_back({DlgBuildInfo::IDC_PORT_LINE, ControlKind::Label, "", 12, 196, 356, 34});
    return controls;
}

}  // namespace

DlgBuildInfo::DlgBuildInfo(QWidget* parent) : CDialog(parent)
{
    // The controls exist from here on, so GetDlgItem can reach them inside the constructor.
    createDialog(dialogTemplate(), 380, 240);
    auto* line = static_cast<QLabel*>(GetDlgItem(IDC_PORT_LINE));
    // Wrapping and top-left alignment keep a long port line readable in the 34-high label, and
    // selection lets it be copied.
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool DlgBuildInfo::OnInitDialog()
{
    // The labels and the port line are set even without a device, so a dialog opened with no
    // device still shows them.
    setTexts();
    SetDlgItemText(IDC_PORT_LINE, portLine);
    if (device == nullptr) {
        return true;
    }
    showFlash();
    showBuild();
    return true;
}

void DlgBuildInfo::setTexts()
{
    setWindowTitle(MavikLang::text("Chip Information"));
    static const ControlText labels[] = {
        {1303, "Channel"}, {1211, "Flash Information"}, {1218, "Last Build Information"}, {1319, "Status Messages"}};
    setLocaleTexts(*this, labels);
    setFieldLabels(*this, FLASH_ROWS);
    setFieldLabels(*this, BUILD_ROWS);
}

void DlgBuildInfo::showFlash()
{
    // Each of the three may be null, and each group of fields below is filled only from the pieces
    // that are present.
    Sptr<usb::FlashInfo> flash = device->getFlashInfo();
    Sptr<schema::DiskInfo> disk = device->getDiskInfo();
    Sptr<schema::ConfigInfo> settings = device->getConfigInfo();
    if (flash) {
        SetDlgItemText(IDC_PART_NUMBER, utils::fromAnsi(flash->getChipInfo()->PartNumber));
        SetDlgItemInt(IDC_CHIPS, flash->getChipsPerDisk());
    }
    if (disk) {
        // For a TLC chip, the chip record's real geometry replaces the disk's; with no flash info,
        // the disk's figures are used.
        const bool tlc = flash && flash->getChipInfo()->TLC == 1;
        const usb::_FLASH_CHIP_INFO* part = flash ? flash->getChipInfo() : nullptr;
        const int blocks = tlc ? part->RealBlockPerChip : disk->getBlocksPerChip();
        const int pages = tlc ? part->RealPagePerBlock : disk->getPagesPerBlock();
        const int sectors = tlc ? part->SectorPerPage : disk->getSectorsPerPage();
        SetDlgItemInt(IDC_BLOCKS, blocks);
        SetDlgItemInt(IDC_PAGES, pages);
        SetDlgItemInt(IDC_SECTORS, sectors);
        // The product is widened to 64 bits before multiplying: 4 chips × 2048 blocks × 256 pages
        // × 8 sectors is already 16,777,216 sectors, and larger parts can pass the int range. The
        // chip count comes from the disk info even for TLC.
        const int64_t total = int64_t(disk->getChipsPerDisk()) * blocks * pages * sectors;
        // The result is in whole megabytes, with the remainder dropped.
        SetDlgItemText(IDC_FLASH_CAPACITY, QString::number(total / SECTORS_PER_MB));
    }
    if (settings) {
        // These three fields sit in the build group but come from the configuration info.
        SetDlgItemText(IDC_PRODUCT, utils::fromAnsi(settings->getProductString()));
        SetDlgItemText(IDC_VENDOR, utils::fromAnsi(settings->getVendorString()));
        SetDlgItemText(IDC_SERIAL, utils::fromAnsi(settings->getSerialNoLabel()));
    }
}

void DlgBuildInfo::showBuild()
{
    Sptr<schema::VersionInfo> version = device->getVersion();
    // Build fields are read only when the version reports a checked configuration table; otherwise
    // the whole build group stays blank.
    if (!version || !version->checkCfgTable()) {
        return;
    }
    Sptr<usb::CfgTable> table = device->getCfgTable();
    Sptr<usb::BuildInfo> build = table ? table->getBuildInfo() : Sptr<usb::BuildInfo>();
    // A null table or null build info both end here, with the group left blank.
    if (!build) {
        return;
    }
    SetDlgItemText(IDC_TOOL_VERSION, QString::fromLatin1(build->getToolVersion().getVersionString()));
    SetDlgItemText(IDC_FIRMWARE_VERSION, QString::number(build->getCodeVersion()));
    if (Sptr<schema::SystemClock> time = build->getBuildTime()) {
        // Fields are padded with spaces, not zeros, so month 3 shows as " 3".
        SetDlgItemText(IDC_FORMAT_TIME, QString::asprintf("%4d-%2d-%2d %2d:%2d:%2d", time->year, time->month,
                                                          time->day, time->hour, time->minute, time->second));
    }
    SetDlgItemText(IDC_ECC, QString::number(build->getEccBytes()));
    SetDlgItemText(IDC_SCAN_LEVEL, QString::number(build->getScanLevel()));
    SetDlgItemInt(IDC_BAD_BLOCKS, static_cast<int>(build->getBadSectors()));
    // The real capacity is cut to int before it is turned into whole megabytes.
    SetDlgItemText(IDC_BUILD_CAPACITY, QString::number(static_cast<int>(build->getRealCapacity()) / SECTORS_PER_MB));
}

}  // namespace Tessor::page
