/*
 * Edits the frame's basic settings: LCD type and rotation, menu colours, timing and sound values,
 * the photo limit, and reserved e-books. buildControls makes the widgets and binds each to its
 * handler by control id. OnInitDialog must run first: it takes the model, reads the profile into
 * m_values, and fills each control. Every handler then writes its value back into the DpfConfig
 * while holding the lock from lockEdits. The LCD type and the e-books also write files under the
 * working folder: the chosen LCD image is copied into place, and each book is reflowed into the
 * e-book folder.
 */
#include "page/dpf/PageDpfBasicSetting.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <new>
#include <vector>

#include "page/base/CColorPicker.h"
#include "page/base/NumberEdit.h"
#include "page/base/TextFields.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniSectionNames.h"
#include "platform/ini/RegularFile.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "utils/AnsiText.h"
#include "utils/BmpFile.h"
#include "core/CodePage.h"
#include "utils/DpfDefaultFolders.h"
#include "utils/EbookReflow.h"
#include "utils/FolderContents.h"
#include "utils/MavikLang.h"
#include "utils/WholeFile.h"
#include "core/HostPath.h"

namespace Tessor::page {

using schema::DpfHwControl;

namespace {

const char kLcdIni[] = "releases\\usr\\etc\\LCD.INI";
const char kCodeFolder[] = "releases\\code\\";
const char kActiveLcdImage[] = "VOR_6830_LCD.img";
const char kLastChoice[] = "LAST_CHOICE";
const char kLcdTypeKey[] = "LCD_TYPE";

// Exactly one of `narrow` and `wide` is set, so the field's width follows the table row; each
// range fits its width (at most 100 in a byte, 4000 in 16 bits).
struct SliderRow {
    int slider;
    int edit;
    const char* key;
    const char* label;
    uint8_t DpfHwControl::*narrow;
    uint16_t DpfHwControl::*wide;
    int minimum;
    int maximum;
};

const SliderRow kSliders[PageDpfBasicSetting::SLIDERS] = {
    {1048, 1258, "KeyDetLong", "按键长按时间下限:", &DpfHwControl::KeyDetLong, nullptr, 40, 60},
    {1049, 1260, "BackLight", "背光亮度（1-15）:", &DpfHwControl::BackLight, nullptr, 1, 15},
    {1050, 1262, "ContrastVal", "对比度（1-12）:", &DpfHwControl::ContrastVal, nullptr, 1, 12},
    {1051, 1264, "JmpPicNum", "长按键翻转图片数:", &DpfHwControl::JmpPicNum, nullptr, 1, 10},
    {1052, 1266, "SwPicVal", "图片切换时间（2-5）:", &DpfHwControl::SwPicVal, nullptr, 2, 5},
    {1053, 1268, "AutoShutVal", "自动关机时间设置:", &DpfHwControl::AutoShutVal, nullptr, 0, 30},
    {1054, 1270, "IdleVal", "空闲时间:", nullptr, &DpfHwControl::IdleVal, 400, 2000},
    {1055, 1272, "BeepVal", "响铃时间长度:", nullptr, &DpfHwControl::BeepVal, 3000, 4000},
    {1056, 1274, "AlarmLength", "闹钟声音长度:", nullptr, &DpfHwControl::AlarmLength, 500, 2000},
    {1057, 1276, "HighLevel", "声音的高电平宽度:", &DpfHwControl::HighLevel, nullptr, 1, 100},
    {1058, 1278, "LowLevel", "声音的低电平宽度:", &DpfHwControl::LowLevel, nullptr, 1, 100},
    {1059, 1280, "BeepLength", "按键声音的长度:", nullptr, &DpfHwControl::BeepLength, 100, 500},
};

// A row with a narrow member reads that byte; any other row reads its 16-bit member.
int fieldOf(const DpfHwControl& hw, const SliderRow& row) { return row.narrow ? hw.*row.narrow : hw.*row.wide; }

void setField(DpfHwControl& hw, const SliderRow& row, int value)
{
    if (row.narrow) {
        hw.*row.narrow = static_cast<uint8_t>(value);
    } else {
        hw.*row.wide = static_cast<uint16_t>(value);
    }
}

// The short-press limits and the alarm time: one, two and three digits, no sign.
struct NumberRow {
    int id;
    const char* key;
    const char* label;
    NumberRange range;
};

const NumberRow kNumbers[] = {{PageDpfBasicSetting::IDC_KEY_SHORT_MIN, "KeyDetMin", "按键短按时间下限:", {0, 9}},
                              {PageDpfBasicSetting::IDC_KEY_SHORT_MAX, "KeyDetMax", "按键短按时间上限:", {0, 99}},
                              {PageDpfBasicSetting::IDC_RESET_ALARM, "RAlarmVal", "重新设置闹钟时间:", {0, 999}}};

// The short-press or alarm row of edit `id`.
const NumberRow& numberRow(int id)
{
    // There is no not-found case: `id` must be one of the three edits in kNumbers.
    return *std::find_if(std::begin(kNumbers), std::end(kNumbers), [id](const NumberRow& row) { return row.id == id; });
}

const NumberRange kMaxPhotoRange{32, 2048};
const char kMaxPhotoLabel[] = "最大图片数设置:";

struct ColorRow {
    int picker;
    int edit;
    const char* label;
    int32_t schema::DpfStateControl::*field;
};

// In the order the colours are handed to the pickers.
const ColorRow kColors[] = {
    {PageDpfBasicSetting::IDC_BACK_PICKER, PageDpfBasicSetting::IDC_BACK_COLOR, "菜单背景色RGB值:",
     &schema::DpfStateControl::BackColour},
    {PageDpfBasicSetting::IDC_CURRENT_PICKER, PageDpfBasicSetting::IDC_CURRENT_COLOR, "菜单当前色RGB值",
     &schema::DpfStateControl::CurColour},
    {PageDpfBasicSetting::IDC_FONT_PICKER, PageDpfBasicSetting::IDC_FONT_COLOR, "菜单字体色RGB值:",
     &schema::DpfStateControl::WordColour},
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

PageDpfBasicSetting::PageDpfBasicSetting(QWidget* parent) : PageConfig("DpfBasicSettingTab", parent)
{
    buildControls();
}

uint32_t PageDpfBasicSetting::parseHex(const QString& text)
{
    int start = 0;
    // Skips any leading run of '0' and 'x' characters, so "0x00FF" leaves "FF" and gives 255.
    while (start < text.size() && (text[start] == '0' || text[start] == 'x')) {
        ++start;
    }
    const QString digits = text.mid(start);
    // More than 16 digits, any character that is not a hex digit, or no digits at all give 0; the
    // value is summed in 64 bits and only its low 32 are kept.
    if (digits.size() > 16) {
        return 0;
    }
    uint64_t value = 0;
    for (QChar c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c.unicode() - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c.unicode() - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c.unicode() - 'a' + 10;
        } else {
            return 0;
        }
        value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return static_cast<uint32_t>(value);
}

mfc::COLORREF PageDpfBasicSetting::storedToColorRef(int32_t stored)
{
    // The stored value is written as at least six hex digits and only the last six are kept; the
    // byte pairs are then reversed, so 0x123456 becomes 0x563412 and a negative value keeps only
    // its low 24 bits.
    const QString text = QString::number(static_cast<uint32_t>(stored), 16).rightJustified(6, '0').right(6);
    return parseHex(text.mid(4, 2) + text.mid(2, 2) + text.mid(0, 2));
}

int32_t PageDpfBasicSetting::colorTextToStored(const QString& text)
{
    QString digits = text;
    while (digits.startsWith('#')) {
        digits.remove(0, 1);
    }
    digits = digits.right(6);
    const QString lastFour = digits.right(4);
    // With six digits the text is kept in its order, so "#A1B2C3" is stored as 0xA1B2C3, with no
    // byte swap, unlike storedToColorRef.
    return static_cast<int32_t>(parseHex(digits.left(2) + lastFour.left(2) + lastFour.right(2)));
}

QString PageDpfBasicSetting::ebookOutputName(const QString& fileName)
{
    const int dot = fileName.lastIndexOf('.');
    // "book.md" gives "book.txt", "a.b.c" gives "a.b.txt", and a name with no dot gets ".txt"
    // added.
    return (dot < 0 ? fileName + "." : fileName.left(dot + 1)) + "txt";
}

void PageDpfBasicSetting::buildControls()
{
    auto* layout = new QGridLayout(this);

    auto* lcd = new QGroupBox(utf8("LCD信息设置"), this);
    auto* lcdLayout = new QGridLayout(lcd);
    m_lcdType = new QComboBox(lcd);
    addControl(IDC_LCD_TYPE, m_lcdType);
    lcdLayout->addWidget(new QLabel(utf8("LCD类型选择:"), lcd), 0, 0);
    lcdLayout->addWidget(m_lcdType, 0, 1);
    lcdLayout->addWidget(new QLabel(utf8("刷屏方式:"), lcd), 1, 0);
    m_rotations = new QButtonGroup(this);
    QButtonGroup* rotations = m_rotations;
    const char* rotationTexts[] = {"顺时针旋转0度", "顺时针旋转90度", "顺时针旋转180度", "顺时针旋转270度"};
    for (int n = 0; n < 4; ++n) {
        auto* radio = new QRadioButton(utf8(rotationTexts[n]), lcd);
        // Button id n is also the number of quarter turns, and control IDC_ROTATE0 + n, which
        // OnBnClickedRotate checks.
        rotations->addButton(radio, n);
        addControl(IDC_ROTATE0 + n, radio);
        lcdLayout->addWidget(radio, 2 + n, 0);
        connect(radio, &QRadioButton::clicked, this, [this, n] { OnBnClickedRotate(n); });
    }
    auto* previewGroup = new QGroupBox(utf8("预览"), lcd);
    auto* previewLayout = new QGridLayout(previewGroup);
    m_preview = new QLabel(previewGroup);
    m_preview->setFixedSize(128, 96);
    m_preview->setAlignment(Qt::AlignCenter);
    addControl(IDC_PREVIEW, m_preview);
    previewLayout->addWidget(m_preview);
    lcdLayout->addWidget(previewGroup, 1, 1, 5, 1);
    layout->addWidget(lcd, 0, 0);
    connect(m_lcdType, &QComboBox::activated, this, [this] { OnCbnSelchangeLcdType(); });

    auto* colours = new QGroupBox(utf8("菜单颜色设置"), this);
    auto* colourLayout = new QGridLayout(colours);
    int line = 0;
    for (const ColorRow& row : kColors) {
        auto* picker = new CColorPicker(colours);
        picker->setFixedSize(40, 22);
        auto* edit = new QLineEdit(colours);
        // The colour edit stays hidden; it is its picker's buddy, and its text changes are what
        // store the colour in OnEnChangeMenuColor.
        edit->setVisible(false);
        addControl(row.picker, picker);
        addControl(row.edit, edit);
        colourLayout->addWidget(new QLabel(utf8(row.label), colours), line, 0);
        colourLayout->addWidget(picker, line, 1);
        ++line;
        const int id = row.edit;
        connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEnChangeMenuColor(id); });
    }
    layout->addWidget(colours, 1, 0);

