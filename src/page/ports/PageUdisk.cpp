/*
 * Runs the settings page of a U-disk run: flash selection, scan and format lists, product and
 * serial fields, partitions, and Apply, Save and Cancel. The constructor fills m_ids for the
 * partition controls, builds all widgets, and wires their signals. OnInitDialog then fills them
 * from m_runSettings and m_scanSettings through ValueFields and TextFields, keyed by the user
 * profile's names. List choices and typed texts are stored as soon as the operator makes them.
 * Apply checks numbers and texts one at a time, then commits under the holder's lock, hands uiMgr
 * a new ConfigInfo and refreshes the production page. Save applies first and then writes the
 * settings to their files. An application-wide event filter turns Ctrl+X and Ctrl+C into showing
 * or removing two extra sheet pages.
 */
#include "page/ports/PageUdisk.h"

#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "page/ports/CFlashConfigPage.h"
#include "page/dpf/DpfCaptionImages.h"
#include "page/base/MavikChan.h"
#include "page/base/NumberEdit.h"
#include "page/ports/PageMp3Setting.h"
#include "page/ports/PageProgress.h"
#include "page/base/PageHost.h"
#include "page/base/PortRecord.h"
#include "page/base/TextEdit.h"
#include "platform/ini/Ini.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/GuiThread.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/PropertySheet.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDevice.h"
#include "usb/profile/BaseProfile.h"
#include "usb/profile/ProfileDpf.h"
#include "usb/profile/ProfileMp3.h"
#include "usb/profile/uniSerialNO.h"
#include "utils/AnsiText.h"
#include "core/CodePage.h"
#include "core/HostPath.h"
#include "utils/MavikLang.h"
#include "utils/WholeFile.h"

