/*
 * Edits an INI file of flash chips, with one section per chip named by its flash id and holding a
 * PartNumber line and one line per key of usb::FlashProfileKeys. KEY_CONTROLS pairs each key index
 * with a control. Choosing a row loads that section key by key into the controls, and values a
 * control cannot show are kept in m_kept. Add and Modify first check the texts, then that the id
 * is unique in any letter case, then the numbers, and writeChip then saves everything through one
 * IniEdit. Delete removes the section. m_shownRow and m_shownSection record which chip the
 * controls currently hold, and Modify and checkNumbers depend on them.
 */
#include "page/ports/CFlashConfigPage.h"

#include <strings.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "page/base/NumberEdit.h"
#include "page/base/PageHost.h"
#include "page/base/TextEdit.h"
#include "page/base/TextFields.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniEdit.h"
#include "platform/ini/IniSectionNames.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/UsbConfiguration.h"
#include "usb/profile/BaseProfile.h"
#include "usb/profile/FlashProfileFields.h"
#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using utils::MavikLang;

namespace {

// How a key is shown and written. TYPE is a combo index. BUS is a check box meaning 16 when
// checked and 8 when not. CHECK is a 0/1 box. INT is a decimal edit. HEX is an edit shown with a
// 0x prefix. NONE has no control at all.
enum Kind { TYPE, BUS, CHECK, INT, HEX, NONE };

// id is the control id registered through addControl. Hidden entries still get a control, which is
// loaded and written like any other, so their values survive a save.
struct KeyControl {
    int id;
    Kind kind;
    const char* label;
    bool visible;
};

// One entry per key of the flash-chip table, in the table's order.
const KeyControl KEY_CONTROLS[] = {
    {1237, TYPE, "闪存类型", true},       {1268, BUS, "16位总线", true},          {1269, CHECK, "双DIE", true},
    {1222, INT, "每片块数", true},        {1223, INT, "每块页数", true},          {1224, INT, "每页扇区数", true},
    {1225, INT, "列周期", true},          {1226, INT, "行周期", true},            {1230, INT, "", false},
    {1227, HEX, "速度", true},            {1228, HEX, "CacheCmd", true},          {1231, INT, "", false},
    {1232, INT, "", false},               {1233, INT, "", false},                 {1234, INT, "", false},
    {1235, HEX, "BankPrgCmd", true},      {1238, INT, "", false},                 {1239, INT, "", false},
    {1240, INT, "", false},               {1242, INT, "", false},                 {1270, CHECK, "物理回拷", false},
    {1289, CHECK, "AmdNor", false},       {1267, CHECK, "写延迟", false},         {1261, INT, "", false},
    {1262, INT, "", false},               {1263, INT, "", false},                 {1264, INT, "", false},
    {1265, HEX, "", false},               {1266, INT, "", false},                 {1258, INT, "", false},
    {1243, INT, "", false},               {1244, INT, "", false},                 {1245, INT, "", false},
    {1246, INT, "ANA_CTLB", true},        {1247, INT, "ANA_CTLC", true},          {1271, CHECK, "AGAND", true},
    {1272, CHECK, "MLC", false},          {1273, CHECK, "R5_LOW", false},         {1274, CHECK, "2CycleE2Type", false},
    {1275, CHECK, "写校验", false},       {1276, CHECK, "ECC校验", false},        {1277, CHECK, "回拷校验", false},
    {1278, CHECK, "使用FC_CYL2", false},  {1279, CHECK, "I2CPinSel", false},      {1280, CHECK, "BuildRpZone", false},
    {1281, CHECK, "SetError", false},     {1285, CHECK, "Log2Phy", false},        {1290, CHECK, "SpeedLow", true},
    {1284, CHECK, "复位允许", true},      {1286, CHECK, "BootLoadEn", true},      {1287, CHECK, "LogRdRstEn", true},
    {1288, CHECK, "LogWrRstEn", true},    {1296, CHECK, "速度调整使能", true},    {1298, CHECK, "RAND允许", true},
    {1297, CHECK, "FCWT", false},         {1302, HEX, "", false},                 {1249, INT, "SoftChkTime", true},
    {1248, INT, "SoftErrNum", true},      {1241, INT, "MaxPlaneNum", true},       {1253, INT, "MaxIntlvNum", true},
    {1255, INT, "RowInc2Plane", true},    {1256, INT, "RowInc2Intlv", true},      {1257, INT, "RowInc2NxtPne", true},
    {0, NONE, "", false},                 {1321, INT, "IntlvRdcmd0", true},       {1322, INT, "IntlvRdcmd1", true},
    {1319, CHECK, "MultiPlaneEN", false}, {2011, INT, "ANA_CTLD", true},          {1236, HEX, "NxtSentCmd", true},
    {1250, INT, "EraseCnt", true},        {1251, INT, "wEraseIncRowNum", true},   {1252, INT, "ANA_CTL", true},
    {1282, CHECK, "EraseMode", true},     {1283, CHECK, "toshibaMp", true},
};
// Entry i is paired with FlashProfileKeys[i] through keyName, m_kept and every loop over
// FLASH_PROFILE_KEY_COUNT. The assert checks only that the counts match, not that the order does.
static_assert(std::size(KEY_CONTROLS) == usb::FLASH_PROFILE_KEY_COUNT);

constexpr char MODEL_LABEL[] = "闪存型号";
constexpr char ID_LABEL[] = "闪存ID";
constexpr char PART_NUMBER[] = "PartNumber";
// The default read for a section without a PartNumber line. hasSection treats it as no chip, but
// fillList still lists such a section under this text.
constexpr char NO_PART[] = "NONE";
// The buffer size passed to GetPrivateProfileStringA, which cuts a longer part number down to 511
// bytes plus the terminator.
constexpr unsigned TEXT_SIZE = 512;
// Visible controls fill the grid row by row, four to a row. For example, the sixth visible control
// (at = 5) lands in row 1, column 1.
constexpr int VALUE_COLUMNS = 4;
constexpr int LIST_WIDTH = 280;
constexpr int SHEET_WIDTH = 775;
constexpr int SHEET_HEIGHT = 560;
// English captions take more room below the pages.
constexpr int SHEET_HEIGHT_ENGLISH = 615;

// The INI key name for table index `index`, converted from the wide-character key list.
std::string keyName(int index) { return QString::fromWCharArray(usb::FlashProfileKeys[index]).toStdString(); }

// Section names and values pass through the ANSI text encoding before they reach the INI calls.
std::string narrow(const QString& text) { return utils::toAnsi(text); }

void tell(const char* key) { mfc::AfxMessageBox(MavikLang::text(key), mfc::MB_OK); }

// The table could not be written (a file the station cannot read as its
// text, a full disk): the list is left as the file is.
void tellUnwritten()
{
    // The INI layer's last error text is appended to the translated message.
    mfc::AfxMessageBox(MavikLang::text("Can not write the file") + " " + utils::fromAnsi(IO::iniLastErrorText()),
                       mfc::MB_OK);
}

}  // namespace