    auto* values = new QGroupBox(utf8("属性设置"), this);
    auto* valueLayout = new QGridLayout(values);
    line = 0;
    for (const NumberRow& number : kNumbers) {
        auto* edit = new QLineEdit(values);
        addControl(number.id, edit);
        valueLayout->addWidget(new QLabel(utf8(number.label), values), line, 0);
        valueLayout->addWidget(edit, line++, 1);
        const int id = number.id;
        // Taken whole when the operator leaves the edit, never a keystroke
        // at a time.
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { OnEnKillfocusNumber(id); });
    }
    for (int row = 0; row < SLIDERS; ++row) {
        auto* slider = new QSlider(Qt::Horizontal, values);
        slider->setMinimumWidth(160);
        auto* edit = new QLineEdit(values);
        // Read-only: it only mirrors the slider, which alone changes the value.
        edit->setReadOnly(true);
        edit->setFixedWidth(48);
        m_sliders[size_t(row)] = slider;
        m_sliderEdits[size_t(row)] = edit;
        addControl(kSliders[row].slider, slider);
        addControl(kSliders[row].edit, edit);
        valueLayout->addWidget(new QLabel(utf8(kSliders[row].label), values), line, 0);
        valueLayout->addWidget(edit, line, 1);
        valueLayout->addWidget(slider, line++, 2);
        connect(slider, &QSlider::valueChanged, this, [this, row] { OnSliderMoved(row); });
    }
    auto* maxPhoto = new QLineEdit(values);
    addControl(IDC_MAX_PHOTO, maxPhoto);
    valueLayout->addWidget(new QLabel(utf8(kMaxPhotoLabel), values), line, 0);
    valueLayout->addWidget(maxPhoto, line, 1);
    // Like the short-press edits, the photo count is taken when editing ends, not as each key is
    // typed.
    connect(maxPhoto, &QLineEdit::editingFinished, this, [this] { OnEnKillfocusMaxPhotoCount(); });
    layout->addWidget(values, 0, 1, 3, 1);