namespace Tessor::page {

using schema::ConfigInfo;
using utils::MavikLang;

namespace {

// The user profile section read by OnInitDialog and written by OnClickedExtCode.
constexpr char SETTING_SECTION[] = "SettingInformation";
constexpr char MP3_CODE_KEY[] = "Mp3Code";
// A relative path, so it resolves against the current folder when the image is copied.
constexpr char MP3_CODE_IMAGE[] = "releases\\code\\VOR_MP3_Code.img";
// Size of the buffer that receives the external code path from the profile.
constexpr unsigned PATH_SIZE = 261;
// Maximum characters for the product texts, serial label and password. acceptTexts checks against
// the same limit.
constexpr int TEXT_LIMIT = 8;
// The product texts, the serial label and the password: typed up to eight
// characters of the narrow range.
constexpr TypingRule TEXT_RULE{TEXT_LIMIT, [](QChar c) { return c.unicode() <= 0x100; }};
// The vendor and product codes are 16 bits, shown as four hexadecimal digits.
const NumberRange CODE_RANGE{0, 0xFFFF, Digits::HEX};
// The sheet is 770 pixels wide, and 560 or 605 pixels tall depending on language.
constexpr int SHEET_WIDTH = 770;
constexpr int SHEET_HEIGHT = 560;
// English captions take more room below the pages.
constexpr int SHEET_HEIGHT_ENGLISH = 605;

// Translates each key in order, so an entry's index in the list matches its position here.
QStringList texts(std::initializer_list<const char*> keys)
{
    QStringList list;
    for (const char* key : keys) {
        list << MavikLang::text(key);
    }
    return list;
}

// The label has no parent until a layout adds it to the page.
QLabel* label(const char* key) { return new QLabel(MavikLang::text(key)); }

}  // namespace

PageUdisk::PageUdisk(PageProgress* production, QWidget* parent)
    : PageSetting("UdiskTab", parent), m_production(production)
{
    // Ids of the partition controls. The password edit uses the page's own id.
    m_ids = PartitionIds{
        .capacity = 1173,
        .count = 1174,
        .policy = 1208,
        .password = IDC_PASSWORD,
        .partCapacity = {1176, 1177, 1178},
        .content = {1170, 1171, 1172},
        .volume = {1179, 1180, 1181},
        .contentLabel = {1137, 1140, 1143},
        .bootDisk = 1175,
        .writeProtect = {1183, 1185, 1186},
        .localDisk = {1189, 1912, 1915},
        .removable = {1188, 1911, 1914},
        .cdrom = {1187, 1910, 1913},
        .encrypt = 1184,
        .confirm = {1195, 1192, 1191},
        .browse = {1194, 1193, 1190},
    };
    // Must run after m_ids is set, since the partition row is created from these ids.
    buildControls();
    // The hot keys reach the page from any window of the tool, as system-wide
    // keys would: Ctrl+X and Ctrl+C toggle the hidden pages, even in an edit.
    qApp->installEventFilter(this);
}

PageUdisk::~PageUdisk()
{
    // Removed first, so no key event reaches a page being destroyed. The extra pages are then
    // taken out of the sheet before their unique_ptrs delete them.
    qApp->removeEventFilter(this);
    mfc::CPropertySheet* owner = parentSheet();
    for (mfc::CDialog* page : {static_cast<mfc::CDialog*>(m_flashPage.get()), static_cast<mfc::CDialog*>(m_mp3Page.get())}) {
        if (page != nullptr && owner != nullptr) {
            owner->RemovePage(page);
        }
    }
}

// Reports the production page's state, not this page's.
bool PageUdisk::isInitialised() const { return m_production->isInitialised(); }

// Channels belong to the production page, which returns null for an index outside 0 to 19.
MavikChan* PageUdisk::getChannel(int index) { return m_production->getChannel(index); }

void PageUdisk::buildControls()
{
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    column->addLayout(top);
    top->addWidget(buildFlashGroup());
    top->addWidget(buildFormatGroup());
    top->addWidget(buildProductGroup());
    addPartitionRow(column);
    column->addLayout(buildButtonRow());
    connectButtons();
    connectLists();
    connectEdits();
}

QComboBox* PageUdisk::addCombo(int id, const QStringList& items)
{
    // Each add helper parents its widget to the page and registers its id, so GetDlgItem finds it
    // later.
    auto* box = new QComboBox(this);
    box->addItems(items);
    addControl(id, box);
    return box;
}

QLineEdit* PageUdisk::addEdit(int id)
{
    auto* line = new QLineEdit(this);
    addControl(id, line);
    return line;
}

QCheckBox* PageUdisk::addCheck(int id, const QString& caption)
{
    auto* box = new QCheckBox(caption, this);
    addControl(id, box);
    return box;
}

QRadioButton* PageUdisk::addRadio(int id, const QString& caption, QButtonGroup* group)
{
    auto* button = new QRadioButton(caption, this);
    group->addButton(button);
    addControl(id, button);
    return button;
}

QGroupBox* PageUdisk::buildFlashGroup()
{
    auto* flash = new QGroupBox(MavikLang::text("Flash Setting"));
    auto* grid = new QGridLayout(flash);
    grid->addWidget(addCheck(IDC_MANUAL, MavikLang::text("Manual Select")), 0, 0, 1, 2);
    grid->addWidget(label("Flash Model:"), 1, 0);
    grid->addWidget(addCombo(IDC_FLASH_MODEL, {}), 1, 1);
    grid->addWidget(label("Flash Chips:"), 2, 0);
    grid->addWidget(addCombo(IDC_CHIPS, {}), 2, 1);
    auto* channels = new QButtonGroup(flash);
    grid->addWidget(addRadio(IDC_SINGLE, MavikLang::text("Single Channel"), channels), 3, 0);
    grid->addWidget(addRadio(IDC_DUAL, MavikLang::text("Dual Channel"), channels), 3, 1);
    return flash;
}

QGroupBox* PageUdisk::buildFormatGroup()
{
    auto* format = new QGroupBox(MavikLang::text("Format Setting"));
    auto* grid = new QGridLayout(format);
    // Pairs and lists share the same order, so row i gets caption i and list i. The list index is
    // the value stored.
    const std::pair<int, const char*> scanCombos[] = {{IDC_SCAN_LEVEL, "Scan Level:"}, {IDC_ECC, "ECC Number:"},
                                                     {IDC_SPEED, "Cycle:"},           {IDC_PRIORITY, "Scan Priority:"},
                                                     {IDC_JUMP_BLOCK, "Jump Block:"}, {IDC_VOLTAGE, "Scan Vlotage"}};
    const QStringList lists[] = {
        texts({"Level 0: Scan and Format (Original Flash Only)", "Level 1: Scan and Format",
               "Level 2: Scan Only, No Format (Followed By 6917E Level 9)", "Level 3: Format Only (Scanned By Level 2)"}),
        texts({"No ECC", "One ECC", "Two ECC", "Three ECC", "Four ECC", "Five ECC"}),
        texts({"Auto Detect", "High Speed", "Medium Speed", "Lower Speed", "Low Speed"}),
        texts({"Default", "Capacity First", "Quality First", "Ultra High Speed"}),
        texts({"Default", "Odd", "Even", "Auto Detect"}),
        texts({"Level 1", "Level 2", "Level 3", "Level 4"}),
    };
    // Each combo box spans two grid columns, beside its caption.
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(label(scanCombos[i].second), i, 0);
        grid->addWidget(addCombo(scanCombos[i].first, lists[i]), i, 1, 1, 2);
    }
    grid->addWidget(addCheck(IDC_HALF_VOLUME, MavikLang::text("Half Volume Detect")), 6, 0);
    grid->addWidget(addCheck(IDC_SCAN_TWICE, MavikLang::text("Scan Twice")), 6, 1);
    grid->addWidget(addCheck(IDC_OPTIMIZE, MavikLang::text("Optimize Spy")), 6, 2);
    return format;
}

