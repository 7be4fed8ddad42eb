/*
 * Builds the MP3 settings page from one table, CONTROLS. Each row names a block of the MP3
 * configuration, the field's key, a control id, whether the control is a check box, its caption,
 * its group and whether the operator may edit it. The constructor lays out one group box per
 * distinct group, in first-seen order, three to a grid row. loadMp3Config fills every control from
 * its block through blockOf. saveMp3Config runs on each hide and writes back only enabled controls
 * whose value changed, checking each edit against the range of the profile key with the same name.
 * showEvent sizes the enclosing window by language.
 */
#include "page/ports/PageMp3Setting.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <map>
#include <vector>

#include "page/base/NumberEdit.h"
#include "page/base/TextFields.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/Mp3Config.h"
#include "usb/profile/Mp3ProfileRecord.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using schema::Mp3Block;
using schema::Mp3Config;

namespace {

// Each value selects the block blockOf returns for a row.
enum Block { SYS, DEC, REC, SDC, SPI, I2C, LCM, KEY };

// field is both the key for Mp3Block::get/set and the key given to ValueFields. When enabled is
// false, the control shows its value but cannot be edited, and saveMp3Config skips it.
struct Mp3Control {
    Block block;
    const char* field;
    int id;
    bool check;
    const char* label;
    const char* group;
    bool enabled;
};

// In the order the page writes and reads them.
const Mp3Control CONTROLS[] = {
    {SYS, "NandEn", 1316, true, "Nand", "系统设置", false},
    {SYS, "CardEn", 1318, true, "Card", "系统设置", false},
    {SYS, "TwiEn", 1056, true, "I2C", "系统设置", false},
    {SYS, "LcmEn", 1057, true, "LCM", "系统设置", false},
    {SYS, "RecEn", 1058, true, "REC", "系统设置", false},
    {SYS, "FmEn", 1063, true, "FM", "系统设置", false},
    {SYS, "KeyEn", 1059, true, "KEY", "系统设置", false},
    {DEC, "bDecStaBufNum", 1310, false, "开始号", "DEC配置", false},
    {DEC, "bDecUseBufNum", 1311, false, "BUF数", "DEC配置", false},
    {DEC, "bBufMsk", 1312, false, "BUF掩码", "DEC配置", false},
    {DEC, "bBufSize", 1314, false, "BUF大小", "DEC配置", false},
    {DEC, "bBGPlay", 1313, false, "后台播放", "DEC配置", false},
    {REC, "bShiftNum", 1320, false, "填充数", "REC设置", false},
    {REC, "bQuanMode", 1322, false, "采样率", "REC设置", false},
    {REC, "bLeftEn", 1064, true, "左声道", "REC设置", false},
    {REC, "bRightEn", 1071, true, "右声道", "REC设置", false},
    {SDC, "bClkPin", 1324, false, "CLKPin", "SDC设置", false},
    {SDC, "bInClkInv", 1325, false, "InClk", "SDC设置", false},
    {SDC, "bSdcBusWide", 1333, false, "总线宽度", "SDC设置", false},
    {SDC, "bSdcStaBufNum", 1327, false, "开始号", "SDC设置", false},
    {SDC, "bDetMode", 1335, false, "检测方式", "SDC设置", false},
    {SDC, "wCmdRetry", 1323, false, "重发次数", "SDC设置", false},
    {SDC, "bWorkClk", 1326, false, "工作时钟", "SDC设置", false},
    {SDC, "bLowPowr", 1334, false, "低功耗", "SDC设置", false},
    {SDC, "bSdcUseBufNum", 1336, false, "BUF数", "SDC设置", false},
    {SPI, "bBufNum", 1351, false, "BUF号", "SPI配置", false},
    {SPI, "bClkDivide", 1355, false, "分频数", "SPI配置", false},
    {SPI, "bSpmCsSel", 1357, false, "CS选择", "SPI配置", false},
    {SPI, "bMClkPhase", 1352, false, "时钟相位", "SPI配置", false},
    {SPI, "bMLsbMsb", 1354, false, "MSB/LSB", "SPI配置", false},
    {SPI, "bClkParit", 1356, false, "时钟极性", "SPI配置", false},
    {SPI, "wProgLen", 1358, false, "编程长度", "SPI配置", false},
    {I2C, "bDevType", 1011, false, "设备类型", "I2C设置", false},
    {I2C, "bBufNum", 1359, false, "BUF号", "I2C设置", false},
    {I2C, "bProgLen", 1360, false, "编程长度", "I2C设置", false},
    {I2C, "bClkDiv", 1361, false, "分频系数", "I2C设置", false},
    {I2C, "wProgTime", 1362, false, "编程时间", "I2C设置", false},
    {LCM, "bBusType", 1348, false, "设备类型", "LCM设置", false},
    {LCM, "bLcmBusWide", 1349, false, "BUS宽度", "LCM设置", false},
    {LCM, "bClkCyl", 1350, false, "读写周期", "LCM设置", false},
    {LCM, "bCsSel", 1369, false, "CS选择", "LCM设置", false},
    {LCM, "bBufNum", 1370, false, "BUF号", "LCM设置", false},
    {KEY, "bKeyNEXT0", 1376, false, "NEXT", "MP3模式", true},
    {KEY, "bKeyNEXT1", 1386, false, "NEXT", "录音模式", false},
    {KEY, "bKeyNEXT2", 1391, false, "NEXT", "FM模式", false},
    {KEY, "bKeyPREV0", 1377, false, "PRE", "MP3模式", true},
    {KEY, "bKeyPREV1", 1387, false, "PRE", "录音模式", false},
    {KEY, "bKeyPREV2", 1392, false, "PRE", "FM模式", false},
    {KEY, "bKeyVOLD0", 1378, false, "VOL-", "MP3模式", true},
    {KEY, "bKeyVOLD1", 1388, false, "VOL-", "录音模式", false},
    {KEY, "bKeyVOLD2", 1393, false, "VOL-", "FM模式", false},
    {KEY, "bKeyVOLU0", 1379, false, "VOL+", "MP3模式", true},
    {KEY, "bKeyVOLU1", 1389, false, "VOL+", "录音模式", false},
    {KEY, "bKeyVOLU2", 1394, false, "VOL+", "FM模式", false},
    {KEY, "bBATData0", 1395, false, "LOWEST", "电量值设置", true},
    {KEY, "bBATData1", 1396, false, "LOW", "电量值设置", false},
    {KEY, "bBATData2", 1397, false, "NORMAL", "电量值设置", false},
    {KEY, "bBATData3", 1398, false, "HIGHT", "电量值设置", true},
    {KEY, "bKeyDelicacy", 1399, false, "灵敏度", "按键设置", false},
    {KEY, "bShortTime", 1400, false, "短按时间", "按键设置", false},
    {KEY, "bLongTime", 1401, false, "长按时间", "按键设置", false},
    {KEY, "bKeyValid", 1402, false, "KEYVALID", "按键设置", false},
    {KEY, "bLedMode", 1302, false, "Led Mode", "KEY配置", true},
};

// Dereferences the getter's pointer, so each getter must return a block. KEY, and any value
// outside the listed cases, falls through to the key block.
Mp3Block& blockOf(Mp3Config& config, Block block)
{
    switch (block) {
    case SYS: return *config.getSysCfg();
    case DEC: return *config.getDecCfg();
    case REC: return *config.getRecCfg();
    case SDC: return *config.getSdcCfg();
    case SPI: return *config.getSpiCfg();
    case I2C: return *config.getI2cCfg();
    case LCM: return *config.getLcmCfg();
    case KEY: break;
    }
    return *config.getKeyCfg();
}


// Group boxes per grid row. For example, the fifth group (index 4) goes to row 1, column 1.
constexpr int COLUMNS = 3;
constexpr int SHEET_WIDTH = 700;
constexpr int SHEET_HEIGHT = 750;
// English captions take more room below the pages.
constexpr int SHEET_HEIGHT_ENGLISH = 805;

}  // namespace