// The file name is read once here; every later read and write goes to this same file.
CFlashConfigPage::CFlashConfigPage(QWidget* parent)
    : PageConfig("FlashConfigTab", parent), m_fileName(schema::UsbConfiguration::instance()->getFlashFileName())
{
    auto* row = new QHBoxLayout(this);
    m_list = new QTreeWidget;
    m_list->setColumnCount(2);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumWidth(LIST_WIDTH);
    m_list->setStyleSheet("QTreeWidget { background: #FFFFFF; } QTreeWidget::item { background: #B4B4B4; }");
    // Registering the widget under an id is what lets GetDlgItem, GetDlgItemText and
    // SetDlgItemText find it later.
    addControl(IDC_LIST, m_list);
    row->addWidget(m_list);

    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);
    auto* identity = new QGridLayout;
    identity->addWidget(new QLabel(QString::fromUtf8(MODEL_LABEL)), 0, 0);
    identity->addWidget(new QLineEdit, 0, 1);
    identity->addWidget(new QLabel(QString::fromUtf8(ID_LABEL)), 0, 2);
    identity->addWidget(new QLineEdit, 0, 3);
    // The two line edits are fetched back from the grid so they can be registered under IDC_MODEL
    // and IDC_FLASH_ID.
    addControl(IDC_MODEL, identity->itemAtPosition(0, 1)->widget());
    addControl(IDC_FLASH_ID, identity->itemAtPosition(0, 3)->widget());
    column->addLayout(identity);

    auto* values = new QGridLayout;
    int shown = 0;
    for (const KeyControl& key : KEY_CONTROLS) {
        QWidget* control = nullptr;
        QString label = QString::fromUtf8(key.label);
        // The NONE entry has no control, and skipping it before addControl leaves its id 0
        // unregistered.
        if (key.kind == NONE) {
            continue;
        }
        if (key.kind == TYPE) {
            auto* types = new QComboBox;
            // While the index is -1, the list shows a blank rather than its first type.
            types->setPlaceholderText(" ");
            control = types;
        } else if (key.kind == BUS || key.kind == CHECK) {
            // A check box carries its caption itself, so clearing the label keeps a second QLabel
            // from being added next to it.
            control = new QCheckBox(label);
            label.clear();
        } else {
            control = new QLineEdit;
        }
        // Hidden controls never enter a layout, so parenting them here keeps them owned by the
        // page and deleted with it.
        control->setParent(this);
        addControl(key.id, control);
        if (!key.visible) {
            control->hide();
            continue;
        }
        // Only visible controls use up a cell, so hidden keys leave no gaps in the grid.
        const int at = shown++;
        auto* cell = new QHBoxLayout;
        if (!label.isEmpty()) {
            cell->addWidget(new QLabel(label));
        }
        cell->addWidget(control, 1);
        values->addLayout(cell, at / VALUE_COLUMNS, at % VALUE_COLUMNS);
    }
    column->addLayout(values);
    column->addStretch();

    auto* buttons = new QHBoxLayout;
    const std::pair<int, const char*> captions[] = {
        {IDC_ADD, "添加"}, {IDC_DELETE, "删除"}, {IDC_MODIFY, "修改"}, {IDC_RETURN, "返回"}};
    for (const auto& [id, caption] : captions) {
        auto* button = new QPushButton(QString::fromUtf8(caption));
        addControl(id, button);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_ADD)), &QPushButton::clicked, this, [this] { OnClickedAdd(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_DELETE)), &QPushButton::clicked, this,
            [this] { OnClickedDelete(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_MODIFY)), &QPushButton::clicked, this,
            [this] { OnClickedModify(); });
    connect(static_cast<QPushButton*>(GetDlgItem(IDC_RETURN)), &QPushButton::clicked, this,
            [this] { showFirstPage(); });
    // A click also reaches a row that is already current, which currentItemChanged does not
    // report, and it tells the operator when the row has no section.
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { OnClickList(); });
    // However the row was chosen (the mouse, the arrow keys, Home, End or a
    // typed name), the fields are its own.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* chosen) {
        // A row without a section is passed over silently here, so moving through the list with
        // the keyboard raises no message box.
        if (chosen != nullptr && hasSection(*chosen)) {
            showRow(*chosen);
        }
    });
}