QGroupBox* PageUdisk::buildProductGroup()
{
    auto* product = new QGroupBox(MavikLang::text("Product Information:"));
    auto* grid = new QGridLayout(product);
    const std::pair<int, const char*> productEdits[] = {{IDC_VENDOR_CODE, "Vendor Code:"},
                                                       {IDC_PRODUCT_CODE, "Product Code:"},
                                                       {IDC_VENDOR_TEXT, "Vendor Information:"},
                                                       {IDC_PRODUCT_TEXT, "Product Information:"}};
    int row = 0;
    for (const auto& [id, key] : productEdits) {
        grid->addWidget(label(key), row, 0);
        grid->addWidget(addEdit(id), row++, 1);
    }
    // The LED lists, the block mode and auto start boxes, and the policy radios are created
    // hidden. They stay registered, so OnInitDialog and Apply can still fill and read them.
    addCombo(IDC_LED_STATUS, {"OFF", "ON"})->hide();
    addCombo(IDC_LED_FREQUENCY, {"2Hz", "4Hz", "6Hz", "8Hz", "10Hz", "12Hz"})->hide();
    grid->addWidget(buildSerialGroup(), row++, 0, 1, 2);
    grid->addWidget(label("Fix Capacity"), row, 0);
    grid->addWidget(addEdit(FIXED_CAPACITY_EDIT), row++, 1);
    addCheck(IDC_BLOCK_MODE, QString())->hide();
    addCheck(IDC_AUTO_START, MavikLang::text("Auto Start"))->hide();
    auto* policies = new QButtonGroup(this);
    // The two policy radios take consecutive ids, which connectButtons relies on.
    addRadio(POLICY_RATIONAL_RADIO, QString::fromUtf8("容量平均分配"), policies)->hide();
    addRadio(POLICY_RATIONAL_RADIO + 1, QString::fromUtf8("设定容量优先"), policies)->hide();
    grid->addLayout(buildExternalCodeRow(), row++, 0, 1, 2);
    return product;
}

QGroupBox* PageUdisk::buildSerialGroup()
{
    auto* serial = new QGroupBox(MavikLang::text("Product Serial"));
    auto* grid = new QGridLayout(serial);
    m_serialModes = new QButtonGroup(serial);
    grid->addWidget(label("SnGenMode:"), 0, 0);
    grid->addWidget(addRadio(IDC_SN_AUTO, MavikLang::text("Auto"), m_serialModes), 0, 1);
    grid->addWidget(addRadio(IDC_SN_FIX, MavikLang::text("Fix"), m_serialModes), 0, 2);
    grid->addWidget(addRadio(IDC_SN_INC, MavikLang::text("Inc"), m_serialModes), 0, 3);
    // The group's button ids are set to the serial mode values, so the group holds the mode as its
    // value.
    m_serialModes->setId(static_cast<QAbstractButton*>(GetDlgItem(IDC_SN_AUTO)), schema::SN_MODE_AUTO);
    m_serialModes->setId(static_cast<QAbstractButton*>(GetDlgItem(IDC_SN_FIX)), schema::SN_MODE_FIXED);
    m_serialModes->setId(static_cast<QAbstractButton*>(GetDlgItem(IDC_SN_INC)), schema::SN_MODE_INCREMENT);
    grid->addWidget(label("Lable"), 1, 0);
    grid->addWidget(addEdit(IDC_SN_LABEL), 1, 1, 1, 3);
    grid->addWidget(label("Start Number"), 2, 0);
    grid->addWidget(addEdit(IDC_SN_START), 2, 1, 1, 3);
    return serial;
}

QLayout* PageUdisk::buildExternalCodeRow()
{
    auto* code = new QHBoxLayout;
    code->addWidget(new QLabel(QString::fromUtf8("外部代码:")));
    // Shows the image chosen with "...", which alone sets it.
    QLineEdit* chosen = addEdit(IDC_EXT_CODE);
    chosen->setReadOnly(true);
    code->addWidget(chosen, 1);
    auto* browse = new QPushButton("...");
    addControl(IDC_EXT_CODE_BROWSE, browse);
    code->addWidget(browse);
    return code;
}

void PageUdisk::addPartitionRow(QBoxLayout* column)
{
    auto* partitions = new QHBoxLayout;
    partitions->addWidget(createPartitionControls(true), 1);
    partitions->addWidget(addCheck(HIDDEN_BOX, QString::fromUtf8("隐藏")), 0, Qt::AlignTop);
    column->addLayout(partitions);
    // The partition controls include a password edit and its label, which this page hides.
    GetDlgItem(IDC_PASSWORD)->hide();
    GetDlgItem(PASSWORD_LABEL)->hide();
}

QLayout* PageUdisk::buildButtonRow()
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The stretch pushes Apply, Save and Cancel to the right.
    for (const auto& [id, key] : {std::pair{IDC_APPLY, "Apply"}, std::pair{IDC_SAVE, "Save"}, std::pair{IDC_CANCEL, "Cancel"}}) {
        auto* button = new QPushButton(MavikLang::text(key));
        addControl(id, button);
        buttons->addWidget(button);
    }
    return buttons;
}

void PageUdisk::connectButtons()
{
    auto clicked = [this](int id, auto handler) {
        // The handler's object is the page, so the connection ends when the page is destroyed.
        connect(static_cast<QAbstractButton*>(GetDlgItem(id)), &QAbstractButton::clicked, this, handler);
    };
    clicked(IDC_APPLY, [this] { (void)OnClickedApply(); });  // Apply shows its own refusals
    clicked(IDC_SAVE, [this] { OnClickedSave(); });
    // Cancel only returns to the first page. Choices the lists and edits already stored are not
    // undone.
    clicked(IDC_CANCEL, [this] { showFirstPage(); });
    clicked(IDC_EXT_CODE_BROWSE, [this] { OnClickedExtCode(); });
    clicked(IDC_MANUAL, [this] { OnClickedManualSelect(); });
    // The channel radios write the holder directly. Apply reads the value only in manual
    // selection.
    clicked(IDC_SINGLE, [this] { holder->dualChannel = false; });
    clicked(IDC_DUAL, [this] { holder->dualChannel = true; });
    clicked(IDC_SN_AUTO, [this] { setSerialMode(schema::SN_MODE_AUTO); });
    clicked(IDC_SN_FIX, [this] { setSerialMode(schema::SN_MODE_FIXED); });
    clicked(IDC_SN_INC, [this] { setSerialMode(schema::SN_MODE_INCREMENT); });
    clicked(POLICY_RATIONAL_RADIO, [this] { setCapacityPolicy(schema::CAPACITY_RATIONAL); });
    clicked(POLICY_RATIONAL_RADIO + 1, [this] { setCapacityPolicy(schema::CAPACITY_BEGIN_IS_FIRST); });
}