    auto* ebooks = new QGroupBox(utf8("电子书设置"), this);
    auto* ebookLayout = new QGridLayout(ebooks);
    for (int slot = 0; slot < EBOOK_SLOTS; ++slot) {
        // Shows the book chosen with its button, which alone imports one.
        auto* path = new QLineEdit(ebooks);
        path->setReadOnly(true);
        auto* browse = new QPushButton(utf8("．．．"), ebooks);
        addControl(IDC_EBOOK_PATH[size_t(slot)], path);
        addControl(IDC_EBOOK_BROWSE[size_t(slot)], browse);
        ebookLayout->addWidget(new QLabel(QString(utf8("预留TXT文本 %1:")).arg(slot + 1), ebooks), slot, 0);
        ebookLayout->addWidget(path, slot, 1);
        ebookLayout->addWidget(browse, slot, 2);
        connect(browse, &QPushButton::clicked, this, [this, slot] { OnBnClickedBrowseText(slot); });
    }
    auto* reset = new QPushButton(utf8("重置"), ebooks);
    auto* notice = new QLabel(ebooks);
    notice->setWordWrap(true);
    addControl(IDC_EBOOK_RESET, reset);
    addControl(IDC_EBOOK_NOTICE, notice);
    ebookLayout->addWidget(reset, EBOOK_SLOTS, 0);
    ebookLayout->addWidget(notice, EBOOK_SLOTS, 1, 1, 2);
    connect(reset, &QPushButton::clicked, this, [this] { OnBnClickedReset(); });
    layout->addWidget(ebooks, 2, 0);
}