bool CFlashConfigPage::OnInitDialog()
{
    fillList();
    // The type is stored as the list index: NAND 0, AND 1, NOR 2, E2PROM 3. The index is set back
    // to -1 so no type shows until a row is loaded.
    static_cast<QComboBox*>(GetDlgItem(1237))->addItems({"NAND", "AND", "NOR", "E2PROM"});
    static_cast<QComboBox*>(GetDlgItem(1237))->setCurrentIndex(-1);
    setInitialised();
    return true;
}

void CFlashConfigPage::fillList()
{
    m_list->setHeaderLabels({MavikLang::text("Flash Model        "), MavikLang::text("Flash ID")});
    // One row is added for each section whose PartNumber reads non-empty, each placed in sorted
    // order by insertRow.
    for (const std::string& name : IO::iniSectionNames(m_fileName)) {
        const QString section = utils::fromAnsi(name);
        const QString model = readPartNumber(section);
        if (!model.isEmpty()) {
            insertRow(model, section);
        }
    }
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
}

QString CFlashConfigPage::readPartNumber(const QString& section)
{
    char text[TEXT_SIZE] = {};
    // A missing PartNumber line reads as NO_PART, while a line present with an empty value reads
    // as empty.
    GetPrivateProfileStringA(narrow(section).c_str(), PART_NUMBER, NO_PART, text, TEXT_SIZE, m_fileName.c_str());
    return utils::fromAnsi(text);
}