void PageUdisk::connectLists()
{
    auto selected = [this](int id, auto handler) {
        // activated fires only when the operator picks an entry, not when the code sets the index.
        // Filling the lists therefore stores nothing.
        connect(static_cast<QComboBox*>(GetDlgItem(id)), &QComboBox::activated, this, handler);
    };
    selected(IDC_FLASH_MODEL, [this] { OnSelChangeFlashModel(); });
    selected(IDC_CHIPS, [this] { OnSelChangeChips(); });
    selected(IDC_PRIORITY, [this] { OnSelChangePriority(); });
    // The entry chosen again that the list was filled with gives back the value read.
    selected(IDC_SCAN_LEVEL, [this] { m_scanSettings->setScanLevel(listValue(IDC_SCAN_LEVEL)); });
    selected(IDC_ECC, [this] { m_scanSettings->setEccBytes(listValue(IDC_ECC)); });
    selected(IDC_SPEED, [this] { m_scanSettings->setScanSpeed(listValue(IDC_SPEED)); });
    selected(IDC_VOLTAGE, [this] { m_runSettings->setVoltage(listValue(IDC_VOLTAGE)); });
    selected(IDC_LED_STATUS, [this] { m_runSettings->setLedStatus(listValue(IDC_LED_STATUS)); });
    selected(IDC_LED_FREQUENCY, [this] { m_runSettings->setLedFreq(listValue(IDC_LED_FREQUENCY)); });
}

QLineEdit* PageUdisk::textEdit(int id) const { return static_cast<QLineEdit*>(GetDlgItem(id)); }

QComboBox* PageUdisk::list(int id) const { return static_cast<QComboBox*>(GetDlgItem(id)); }

// The value ValueFields holds for the list, or 0.
int PageUdisk::listValue(int id) const { return static_cast<int>(m_values.valueOr(list(id), 0)); }

void PageUdisk::connectEdits()
{
    // What the operator types is stored at once.
    m_texts.watch(textEdit(IDC_VENDOR_TEXT), TEXT_RULE,
                  [this] { holder->toMultiByteStringVendor(GetDlgItemText(IDC_VENDOR_TEXT)); });
    m_texts.watch(textEdit(IDC_PRODUCT_TEXT), TEXT_RULE,
                  [this] { holder->toMultiByteStringProduct(GetDlgItemText(IDC_PRODUCT_TEXT)); });
    m_texts.watch(textEdit(IDC_SN_LABEL), TEXT_RULE,
                  [this] { holder->toMultiByteStringSerialLabel(GetDlgItemText(IDC_SN_LABEL)); });
    m_texts.watch(textEdit(IDC_PASSWORD), TEXT_RULE,
                  [this] { m_runSettings->setPassword(utils::toAnsi(GetDlgItemText(IDC_PASSWORD))); });
    // Only the operator's own typing reseeds the serial counter, at Apply:
    // the page showing a stored or counted number must not hand it out again.
    connect(textEdit(IDC_SN_START), &QLineEdit::textEdited, this, [this] { m_startTyped = true; });
}

bool PageUdisk::acceptTexts()
{
    // Each field holds no more bytes than its edit takes characters; one
    // that shows what was read keeps it as read.
    const std::pair<int, const char*> fields[] = {{IDC_SN_LABEL, "Lable"},
                                                  {IDC_VENDOR_TEXT, "Vendor Information:"},
                                                  {IDC_PRODUCT_TEXT, "Product Information:"}};
    // Stops at the first refusal. Fields whose edits are unchanged pass without a check.
    return std::all_of(std::begin(fields), std::end(fields), [this](const auto& field) {
        return !m_texts.changed(textEdit(field.first)) ||
               acceptText(*this, field.first, MavikLang::text(field.second), TEXT_LIMIT);
    });
}

std::optional<int> PageUdisk::takeCode(int id, int kept, const char* label)
{
    // When the edit is unchanged, the value comes from ValueFields, or kept if it holds none.
    if (!m_values.changed(textEdit(id))) {
        return static_cast<int>(m_values.valueOr(textEdit(id), kept));
    }
    if (const std::optional<int64_t> code = takeNumber(*this, id, CODE_RANGE, MavikLang::text(label))) {
        return static_cast<int>(*code);
    }
    // After a refusal, the edit shows the kept code as four hex digits, for example 4660 as
    // "1234". The caller then stops Apply.
    SetDlgItemText(id, QString::asprintf("%04X", kept));
    return std::nullopt;
}