PageMp3Setting::PageMp3Setting(QWidget* parent) : PageConfig("Mp3SettingTab", parent)
{
    auto* grid = new QGridLayout(this);
    // groups maps a group name to the inner grid of its box. The size of order is the index of the
    // next box to place.
    std::map<QString, QGridLayout*> groups;
    std::vector<QString> order;
    for (const Mp3Control& control : CONTROLS) {
        const QString group = QString::fromUtf8(control.group);
        // operator[] inserts a null pointer the first time a group is seen. The check below
        // replaces it, through this reference, with the new box's grid.
        QGridLayout*& rows = groups[group];
        if (rows == nullptr) {
            auto* box = new QGroupBox(group, this);
            rows = new QGridLayout(box);
            const int at = static_cast<int>(order.size());
            grid->addWidget(box, at / COLUMNS, at % COLUMNS);
            order.push_back(group);
        }
        // Each control takes the next row of its group's grid, after the rows already added.
        const int row = rows->rowCount();
        QWidget* widget = nullptr;
        // A check box carries its own caption and spans both columns. An edit gets a separate
        // caption label in column 0 and sits in column 1.
        if (control.check) {
            widget = new QCheckBox(QString::fromUtf8(control.label));
            rows->addWidget(widget, row, 0, 1, 2);
        } else {
            widget = new QLineEdit;
            rows->addWidget(new QLabel(QString::fromUtf8(control.label)), row, 0);
            rows->addWidget(widget, row, 1);
        }
        // Controls whose row is not enabled still show their values but cannot be changed.
        widget->setEnabled(control.enabled);
        addControl(control.id, widget);
    }
}