QTreeWidgetItem* CFlashConfigPage::insertRow(const QString& model, const QString& id)
{
    // The scan moves past every row whose model sorts at or before the new model, ignoring case,
    // so the new row goes after any equal models. For example, inserting "B" into A, b, C gives at
    // = 2.
    int at = 0;
    while (at < m_list->topLevelItemCount() &&
           m_list->topLevelItem(at)->text(0).compare(model, Qt::CaseInsensitive) <= 0) {
        ++at;
    }
    auto* item = new QTreeWidgetItem(QStringList{model, id});
    m_list->insertTopLevelItem(at, item);
    return item;
}

void CFlashConfigPage::loadProfile(const QString& section)
{
    // Set before the keys are loaded so that checkNumbers can reload a refused field from this
    // section.
    m_shownSection = narrow(section);
    QStringList unshown;
    for (int i = 0; i < usb::FLASH_PROFILE_KEY_COUNT; ++i) {
        loadKey(i, m_shownSection);
        const KeyControl& key = KEY_CONTROLS[i];
        // Only a visible key the section actually holds is reported when its control cannot show
        // it; a key the section lacks reads as 0 and stays quiet. For example, BUS 12 leaves the
        // box unchecked and is reported with 12.
        if (m_kept[i] && m_kept[i]->held && key.visible) {
            unshown << fieldMessage(QString::fromStdString(keyName(i)),
                                    MavikLang::text("The field can not show the value") + " " +
                                        QString::number(static_cast<int>(m_kept[i]->value)));
        }
    }
    if (!unshown.isEmpty()) {
        // All unshowable values go into a single message box.
        mfc::AfxMessageBox(unshownMessage(unshown), mfc::MB_OK);
    }
}

// This is reached only for keys that loadKey kept, which are TYPE, BUS, CHECK or NONE. A BUS or
// CHECK box gives 1 when checked, and TYPE gives the list index (-1 when none is chosen).
int CFlashConfigPage::controlState(int index)
{
    if (KEY_CONTROLS[index].kind == NONE) {
        return 0;
    }
    QWidget* control = GetDlgItem(KEY_CONTROLS[index].id);
    if (KEY_CONTROLS[index].kind == TYPE) {
        return static_cast<QComboBox*>(control)->currentIndex();
    }
    return static_cast<QCheckBox*>(control)->isChecked() ? 1 : 0;
}

void CFlashConfigPage::loadKey(int index, const std::string& section)
{
    const KeyControl& key = KEY_CONTROLS[index];
    // A key the section lacks reads as 0.
    const unsigned value = GetPrivateProfileIntA(section.c_str(), keyName(index).c_str(), 0, m_fileName.c_str());
    QWidget* control = GetDlgItem(key.id);
    // A list or a switch shows some values alone (the type -1 as none
    // chosen); another the section holds is kept as read while its control
    // is left alone.
    bool shown = true;
    switch (key.kind) {
    case TYPE:
        static_cast<QComboBox*>(control)->setCurrentIndex(static_cast<int>(value));
        // A value the list cannot select leaves an index different from the value, so the value is
        // kept.
        shown = static_cast<int>(value) == static_cast<QComboBox*>(control)->currentIndex();
        break;
    case BUS:
        static_cast<QCheckBox*>(control)->setChecked(value == 16);
        // Only 8 and 16 can be shown. A value of 0, for example, leaves the box unchecked, and 0
        // is kept so that saving without a change writes 0 rather than 8.
        shown = value == 8 || value == 16;
        break;
    case CHECK:
        static_cast<QCheckBox*>(control)->setChecked(value != 0);
        // A value of 2 checks the box but is kept, so an untouched box writes 2 back rather than
        // 1.
        shown = value <= 1;
        break;
    case INT: SetDlgItemText(key.id, QString::number(value)); break;
    // Edits show any value, and HEX uses lowercase digits: 255 shows as 0xff.
    case HEX: SetDlgItemText(key.id, "0x" + QString::number(value, 16)); break;
    case NONE: break;
    }
    // Clearing the previous chip's kept value keeps it from being carried over to this section.
    m_kept[index].reset();
    // A key the page has no control for is kept as read too; one the
    // section lacks reads as 0, kept so: not added.
    if (!shown || key.kind == NONE) {
        // held records whether the key is actually written in the section, which tells an absent
        // key apart from a written 0.
        const bool held = schema::BaseProfile::writtenValue(m_fileName, section, keyName(index).c_str()).has_value();
        m_kept[index] = KeptValue{value, controlState(index), held};
    }
}