CColorPicker* PageDpfBasicSetting::picker(int id) const { return static_cast<CColorPicker*>(GetDlgItem(id)); }

std::string PageDpfBasicSetting::systemPath(const std::string& relative) const
{
    // The working folder is held as UTF-8 and turned into the system code page; an empty folder
    // leaves the path relative.
    const std::string workDir = CodePage::fromUtf8(holder->getWorkDir());
    return workDir.empty() ? relative : workDir + "\\" + relative;
}

std::string PageDpfBasicSetting::hostPath(const std::string& relative) const
{
    return HostPath::toHost(systemPath(relative));
}

bool PageDpfBasicSetting::OnInitDialog()
{
    SetDlgItemText(IDC_EBOOK_NOTICE, utf8("注意：要重新生成电子书请先按\"重置\""));
    // The model and the profile values must be in place before any fill below, and before the
    // handlers that read them can store anything.
    m_dpfConfig = holder->getConfigInfo()->getDpfConfig();
    m_values.readFrom(schema::UsbConfiguration::instance()->getDpfFileName(), "DpfConfig");
    const schema::DpfStateControl* state = m_dpfConfig->getStateControl();
    loadLcdTypes();
    m_values.fill(m_rotations, state->PhotoDirect, "PhotoDirect");
    // Runs after the rotation buttons are filled, since the preview follows the checked button.
    showRotation();
    for (const ColorRow& row : kColors) {
        // All buddies are joined in a pass of their own, before any colour is set below.
        picker(row.picker)->buddy = GetDlgItem(row.edit);
    }
    for (const ColorRow& row : kColors) {
        picker(row.picker)->SetColor(storedToColorRef((*state).*row.field));
    }
    // Each control shows its value as read; only the operator's change is stored.
    for (const NumberRow& number : kNumbers) {
        m_values.fill(static_cast<QLineEdit*>(GetDlgItem(number.id)), storedNumber(number.id), number.key);
    }
    const DpfHwControl* hw = m_dpfConfig->getHwControl();
    for (int row = 0; row < SLIDERS; ++row) {
        const SliderRow& table = kSliders[row];
        QSlider* slider = m_sliders[size_t(row)];
        {
            // setRange can clamp the slider's value and emit valueChanged; with the model already
            // set, OnSliderMoved would store that clamped value, so signals are blocked here.
            const QSignalBlocker quiet(slider);
            slider->setRange(table.minimum, table.maximum);
        }
        m_values.fill(slider, fieldOf(*hw, table), table.key);
        m_sliderEdits[size_t(row)]->setText(QString::number(slider->value()));
    }
    m_values.fill(static_cast<QLineEdit*>(GetDlgItem(IDC_MAX_PHOTO)), m_dpfConfig->getMaxImagesCount(), "MaxPhotoCount");
    // The e-book slots stay disabled until the reset button opens them.
    enableEbookSlots(false);
    tellUnshown(this, m_values.unshownLines());
    return true;
}