bool PageUdisk::takeSerialStart(std::optional<uint32_t>* start)
{
    // No typed start means there is nothing to seed. The call succeeds and leaves *start empty.
    if (!m_startTyped) {
        return true;
    }
    const std::optional<int64_t> typed =
        takeNumber(*this, IDC_SN_START, {0, schema::uniSerialNO::LAST_SERIAL}, MavikLang::text("Start Number"));
    if (!typed) {
        // A refused start is replaced by the counter's next number, and the typed flag is cleared.
        showSerialStart(nextSerial());
        return false;
    }
    *start = static_cast<uint32_t>(*typed);
    return true;
}

void PageUdisk::showSerialStart(std::optional<uint32_t> number)
{
    // Used up, the number the counter stopped at is no start: the edit waits
    // for a new one.
    auto* edit = static_cast<QLineEdit*>(GetDlgItem(IDC_SN_START));
    edit->setPlaceholderText(number ? QString()
                                    : MavikLang::text("All serial numbers up to 99999999 are used, set a new start number!"));
    // Eight digits with leading zeros, for example 42 as "00000042". Without a number, the edit is
    // empty and the placeholder explains why.
    SetDlgItemText(IDC_SN_START, number ? QString::asprintf("%08u", *number) : QString());
    m_startTyped = false;
}

std::optional<uint32_t> PageUdisk::nextSerial() const
{
    const Sptr<schema::uniSerialNO> numbers = m_runSettings->getSerialNumbers();
    // Without a counter there is no next number.
    return numbers ? numbers->peekSerialNO() : std::nullopt;
}

void PageUdisk::setSerialMode(int mode) { m_runSettings->setSnMode(mode); }

bool PageUdisk::OnInitDialog()
{
    const ConfigInfo& settings = *m_runSettings;
    // ValueFields reads SettingInformation from the user profile before any fill, and fills the
    // controls under its key names.
    m_values.readFrom(schema::UsbConfiguration::instance()->getUserFileName(), SETTING_SECTION);
    m_texts.fill(textEdit(IDC_PRODUCT_TEXT), settings.getProductString(), "ProductString", TEXT_LIMIT);
    m_texts.fill(textEdit(IDC_VENDOR_TEXT), settings.getVendorString(), "VendorString", TEXT_LIMIT);
    m_values.fill(textEdit(IDC_VENDOR_CODE), settings.getVendorCode(), "VendorCode", Digits::HEX);
    m_values.fill(textEdit(IDC_PRODUCT_CODE), settings.getProductCode(), "ProductCode", Digits::HEX);
    m_values.fill(list(IDC_LED_STATUS), settings.getLedStatus(), "LEDStatus");
    m_values.fill(list(IDC_LED_FREQUENCY), settings.getLedFreq(), "LEDFreq");
    m_values.fill(m_serialModes, settings.getSnMode(), "SNGenMode");
    m_texts.fill(textEdit(IDC_SN_LABEL), settings.getSerialNoLabel(), "SerialNoLabel", TEXT_LIMIT);
    // Shows the counter's next number as the start, and clears the typed flag.
    showSerialStart(nextSerial());

    m_values.fill(list(IDC_SCAN_LEVEL), m_scanSettings->getScanLevel(), "ScanLevel");
    m_values.fill(list(IDC_ECC), m_scanSettings->getEccBytes(), "EccBytes");
    m_values.fill(list(IDC_SPEED), m_scanSettings->getScanSpeed(), "Speed");
    m_values.fill(list(IDC_PRIORITY), m_scanSettings->getScanPriority(), "ScanPriority");
    m_values.fill(list(IDC_VOLTAGE), settings.getVoltage(), "Voltage");
    // Called after the priority list is filled, since it reads that value.
    enableHalfVolume();
    m_values.fill(static_cast<QAbstractButton*>(GetDlgItem(IDC_AUTO_START)), settings.checkAutoStart(), "autoStart");
    // These four stay disabled after init, overriding what enableHalfVolume just set. A later
    // priority change can enable Half Volume again.
    for (int id : {IDC_HALF_VOLUME, IDC_SCAN_TWICE, IDC_OPTIMIZE, IDC_JUMP_BLOCK}) {
        EnableDlgItem(id, false);
    }

    loadPartitions();
    m_values.fill(textEdit(FIXED_CAPACITY_EDIT), settings.getConfigCapacity(), "configCapacity", Digits::DECIMAL,
                  SECTORS_PER_MB);
    // Fixed capacity cannot be edited on CHIPSET_6706 stations.
    EnableDlgItem(FIXED_CAPACITY_EDIT, schema::UsbConfiguration::instance()->getChipSet() != schema::CHIPSET_6706);

    fillFlashInformation();

    const bool locked = schema::UsbConfiguration::instance()->isBlockModeLocked();
    // A locked station forces block mode off in the run settings before the box is filled, then
    // disables the box.
    if (locked) {
        m_runSettings->setBlockMode(false);
    }
    m_values.fill(static_cast<QAbstractButton*>(GetDlgItem(IDC_BLOCK_MODE)), m_runSettings->checkBlockMode(),
                  "blockMode");
    EnableDlgItem(IDC_BLOCK_MODE, !locked);

    char path[PATH_SIZE] = {};
    // When the key is missing, the default "NULL" is what the edit shows.
    GetPrivateProfileStringA(SETTING_SECTION, MP3_CODE_KEY, "NULL", path, PATH_SIZE,
                             schema::UsbConfiguration::instance()->getUserFileName().c_str());
    SetDlgItemText(IDC_EXT_CODE, utils::fromAnsi(path));

    // The block-mode notice joins the unshown lines, and both are told together.
    QStringList unshown = unshownLines();
    if (locked) {
        unshown << lockedBlockMode();
    }
    tellUnshown(this, unshown);
    return true;
}