bool CFlashConfigPage::writeChip(const QString& id, const QString& model, const QString& replaced)
{
    const std::string name = narrow(id);
    // A chip changed in place changes the keys whose values changed alone:
    // a line that reads as its control's value keeps its bytes, and a key
    // the section lacks is added only for a value other than the 0 it reads
    // as. A new section is written whole.
    const bool inPlace = sectionInFile(name);
    IO::IniEdit edit(m_fileName);
    // The part number goes first, then every key in table order, all collected in one IniEdit.
    edit.setValue(name, PART_NUMBER, narrow(model));
    for (int i = 0; i < usb::FLASH_PROFILE_KEY_COUNT; ++i) {
        const KeyControl& key = KEY_CONTROLS[i];
        QWidget* control = GetDlgItem(key.id);
        QString text;
        switch (key.kind) {
        // With no type chosen, -1 is written.
        case TYPE: text = QString::number(static_cast<QComboBox*>(control)->currentIndex()); break;
        case BUS: text = static_cast<QCheckBox*>(control)->isChecked() ? "16" : "8"; break;
        case CHECK: text = static_cast<QCheckBox*>(control)->isChecked() ? "1" : "0"; break;
        // A hidden edit of a chip not yet loaded is empty.
        case INT: text = QString::number(parseNumber(GetDlgItemText(key.id)).value_or(0)); break;
        // HEX text is written as typed; only the visible HEX edits were checked by checkNumbers.
        case HEX: text = GetDlgItemText(key.id); break;
        // The key without a control is kept as read in place; a new section holds 0.
        case NONE: text = QString::number(inPlace && m_kept[i] ? static_cast<int>(m_kept[i]->value) : 0); break;
        }
        // While the operator has left the control in the state it was loaded in, the kept value is
        // written instead of the control's reading. For example, BUS read as 0 and still unchecked
        // writes 0 rather than 8. Toggling the box makes the control's value win.
        if (key.kind != NONE && m_kept[i] && controlState(i) == m_kept[i]->state) {
            text = QString::number(static_cast<int>(m_kept[i]->value));
        }
        IO::IniValue value{narrow(text), IO::IniValue::Reading::NUMBER};
        if (inPlace) {
            value.whenMissing = "0";
        }
        edit.setValue(name, keyName(i), std::move(value));
    }
    // The old section of a renamed chip is removed within the same edit, so a rename takes a
    // single write.
    if (!replaced.isEmpty()) {
        edit.removeSection(narrow(replaced));
    }
    if (!edit.write()) {
        return false;
    }
    // Updated only after a successful write, so checkNumbers reloads from the section now on disk.
    m_shownSection = name;
    return true;
}

bool CFlashConfigPage::idTaken(const QString& id)
{
    // MatchFixedString compares the id column without regard to case. The file check also catches
    // sections that have no row, such as one whose PartNumber is empty.
    return !m_list->findItems(id, Qt::MatchFixedString, 1).isEmpty() || sectionInFile(narrow(id));
}

bool CFlashConfigPage::sectionInFile(const std::string& name)
{
    // The file's section names are read again on every call, and strcasecmp folds case only for
    // ASCII letters of the narrowed bytes.
    const std::vector<std::string> sections = IO::iniSectionNames(m_fileName);
    return std::any_of(sections.begin(), sections.end(),
                       [&](const std::string& section) { return strcasecmp(section.c_str(), name.c_str()) == 0; });
}