void PageDpfBasicSetting::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    // Only when the page sits inside another window is that window resized, on every show.
    if (window() != this) {
        window()->resize(850, 680);
    }
}

void PageDpfBasicSetting::showRotation()
{
    const int64_t quarterTurns = m_values.valueOr(m_rotations, 0);
    // The preview is "LCD<n>.bmp" from the resource folder, n the checked quarter turns (0 when
    // none); a missing file shows an empty preview.
    const std::string bitmap = std::string(utils::ResFolder) + "LCD" + std::to_string(quarterTurns) + ".bmp";
    const QImage image = utils::loadBitmapFile(systemPath(bitmap));
    m_preview->setPixmap(image.isNull() ? QPixmap()
                                        : QPixmap::fromImage(image.scaled(m_preview->size(), Qt::IgnoreAspectRatio,
                                                                          Qt::SmoothTransformation)));
}

void PageDpfBasicSetting::OnBnClickedRotate(int quarterTurns)
{
    // Checks the button also when the handler is called from code, so the preview and the stored
    // value agree with it.
    static_cast<QRadioButton*>(GetDlgItem(IDC_ROTATE0 + quarterTurns))->setChecked(true);
    showRotation();
    const auto edit = schema::DpfConfig::lockEdits();
    m_dpfConfig->getStateControl()->PhotoDirect = static_cast<int32_t>(m_values.valueOr(m_rotations, quarterTurns));
}

void PageDpfBasicSetting::OnEnChangeMenuColor(int editId)
{
    // While the guard is set, one change is ignored and the guard is cleared; only the changes
    // after it reach the model.
    if (m_firstChangeGuard) {
        m_firstChangeGuard = 0;
        return;
    }
    const auto edit = schema::DpfConfig::lockEdits();
    for (const ColorRow& row : kColors) {
        if (row.edit == editId) {
            (*m_dpfConfig->getStateControl()).*row.field = colorTextToStored(GetDlgItemText(editId));
        }
    }
}

int PageDpfBasicSetting::storedNumber(int editId) const
{
    const DpfHwControl& hw = *m_dpfConfig->getHwControl();
    // Any id other than the two short-press edits reads the alarm value.
    return editId == IDC_KEY_SHORT_MIN ? hw.KeyDetMin : editId == IDC_KEY_SHORT_MAX ? hw.KeyDetMax : hw.RAlarmVal;
}

void PageDpfBasicSetting::storeNumber(int editId, int value)
{
    DpfHwControl& hw = *m_dpfConfig->getHwControl();
    // The lock is taken before any field is written; the ranges in kNumbers keep each value within
    // its field's width.
    const auto edit = schema::DpfConfig::lockEdits();
    if (editId == IDC_KEY_SHORT_MIN) {
        hw.KeyDetMin = static_cast<uint8_t>(value);
    } else if (editId == IDC_KEY_SHORT_MAX) {
        hw.KeyDetMax = static_cast<uint8_t>(value);
    } else {
        hw.RAlarmVal = static_cast<uint16_t>(value);
    }
}

void PageDpfBasicSetting::OnEnKillfocusNumber(int editId)
{
    // editingFinished can come before OnInitDialog has taken the model; nothing is stored then.
    if (!m_dpfConfig) {
        return;
    }
    const NumberRow& row = numberRow(editId);
    auto* shown = static_cast<QLineEdit*>(GetDlgItem(editId));
    if (!m_values.changed(shown)) {
        // An edit the operator did not change stores its value as ValueFields reads it, 0 if it
        // has none, without the range check.
        storeNumber(editId, static_cast<int>(m_values.valueOr(shown, 0)));
        return;
    }
    if (const std::optional<int64_t> value = takeNumber(*this, editId, row.range, utf8(row.label))) {
        storeNumber(editId, static_cast<int>(*value));
        return;
    }
    // A refused edit leaves nothing of what was typed: "1a" keeps no 1.
    SetDlgItemText(editId, QString::number(storedNumber(editId)));
}