QStringList PageUdisk::lockedBlockMode() const
{
    const std::optional<std::string> written = schema::BaseProfile::writtenValue(
        schema::UsbConfiguration::instance()->getUserFileName(), SETTING_SECTION, "blockMode");
    // A missing value, a zero, or text that is not a whole number all mean there is nothing to
    // tell.
    if (!written || IO::wholeNumber(*written).value_or(0) == 0) {
        return {};
    }
    return {fieldMessage(QString("blockMode=%1").arg(QString::fromStdString(*written)),
                         MavikLang::text("Block mode is locked on this station: the run goes without it, the value is kept!"))};
}

void PageUdisk::fillFlashInformation()
{
    // Disabled until Manual Select is checked.
    for (int id : {IDC_FLASH_MODEL, IDC_CHIPS, IDC_SINGLE, IDC_DUAL}) {
        EnableDlgItem(id, false);
    }
    auto* models = static_cast<QComboBox*>(GetDlgItem(IDC_FLASH_MODEL));
    models->clear();
    m_capacities.clear();
    // Each part number with its own section's capacity.
    for (const FlashPart& part : uiMgr->getFlashParts()) {
        models->addItem(part.partNumber);
        m_capacities.push_back(part.capacityMb);
    }
    models->setCurrentIndex(0);
    // Wide enough for the longest part number.
    models->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The minimum width is fixed from the contents just added.
    models->setMinimumWidth(models->sizeHint().width());
    holder->manualSelection = false;
    static_cast<QAbstractButton*>(GetDlgItem(IDC_MANUAL))->setChecked(false);
    auto* chips = static_cast<QComboBox*>(GetDlgItem(IDC_CHIPS));
    chips->clear();
    // Chips per disk are 1, 2 or 4. Index 0 starts at 1, matching the single-channel default
    // below.
    chips->addItems({"1", "2", "4"});
    chips->setCurrentIndex(0);
    holder->dualChannel = false;
    static_cast<QAbstractButton*>(GetDlgItem(IDC_SINGLE))->setChecked(true);
    showPluggedDevices(true);
}

void PageUdisk::showPluggedDevices(bool followModel)
{
    const int count = uiMgr != nullptr ? uiMgr->getCount() : 0;
    // Each port with a device is visited in order. When several ports have flash info, the last
    // one sets the model and the shown sectors.
    for (int i = 0; i < count; ++i) {
        const PortRecord* record = uiMgr->getDevice(i);
        schema::UsbDevice* device = record != nullptr ? record->getDevice() : nullptr;
        if (device == nullptr) {
            continue;
        }
        if (Sptr<usb::FlashInfo> flash = device->getFlashInfo(); flash && followModel) {
            const QString model = utils::fromAnsi(flash->getChipInfo()->PartNumber);
            auto* models = static_cast<QComboBox*>(GetDlgItem(IDC_FLASH_MODEL));
            // findText returns -1 for a part number not in the list, which leaves no entry
            // selected. The holder still takes the model.
            models->setCurrentIndex(models->findText(model));
            holder->flashModel = model;
        }
        if (const std::optional<int> sectors = uiMgr->deviceSectors(*device)) {
            showDiskSectors(*sectors);
        }
    }
}

bool PageUdisk::OnSetActive()
{
    // In manual selection, the model the operator chose is kept.
    showPluggedDevices(!holder->manualSelection);
    OnClickedConfirmPartition();
    // A typed start number survives switching pages. Otherwise the counter's current next number
    // is shown.
    if (!m_startTyped) {
        showSerialStart(nextSerial());
    }
    return true;
}

void PageUdisk::showEvent(QShowEvent* event)
{
    PageSetting::showEvent(event);
    const int height = MavikLang::language() == utils::LANG_ENGLISH ? SHEET_HEIGHT_ENGLISH : SHEET_HEIGHT;
    if (QWidget* window = this->window(); window != this) {
        window->resize(SHEET_WIDTH, height);
    }
}

void PageUdisk::OnSelChangePriority()
{
    m_scanSettings->setScanPriority(listValue(IDC_PRIORITY));
    enableHalfVolume();
}

void PageUdisk::enableHalfVolume()
{
    const int priority = listValue(IDC_PRIORITY);
    // Half Volume is enabled only for priorities 1 and 2, Capacity First and Quality First in the
    // list's order.
    EnableDlgItem(IDC_HALF_VOLUME, priority == 1 || priority == 2);
}

void PageUdisk::OnClickedManualSelect()
{
    const bool manual = static_cast<QAbstractButton*>(GetDlgItem(IDC_MANUAL))->isChecked();
    holder->manualSelection = manual;
    for (int id : {IDC_FLASH_MODEL, IDC_CHIPS, IDC_SINGLE, IDC_DUAL}) {
        EnableDlgItem(id, manual);
    }
    // Turning manual selection on resets to one chip and single channel. Turning it off only
    // disables the controls; Apply then passes an empty model.
    if (manual) {
        holder->flashModel = static_cast<QComboBox*>(GetDlgItem(IDC_FLASH_MODEL))->currentText();
        holder->chipsPerDisk = 1;
        holder->dualChannel = false;
        static_cast<QComboBox*>(GetDlgItem(IDC_CHIPS))->setCurrentIndex(0);
        static_cast<QAbstractButton*>(GetDlgItem(IDC_SINGLE))->setChecked(true);
    }
}