bool CFlashConfigPage::checkNumbers()
{
    // What the chip table's reader takes, as it takes it: 32 bits, no sign.
    constexpr int64_t maximum = UINT32_MAX;
    for (int i = 0; i < usb::FLASH_PROFILE_KEY_COUNT; ++i) {
        const KeyControl& key = KEY_CONTROLS[i];
        // Hidden keys and keys that are not numbers are skipped, so only what the operator can see
        // is checked.
        if (!key.visible || (key.kind != INT && key.kind != HEX)) {
            continue;
        }
        const NumberRange range{0, maximum, key.kind == HEX ? Digits::HEX_PREFIXED : Digits::DECIMAL};
        if (!takeNumber(*this, key.id, range, QString::fromUtf8(key.label))) {
            // A refused field is restored from the section last shown, or cleared when none has
            // been loaded yet, and then focused. The check stops at the first refusal.
            if (m_shownSection.empty()) {
                SetDlgItemText(key.id, QString());
            } else {
                loadKey(i, m_shownSection);
            }
            GetDlgItem(key.id)->setFocus();
            return false;
        }
    }
    return true;
}

bool CFlashConfigPage::checkTexts(const QString& id, const QString& model)
{
    // The length counts QString units, so an id of 12 Chinese characters passes while one of 13
    // ASCII letters is refused.
    if (id.size() > ID_LIMIT) {
        tell("Message:Flash ID Length Can Not Excess 12 Character,Please Setting Over Again!");
        return false;
    }
    if (model.size() > MODEL_LIMIT) {
        tell("Message:Flash Model Length Can Not Excess 12 Character,Please Setting Over Again!");
        return false;
    }
    // Written into the file as a section name and a value of its line.
    const QString idLabel = MavikLang::text("Flash ID");
    const QString modelLabel = MavikLang::text("Flash Model");
    if (!acceptText(*this, IDC_FLASH_ID, idLabel) || !acceptText(*this, IDC_MODEL, modelLabel)) {
        return false;
    }
    // The reader ends a section's name at its first ']' (a byte a GBK
    // letter may end with) and takes the blanks off a name's and a value's ends.
    const auto blankAtEnd = [](const QString& text) {
        return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    };
    // The id is refused for a blank at either end or a '[' or ']' among its narrowed bytes, and
    // the model only for an end blank. " A1" and "A]1" both fail. The message names the id when
    // both fail.
    const bool idHeld = !blankAtEnd(id) && narrow(id).find_first_of("[]") == std::string::npos;
    if (!idHeld || blankAtEnd(model)) {
        mfc::AfxMessageBox(
            fieldMessage(idHeld ? modelLabel : idLabel, MavikLang::text("The file can not hold the text as written!")),
            mfc::MB_OK);
        GetDlgItem(idHeld ? IDC_MODEL : IDC_FLASH_ID)->setFocus();
        return false;
    }
    return true;
}

void CFlashConfigPage::OnClickedAdd()
{
    const QString id = GetDlgItemText(IDC_FLASH_ID);
    // The checks run in this order: empty id, texts, id taken, numbers, write. A refused number
    // therefore resets its field only after every text check has passed.
    if (id.isEmpty()) {
        tell("Message: Flash ID Can Not Be NULL!");
        return;
    }
    const QString model = GetDlgItemText(IDC_MODEL);
    if (!checkTexts(id, model)) {
        return;
    }
    // The file does not tell the letter case of its names apart: the id
    // would overwrite the chip that has it.
    if (idTaken(id)) {
        tell("Message: Flash ID Is In The List Already!");
        return;
    }
    if (!checkNumbers()) {
        return;
    }
    if (!writeChip(id, model, QString())) {
        tellUnwritten();
        return;
    }
    // The new row is chosen, its fields shown as they were typed.
    QTreeWidgetItem* row = insertRow(model, id);
    {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentItem(row);
    }
    // Recording the new row makes the next Modify act on it without the row being reloaded.
    m_shownRow = row;
    tell("Message:FLASH Information Add Success!");
}