void PageDpfBasicSetting::OnSliderMoved(int row)
{
    if (!m_dpfConfig) {
        return;
    }
    QSlider* slider = m_sliders[size_t(row)];
    m_sliderEdits[size_t(row)]->setText(QString::number(slider->value()));
    const auto edit = schema::DpfConfig::lockEdits();
    // The stored value is what ValueFields gives for the slider, its position when ValueFields has
    // nothing else.
    setField(*m_dpfConfig->getHwControl(), kSliders[row], static_cast<int>(m_values.valueOr(slider, slider->value())));
}

void PageDpfBasicSetting::OnEnKillfocusMaxPhotoCount()
{
    auto* shown = static_cast<QLineEdit*>(GetDlgItem(IDC_MAX_PHOTO));
    if (!m_values.changed(shown)) {
        const auto edit = schema::DpfConfig::lockEdits();
        m_dpfConfig->setMaxImagesCount(static_cast<int>(m_values.valueOr(shown, 0)));
        return;
    }
    // A count outside is brought to the nearest bound and kept as shown.
    const std::optional<int64_t> value = takeClampedNumber(*this, IDC_MAX_PHOTO, kMaxPhotoRange, utf8(kMaxPhotoLabel));
    if (!value) {
        // When the text gives no number at all, the model's count is shown again and nothing is
        // stored.
        SetDlgItemText(IDC_MAX_PHOTO, QString::number(m_dpfConfig->getMaxImagesCount()));
        return;
    }
    const auto edit = schema::DpfConfig::lockEdits();
    m_dpfConfig->setMaxImagesCount(static_cast<int>(*value));
}

void PageDpfBasicSetting::loadLcdTypes()
{
    const std::string ini = systemPath(kLcdIni);
    QStringList types;
    for (const std::string& name : IO::iniSectionNames(ini)) {
        // Every section of the LCD file names one type, except the section that records the last
        // choice.
        if (name != kLastChoice) {
            types << utils::fromAnsi(name);
        }
    }
    types.sort(Qt::CaseInsensitive);
    m_lcdType->clear();
    m_lcdType->addItems(types);
    char last[260] = {};
    GetPrivateProfileStringA(kLastChoice, kLcdTypeKey, "NONE", last, sizeof(last), ini.c_str());
    const QString chosen = utils::fromAnsi(last);
    // "NONE", the default when nothing is recorded, and a recorded name that is not in the list
    // both leave the box with no selection.
    m_lcdType->setCurrentIndex(chosen == "NONE" ? -1 : m_lcdType->findText(chosen, Qt::MatchExactly));
}

void PageDpfBasicSetting::OnCbnSelchangeLcdType()
{
    const std::string type = utils::toAnsi(m_lcdType->currentText());
    // With no selection there is no image to copy.
    if (type.empty()) {
        return;
    }
    const QString source = QString::fromStdString(hostPath(kCodeFolder + type + ".img"));
    const std::string target = hostPath(std::string(kCodeFolder) + kActiveLcdImage);
    // The reason goes to the log: the system words it in English.
    QByteArray image;
    std::string reason;
    if (!utils::WholeFile::read(source.toStdString(), image, reason)) {
        CPLOG(3, "%s can not be opened: %s", source.toUtf8().constData(), reason.c_str());
        mfc::AfxMessageBox(QString("%1 %2").arg(utils::MavikLang::text("Can not open the file"), source));
        return;
    }
    // The chosen type's image replaces the active image file, so the copy lands under that one
    // name whatever type was picked.
    if (!IO::replaceFile(target, image.constData(), size_t(image.size()), nullptr, reason)) {
        CPLOG(3, "%s can not be written: %s", target.c_str(), reason.c_str());
        mfc::AfxMessageBox(
            QString("%1 %2").arg(utils::MavikLang::text("Can not write the file"), QString::fromStdString(target)));
        return;
    }
    // Recorded only once the image is in place.
    // A choice that cannot be recorded is only not remembered.
    (void)WritePrivateProfileStringA(kLastChoice, kLcdTypeKey, type.c_str(), systemPath(kLcdIni).c_str());
}