bool PageMp3Setting::OnInitDialog()
{
    loadMp3Config();
    setInitialised();
    return true;
}

void PageMp3Setting::loadMp3Config()
{
    // Reads from the run settings' MP3 configuration. saveMp3Config reassigns this pointer to the
    // holder's configuration before it writes.
    m_mp3Config = m_runSettings->getMp3Config();
    // Reads the Mp3Config section of the MP3 file named by UsbConfiguration. Each fill below then
    // takes the field's name as its key.
    m_values.readFrom(schema::UsbConfiguration::instance()->getMp3FileName(), "Mp3Config");
    for (const Mp3Control& control : CONTROLS) {
        // Every field is a 32-bit integer, including those shown in check boxes.
        const int32_t value = blockOf(*m_mp3Config, control.block).get(control.field);
        if (control.check) {
            m_values.fill(static_cast<QCheckBox*>(GetDlgItem(control.id)), value, control.field);
        } else {
            m_values.fill(static_cast<QLineEdit*>(GetDlgItem(control.id)), value, control.field);
        }
    }
    // The lines ValueFields reports as not shown are handed to tellUnshown.
    tellUnshown(this, m_values.unshownLines());
}

void PageMp3Setting::saveMp3Config()
{
    // Each call writes into the configuration of the holder's config info, not the one loaded for
    // display.
    m_mp3Config = holder->getConfigInfo()->getMp3Config();
    for (const Mp3Control& control : CONTROLS) {
        // What the operator cannot change or did not change stays as it was.
        QWidget* shown = GetDlgItem(control.id);
        if (!control.enabled || !m_values.changed(shown)) {
            continue;
        }
        Mp3Block& block = blockOf(*m_mp3Config, control.block);
        if (control.check) {
            // A check box with no value in ValueFields writes 0.
            block.set(control.field, static_cast<int32_t>(m_values.valueOr(shown, 0)));
            continue;
        }
        // Joins group and caption with a space, so takeNumber names the field the operator sees in
        // a refusal.
        const QString label = QString::fromUtf8(control.group) + " " + QString::fromUtf8(control.label);
        // What the profile's key takes, which the device's field holds.
        const NumberRange range = keyRange(usb::Mp3ProfileFields, control.field);
        // A refused number leaves the block's field as it was.
        if (const std::optional<int64_t> value = takeNumber(*this, control.id, range, label)) {
            block.set(control.field, static_cast<int32_t>(*value));
        }
        // The edit is refilled from the block either way, so after a refusal it shows the stored
        // value again, not the rejected text.
        m_values.fill(static_cast<QLineEdit*>(shown), block.get(control.field), control.field);
    }
}

void PageMp3Setting::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    // 805 pixels tall in English, 750 otherwise, always 700 wide.
    const int height = utils::MavikLang::language() == utils::LANG_ENGLISH ? SHEET_HEIGHT_ENGLISH : SHEET_HEIGHT;
    // window() returns the page itself when it has no parent. The resize only applies when the
    // page is hosted in a sheet.
    if (QWidget* sheet = window(); sheet != this) {
        sheet->resize(SHEET_WIDTH, height);
    }
}

void PageMp3Setting::hideEvent(QHideEvent* event)
{
    // Saves before the base class handles the hide, so every switch away from the page writes back
    // the changes.
    saveMp3Config();
    PageConfig::hideEvent(event);
}

}  // namespace Tessor::page