void PageUdisk::OnSelChangeFlashModel()
{
    auto* models = static_cast<QComboBox*>(GetDlgItem(IDC_FLASH_MODEL));
    holder->flashModel = models->currentText();
    const int index = models->currentIndex();
    // A negative index, or one past the capacity list, leaves the capacity edit as it was.
    if (index >= 0 && index < static_cast<int>(m_capacities.size())) {
        SetDlgItemText(m_ids.capacity, QString::number(m_capacities[static_cast<size_t>(index)]));
    }
}

void PageUdisk::OnSelChangeChips()
{
    // The entry's text is the number itself: 1, 2 or 4.
    holder->chipsPerDisk = static_cast<QComboBox*>(GetDlgItem(IDC_CHIPS))->currentText().toInt();
}

bool PageUdisk::OnClickedApply()
{
    // Checks run in this order: partitions, any pending error, fixed capacity, vendor code,
    // product code, serial start, texts, volume labels, contents. Each stops Apply at its first
    // refusal.
    resetEmptyContentSizes();
    // Numbers are refused before anything is committed, one at a time.
    if (!confirmPartitions() || hasError() ||
        !takeSectors(FIXED_CAPACITY_EDIT, m_runSettings->getConfigCapacity(), MavikLang::text("Fix Capacity"))) {
        clearError();
        return false;
    }
    const std::optional<int> vendorCode = takeCode(IDC_VENDOR_CODE, m_runSettings->getVendorCode(), "Vendor Code:");
    const std::optional<int> productCode =
        vendorCode ? takeCode(IDC_PRODUCT_CODE, m_runSettings->getProductCode(), "Product Code:") : std::nullopt;
    std::optional<uint32_t> serialStart;
    // These refusals return without calling clearError.
    if (!productCode || !takeSerialStart(&serialStart)) {
        return false;
    }
    if (!acceptTexts() || !acceptVolumeLabels() || !acceptContents()) {
        clearError();
        return false;
    }
    // Partition info is committed before the hidden-partition check, so that refusal comes after
    // it.
    commitPartInfo();
    const bool hidden = static_cast<QAbstractButton*>(GetDlgItem(HIDDEN_BOX))->isChecked();
    // A hidden partition needs at least two partitions.
    if (hidden && static_cast<QComboBox*>(GetDlgItem(m_ids.count))->currentText().toInt() < 2) {
        mfc::AfxMessageBox(MavikLang::text("Hide partition,partition number must be greater than one !"));
        return false;
    }
    {
        // Everything below is written while holding the holder's lock.
        Threads::Lock guard(*holder);
        m_runSettings->setSerialNoLabel(m_texts.bytes(textEdit(IDC_SN_LABEL)));
        m_runSettings->setVendorString(m_texts.bytes(textEdit(IDC_VENDOR_TEXT)));
        m_runSettings->setProductString(m_texts.bytes(textEdit(IDC_PRODUCT_TEXT)));
        m_runSettings->setLedFreq(listValue(IDC_LED_FREQUENCY));
        m_runSettings->setPassword(m_texts.bytes(textEdit(IDC_PASSWORD)));
        m_runSettings->setBlockMode(m_values.valueOr(GetDlgItem(IDC_BLOCK_MODE), 0) != 0);
        // When a setter has raised an error, Apply stops here. The strings set above stay set,
        // while the codes and serial start are not applied.
        if (hasError()) {
            clearError();
            return false;
        }
        m_runSettings->setVendorCode(*vendorCode);
        m_runSettings->setProductCode(*productCode);
        // The counter is seeded only when a start was typed and accepted. The edit then shows that
        // start.
        if (const Sptr<schema::uniSerialNO> numbers = m_runSettings->getSerialNumbers(); numbers && serialStart) {
            numbers->seed(*serialStart);
            showSerialStart(*serialStart);
        }
        m_production->showSettings();
        // Automatic selection passes an empty model. Manual selection passes the holder's model,
        // chips and channel.
        if (!holder->manualSelection) {
            ConfigInfo::setFlashModel("");
        } else {
            ConfigInfo::setFlashModel(utils::toAnsi(holder->flashModel));
            ConfigInfo::setChipsPerDisk(holder->chipsPerDisk);
            ConfigInfo::setDualChannel(holder->dualChannel);
        }
        // uiMgr gets a new ConfigInfo built from the run settings.
        uiMgr->distributeConfigInfo(Sptr<ConfigInfo>(new ConfigInfo(m_runSettings)));
    }
    showFirstPage();
    return true;
}

