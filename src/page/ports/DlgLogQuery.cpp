/*
 * Lets the operator open the log file in the desktop viewer and change the logger's size limit and
 * level. The constructor builds the controls from TEMPLATE, swaps a spin box in for the size
 * placeholder and wires the buttons; OnInitDialog fills the name and level lists. Each change goes
 * to the configuration singleton and to the logger at once.
 */
#include "page/ports/DlgLogQuery.h"

#include <QComboBox>
#include <QDir>
#include <QSpinBox>
#include <climits>

#include "page/base/LocaleTexts.h"
#include "page/base/NumberEdit.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/ShellOpen.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using mfc::ControlKind;
using mfc::ControlTemplate;
using utils::MavikLang;

namespace {

const ControlTemplate TEMPLATE[] = {
    {1155, ControlKind::Label, "日志文件名称:", 10, 12, 60, 10},
    {DlgLogQuery::IDC_FILE_NAME, ControlKind::ComboEdit, "", 72, 10, 90, 14},
    {DlgLogQuery::IDC_QUERY, ControlKind::Button, "查看", 170, 10, 45, 14},
    {1158, ControlKind::Label, "日志文件大小:", 10, 34, 60, 10},
    {DlgLogQuery::IDC_SIZE, ControlKind::Edit, "", 72, 32, 70, 14},
    {DlgLogQuery::IDC_SPIN, ControlKind::Label, "", 142, 32, 10, 14},
    {1156, ControlKind::Label, "K", 154, 34, 8, 10},
    {DlgLogQuery::IDC_MODIFY_SIZE, ControlKind::Button, "修改", 170, 32, 45, 14},
    {1157, ControlKind::Label, "日志文件等级:", 10, 56, 60, 10},
    {DlgLogQuery::IDC_LEVEL, ControlKind::ComboEdit, "", 72, 54, 90, 14},
    {DlgLogQuery::IDC_MODIFY_LEVEL, ControlKind::Button, "修改", 170, 54, 45, 14},
    {mfc::IDOK, ControlKind::Button, "退出", 170, 80, 45, 14},
};

// These names are indexed by level: a combo box index is stored as the level itself.
const char* const LEVEL_NAMES[] = {"EMERG",  "ALERT", "CRIT",  "ERR",         "WARNING",    "NOTICE",
                                   "INFO",   "DEBUG", "DEBUG_STACK", "DEBUG_OPER", "DEBUG_HB"};
// This equals the count of LEVEL_NAMES; indexes outside it fall back to DEFAULT_LEVEL, which is
// "WARNING".
constexpr int LEVELS = 11;
constexpr int DEFAULT_LEVEL = 4;
// A K in the size field is 1000 bytes.
constexpr int BYTES_PER_K = 1000;

// This assumes the control under `id` was made as a combo box, as the ComboEdit entries are.
QComboBox* combo(const mfc::CDialog& dialog, int id) { return static_cast<QComboBox*>(dialog.GetDlgItem(id)); }

}  // namespace

DlgLogQuery::DlgLogQuery(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QString::fromUtf8("量产日志文件查询"));
    createDialog(TEMPLATE, 225, 104);
    // The up-down control beside the size edit writes its value there.
    auto* spin = new QSpinBox(this);
    spin->setGeometry(GetDlgItem(IDC_SPIN)->geometry());
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setRange(0, 1000);
    spin->setAccelerated(true);
    // The placeholder is deleted before addControl reuses its id, so GetDlgItem(IDC_SPIN) then
    // finds the spin box.
    delete GetDlgItem(IDC_SPIN);
    addControl(IDC_SPIN, spin);
    // The link runs only from spin box to edit: typing in the edit does not move the spin box.
    connect(spin, &QSpinBox::valueChanged, this, [this](int value) { SetDlgItemInt(IDC_SIZE, value); });
    onClicked(IDC_QUERY, [this] { OnClickedQuery(); });
    onClicked(IDC_MODIFY_SIZE, [this] { OnClickedModifySize(); });
    onClicked(IDC_MODIFY_LEVEL, [this] { OnClickedModifyLevel(); });
}

bool DlgLogQuery::OnInitDialog()
{
    const QString name = QString::fromLocal8Bit(schema::UsbConfiguration::instance()->getLogFilename().c_str());
    // The list shows only the last 8 characters of the name, once as it is and once with .log
    // added.
    const QString shown = name.right(8);
    combo(*this, IDC_FILE_NAME)->addItems({shown, shown + ".log"});
    combo(*this, IDC_FILE_NAME)->setCurrentIndex(0);
    for (const char* level : LEVEL_NAMES) {
        combo(*this, IDC_LEVEL)->addItem(QString::fromLatin1(level));
    }
    combo(*this, IDC_LEVEL)->setCurrentIndex(0);
    SetDlgItemInt(IDC_SIZE, 0);
    setWindowTitle(MavikLang::text("Query the Log Files"));
    static const ControlText texts[] = {{1155, "Log File Name:"}, {IDC_QUERY, "Query"},
                                        {1158, "Log File Size:"}, {IDC_MODIFY_SIZE, "Modify"},
                                        {1157, "Log Grade:"},     {IDC_MODIFY_LEVEL, "Modify"},
                                        {mfc::IDOK, "Exit"}};
    setLocaleTexts(*this, texts);
    return true;
}

QString DlgLogQuery::logFilePath(const QString& name)
{
    return QDir::isAbsolutePath(name) ? name : QDir::current().filePath(name);
}

void DlgLogQuery::OnClickedQuery()
{
    const int item = combo(*this, IDC_FILE_NAME)->currentIndex();
    // An index of -1 means nothing is chosen.
    if (item != 0 && item != 1) {
        return;
    }
    // The path is rebuilt from the configured name, not from the shortened text in the list; index
    // 1 opens it with .log added.
    const QString path =
        logFilePath(QString::fromLocal8Bit(schema::UsbConfiguration::instance()->getLogFilename().c_str()));
    // The viewer shows every line logged up to now.
    schema::flushLog();
    mfc::ShellOpen(item == 0 ? path : path + ".log");
}

void DlgLogQuery::OnClickedModifySize()
{
    // The range 1 to INT_MAX / 1000 keeps the product an int: 2147483 K becomes 2,147,483,000
    // bytes.
    const std::optional<int64_t> size =
        takeNumber(*this, IDC_SIZE, {1, INT_MAX / BYTES_PER_K}, MavikLang::text("Log File Size:"));
    if (!size) {
        return;
    }
    const int bytes = static_cast<int>(*size) * BYTES_PER_K;
    schema::UsbConfiguration::instance()->setLogSize(bytes);
    schema::setLogSizeLimit(bytes);
    // The message names the file shown in the name list.
    mfc::AfxMessageBox(QString("%1 %2 %3!")
                           .arg(MavikLang::text("Modify File"), GetDlgItemText(IDC_FILE_NAME), MavikLang::text("OK")),
                       mfc::MB_OK);
}

void DlgLogQuery::OnClickedModifyLevel()
{
    const int item = combo(*this, IDC_LEVEL)->currentIndex();
    // An index of -1 (no choice) becomes level 4, WARNING.
    const int level = item >= 0 && item < LEVELS ? item : DEFAULT_LEVEL;
    schema::UsbConfiguration* config = schema::UsbConfiguration::instance();
    config->setLogLevel(level);
    // The logger takes the level as read back from the configuration.
    schema::setLogLevel(config->getLogLevel());
    mfc::AfxMessageBox(
        QString("%1 %2!").arg(MavikLang::text("Set Log Level as"), QString::fromLatin1(LEVEL_NAMES[level])));
}

}  // namespace Tessor::page