void CFlashConfigPage::OnClickedDelete()
{
    // Delete acts on the current row, which need not be the row the controls show.
    QTreeWidgetItem* row = m_list->currentItem();
    if (row == nullptr) {
        return;
    }
    const QString id = row->text(1);
    if (id.isEmpty()) {
        tell("Message: Invalid Flash Chip!");
        return;
    }
    if (mfc::AfxMessageBox(MavikLang::text("Message: Confirm Delete Flash Config?"),
                           mfc::MB_YESNO | mfc::MB_ICONEXCLAMATION) != mfc::IDYES) {
        return;
    }
    IO::IniEdit edit(m_fileName);
    edit.removeSection(narrow(id));
    if (!edit.write()) {
        tellUnwritten();
        return;
    }
    // Clearing m_shownRow makes Modify refuse until another row is shown. The controls keep the
    // deleted chip's values.
    if (row == m_shownRow) {
        m_shownRow = nullptr;
    }
    // Deleting the item removes it from the tree.
    delete row;
    tell("Message:FLASH Information Delete Success!");
}

void CFlashConfigPage::OnClickedModify()
{
    const QString id = GetDlgItemText(IDC_FLASH_ID);
    if (id.size() > ID_LIMIT) {
        tell("Message:Flash ID Length Can Not Excess 12 Character,Please Setting Over Again!");
        return;
    }
    if (id.isEmpty()) {
        tell("Message: Invalid Flash Chip!");
        return;
    }
    const QString model = GetDlgItemText(IDC_MODEL);
    QTreeWidgetItem* row = m_list->currentItem();
    if (!checkTexts(id, model) || row == nullptr) {
        return;
    }
    // The fields are another row's while the chosen one has no section to show.
    if (row != m_shownRow) {
        tell("Message: Invalid Flash Chip!");
        return;
    }
    // A new id of another chip would overwrite its section, as the file
    // does not tell the letter case of its names apart.
    const bool renamed = id.compare(row->text(1), Qt::CaseInsensitive) != 0;
    if (renamed && idTaken(id)) {
        tell("Message: Flash ID Is In The List Already!");
        return;
    }
    if (!checkNumbers()) {
        return;
    }
    if (!writeChip(id, model, renamed ? row->text(1) : QString())) {
        tellUnwritten();
        return;
    }
    // The row's texts change only after the file was written.
    row->setText(0, model);
    row->setText(1, id);
    tell("Message:FLASH Information Update Success!");
}

void CFlashConfigPage::OnClickList()
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (row == nullptr) {
        return;
    }
    if (!hasSection(*row)) {
        tell("Message: Not Find Flash Config!");
        return;
    }
    showRow(*row);
}

bool CFlashConfigPage::hasSection(const QTreeWidgetItem& row)
{
    // The part number is read from the file on every call; an empty value or NONE means there is
    // no chip to show.
    const QString model = readPartNumber(row.text(1));
    return !model.isEmpty() && model != NO_PART;
}

void CFlashConfigPage::showRow(QTreeWidgetItem& row)
{
    SetDlgItemText(IDC_MODEL, row.text(0));
    SetDlgItemText(IDC_FLASH_ID, row.text(1));
    loadProfile(row.text(1));
    // Set after loading, so Modify accepts this row from now on.
    m_shownRow = &row;
}

bool CFlashConfigPage::OnSetActive()
{
    // Without a uiMgr or a current part number, nothing is preselected.
    const QString currentPartNumber = uiMgr != nullptr ? uiMgr->getCurrentPartNumber() : QString();
    if (currentPartNumber.isEmpty()) {
        return true;
    }
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        // The first row whose model starts with the current part number is chosen, ignoring case,
        // so "K9F" matches "K9F1G08".
        if (!row->text(0).startsWith(currentPartNumber, Qt::CaseInsensitive)) {
            continue;
        }
        // The row a screen below first, so the found row ends near the top.
        if (QTreeWidgetItem* below = m_list->topLevelItem(std::min(i + 20, m_list->topLevelItemCount() - 1))) {
            m_list->scrollToItem(below);
        }
        showRow(*row);
        m_list->setCurrentItem(row);
        m_list->setFocus();
        return true;
    }
    return true;
}

void CFlashConfigPage::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    // The enclosing window is resized on every show, to 615 high for English and 560 otherwise,
    // and never when the page is its own window.
    const int height = MavikLang::language() == utils::LANG_ENGLISH ? SHEET_HEIGHT_ENGLISH : SHEET_HEIGHT;
    if (QWidget* sheet = window(); sheet != this) {
        sheet->resize(SHEET_WIDTH, height);
    }
}

}  // namespace Tessor::page