void PageUdisk::OnClickedSave()
{
    // Settings Apply refused are never stored as the defaults.
    if (!OnClickedApply()) {
        return;
    }
    std::string unsaved;
    {
        Threads::Lock guard(*holder);
        // The holder's commit comes first. DPF and MP3 errors only take the message when nothing
        // earlier failed.
        unsaved = holder->commitConfigInfo();
        // Saved as the counter's next number, which the counter keeps there
        // from then on: the page shows that one.
        showSerialStart(nextSerial());
        // The first file that could not be written is told.
        if (usb::ProfileDpf("DpfConfig").setDpfConfig(m_runSettings->getDpfConfig()) != 0 && unsaved.empty()) {
            unsaved = IO::iniLastErrorText();
        }
        if (usb::ProfileMp3("Mp3Config").setMp3Config(m_runSettings->getMp3Config()) != 0 && unsaved.empty()) {
            unsaved = IO::iniLastErrorText();
        }
    }
    // Menu images are built with argument 1, then 0, after the lock is released.
    buildMenuImages(1);
    buildMenuImages(0);
    // Applied to this run all the same; the operator learns they are not kept.
    if (!unsaved.empty()) {
        mfc::AfxMessageBox(QString("%1 %2").arg(MavikLang::text("Can not write the file"), utils::fromAnsi(unsaved)));
    }
}

// The pictures take the working folder in the system's form, as every narrow
// path; the holder keeps the host's.
void PageUdisk::buildMenuImages(int chinese)
{
    Tessor::page::buildMenuImages(m_runSettings, chinese, CodePage::fromUtf8(holder->getWorkDir()));
}

void PageUdisk::OnClickedExtCode()
{
    // Returns an empty path when the dialog is cancelled.
    const QString path = mfc::fileDialogService()->openFile(QString::fromUtf8("Img文件(*.img)|*.img"), ".img");
    if (path.isEmpty()) {
        return;
    }
    // Kept in the user profile as given, or not taken.
    if (const QString why = textRefusal(path); !why.isEmpty()) {
        mfc::AfxMessageBox(fieldMessage(QString::fromUtf8("外部代码:"), why));
        return;
    }
    const std::string work = holder->getWorkDir();
    // MP3_CODE_IMAGE is relative, so the work folder is made current before the copy. A failure is
    // only logged.
    if (!work.empty() && ::chdir(work.c_str()) != 0) {
        CPLOG(3, "The work folder %s cannot be made current again", work.c_str());
    }
    // An image larger than EXT_CODE_LIMIT bytes is refused before anything is copied.
    if (QFileInfo(path).size() > EXT_CODE_LIMIT) {
        mfc::AfxMessageBox(MavikLang::text("Image File Is Too Big!"));
        return;
    }
    const QString target = QString::fromStdString(HostPath::toHost(MP3_CODE_IMAGE));
    // canonicalFilePath is empty for a file that does not exist, so a missing target always causes
    // a copy. Choosing the target itself skips the copy.
    if (QFileInfo(path).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        QByteArray image;
        std::string reason;
        if (!utils::WholeFile::read(path.toStdString(), image, reason) ||
            !utils::WholeFile::write(MP3_CODE_IMAGE, image)) {
            CPLOG(3, "External code image %s not copied: %s", utils::toAnsi(path).c_str(), reason.c_str());
            mfc::AfxMessageBox(MavikLang::text("Image File Can Not Be Copied!"));
            return;
        }
    }
    SetDlgItemText(IDC_EXT_CODE, path);
    // Kept where the run reads it; not kept, the image is in place for this run either way.
    if (WritePrivateProfileStringA(SETTING_SECTION, MP3_CODE_KEY, utils::toAnsi(path).c_str(),
                                   schema::UsbConfiguration::instance()->getUserFileName().c_str()) == 0) {
        CPLOG(3, "External code image path not kept: %s", IO::iniLastErrorText());
    }
}

void PageUdisk::OnHotKey(int id)
{
    mfc::CPropertySheet* owner = parentSheet();
    if (owner == nullptr) {
        return;
    }
    // Each hot key toggles its page. The first press creates and adds it; the next removes and
    // destroys it.
    if (id == HOTKEY_FLASH_PAGE) {
        if (!m_flashPage) {
            m_flashPage = std::make_unique<CFlashConfigPage>();
            owner->AddPage(m_flashPage.get(), QString::fromUtf8("闪存配置"));
            m_flashPage->uiMgr = uiMgr;
        } else {
            owner->RemovePage(m_flashPage.get());
            m_flashPage.reset();
        }
    } else if (id == HOTKEY_MP3_PAGE) {
        if (!m_mp3Page) {
            m_mp3Page = std::make_unique<PageMp3Setting>();
            owner->AddPage(m_mp3Page.get(), QString::fromUtf8("MP3 设置"));
            m_mp3Page->holder = holder;
            m_mp3Page->uiMgr = uiMgr;
            // Given the holder and uiMgr before reloadScanConfig runs.
            m_mp3Page->reloadScanConfig();
        } else {
            owner->RemovePage(m_mp3Page.get());
            m_mp3Page.reset();
        }
    }
}

bool PageUdisk::eventFilter(QObject* watched, QEvent* event)
{
    // Only Ctrl with no other modifier matches. The event is consumed, so the focused edit does
    // not cut or copy.
    if (!mfc::isGuiWaker(watched) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_X || key->key() == Qt::Key_C)) {
            OnHotKey(key->key() == Qt::Key_X ? HOTKEY_FLASH_PAGE : HOTKEY_MP3_PAGE);
            return true;
        }
    }
    // Every other event goes on to the base class's filter.
    return PageSetting::eventFilter(watched, event);
}

}  // namespace Tessor::page