void PageDpfBasicSetting::OnBnClickedBrowseText(int slot)
{
    const QString chosen = mfc::fileDialogService()->openFile(".txt files (*.txt)|*.txt|All Files (*.*)|*.*||", ".txt");
    // A cancelled dialog leaves the slot as it was; a path that is not a regular file clears it.
    if (chosen.isEmpty()) {
        return;
    }
    const int pathEdit = IDC_EBOOK_PATH[size_t(slot)];
    const QFileInfo file(chosen);
    if (!file.isFile()) {
        SetDlgItemText(pathEdit, QString());
        return;
    }
    // The low 20 bits are masked off, so only whole mebibytes count: a file of 8.5 MiB compares as
    // 8 MiB.
    if ((file.size() & ~int64_t(0xFFFFF)) > EBOOK_SIZE_LIMIT) {
        mfc::AfxMessageBox(utf8("提示： 文本文件不能超过8M!"));
        SetDlgItemText(pathEdit, QString());
        return;
    }
    SetDlgItemText(pathEdit, chosen);
    importTextFile(chosen);
}

void PageDpfBasicSetting::importTextFile(const QString& path)
{
    QByteArray text;
    std::vector<unsigned char> lines;
    try {
        std::string reason;
        if (!utils::WholeFile::read(path.toStdString(), text, reason)) {
            CPLOG(3, "%s can not be read: %s", path.toUtf8().constData(), reason.c_str());
            mfc::AfxMessageBox(utf8("读文本文件失败"));
            return;
        }
        // Reserved inside the try, so a failed allocation is caught below like one during the
        // reflow.
        lines.reserve(size_t(text.size()) + size_t(text.size()) / 2 + 2);
        utils::reflowEbookText(reinterpret_cast<const unsigned char*>(text.constData()),
                               static_cast<int32_t>(text.size()), &lines);
    } catch (const std::bad_alloc&) {
        mfc::AfxMessageBox(utf8("分配内存失败"));
        return;
    }
    const std::string target =
        hostPath(utils::EbookFolder) + "/" + ebookOutputName(QFileInfo(path).fileName()).toStdString();
    std::string reason;
    bool notCreated = false;
    // `notCreated` picks the message: the file could not be made, or it could not be written.
    if (!IO::replaceFile(target, lines.data(), lines.size(), nullptr, reason, &notCreated)) {
        mfc::AfxMessageBox(utf8(notCreated ? "创建文本失败" : "写文本文件失败"));
        return;
    }
    // The book joins the frame's list at once, not at the next start.
    const auto edit = schema::DpfConfig::lockEdits();
    // A folder that cannot be listed leaves the list empty.
    (void)m_dpfConfig->_addFileList(schema::FILE_TYPE_EBOOK);
}

void PageDpfBasicSetting::enableEbookSlots(bool enable)
{
    for (int slot = 0; slot < EBOOK_SLOTS; ++slot) {
        EnableDlgItem(IDC_EBOOK_PATH[size_t(slot)], enable);
        EnableDlgItem(IDC_EBOOK_BROWSE[size_t(slot)], enable);
    }
}

void PageDpfBasicSetting::OnBnClickedReset()
{
    // The button toggles: each press opens the slots or closes them again.
    m_ebookOpen = !m_ebookOpen;
    if (m_ebookOpen) {
        // Opening empties the e-book folder and lists the frame's books again, so the list starts
        // empty before new books are imported.
        utils::deleteFolderContents(systemPath(utils::EbookFolder));
        {
            const auto edit = schema::DpfConfig::lockEdits();
            // A folder that cannot be listed leaves the list empty.
            (void)m_dpfConfig->_addFileList(schema::FILE_TYPE_EBOOK);
        }
        SetDlgItemText(IDC_EBOOK_RESET, utf8("保存"));
        for (int slot = 0; slot < EBOOK_SLOTS; ++slot) {
            SetDlgItemText(IDC_EBOOK_PATH[size_t(slot)], QString());
        }
        enableEbookSlots(true);
    } else {
        SetDlgItemText(IDC_EBOOK_RESET, utf8("重置"));
        // Closing only disables the slots; the books imported while they were open stay in the
        // folder and the list.
        enableEbookSlots(false);
    }
}

}  // namespace Tessor::page
