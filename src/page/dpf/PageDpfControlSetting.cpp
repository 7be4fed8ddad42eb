/*
 * Edits the photo frame's switches, option lists, startup-animation sliders, clock and date
 * positions, main-menu layout and startup pictures, and writes each change into the frame settings
 * taken from the holder. The constructor builds the widgets and registers each one under an id, so
 * later code reaches it through GetDlgItem. OnInitDialog then takes the frame settings and fills
 * every control from them and from the profile values. Each handler writes its field under
 * DpfConfig::lockEdits, and a position or date-order change redraws the clock preview from the
 * boxes' current values. Chosen pictures are converted into image files inside the working folder.
 */
#include "page/dpf/PageDpfControlSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "page/base/CDlgGetPath.h"
#include "page/base/TextEdit.h"
#include "page/base/TextFields.h"
#include "page/dpf/DpfResourceBitmaps.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/UpDownEdit.h"
#include "platform/pelt/BmpBin.h"
#include "schema/base/UsbConfiguration.h"
#include "utils/AnsiText.h"
#include "core/CodePage.h"
#include "utils/DpfDefaultFolders.h"
#include "platform/pelt/DeviceImage.h"
#include "utils/DpfImage.h"
#include "utils/FolderContents.h"
#include "core/HostPath.h"
#include "utils/MenuWordTables.h"

namespace Tessor::page {

using schema::DpfHwControl;
using schema::DpfStateControl;

namespace {

// The captions are UTF-8 literals, so they are converted explicitly rather than through the
// default narrow-string conversion.
QString utf8(const char* text) { return QString::fromUtf8(text); }

constexpr char LOGO_LABEL[] = "开机图片位置:";

// A profile key, a caption and a pointer to a bool member. With these, one loop fills every switch
// and one handler stores any of them, picking the field by row index.
struct SwitchRow {
    const char* key;
    const char* caption;
    bool DpfStateControl::*field;
};

// Row i belongs to the checkbox IDC_SWITCH[i], so this order must match that id table.
const SwitchRow kSwitches[PageDpfControlSetting::SWITCHES] = {
    {"SlideEn", "是否自动切换图片", &DpfStateControl::SlideEn},
    {"AutoUsbEn", "是否自动连接USB", &DpfStateControl::AutoUsbEn},
    {"OsdEn", "是否显示OSD", &DpfStateControl::OsdEn},
    {"AlarmEn", "是否使用闹钟", &DpfStateControl::AlarmEn},
    {"BeepEn", "是否有按键音", &DpfStateControl::BeepEn},
    {"KeyStartEn", "是否使用长按开机", &DpfStateControl::KeyStartEn},
    {"KeyUpDnSwEn", "是否按键左右交换", &DpfStateControl::KeyUpDnSwEn},
    {"KeyWatchSwEn", "是否秒表按键左右交换", &DpfStateControl::KeyWatchSwEn},
};

// A slider, the read-only edit that echoes its value, the profile key, a pointer to a byte field
// of DpfHwControl, and the range applied in OnInitDialog.
struct SliderRow {
    int slider;
    int edit;
    const char* key;
    const char* label;
    uint8_t DpfHwControl::*field;
    int minimum;
    int maximum;
};

// Both maxima, 16 and 200, fit the uint8_t field each slider writes.
const SliderRow kSliders[] = {
    {PageDpfControlSetting::IDC_MOVIE_LEN_SLIDER, 1259, "LogoMovieLen", "开机动画图片数:", &DpfHwControl::LogoMovieLen, 2, 16},
    {PageDpfControlSetting::IDC_LOGO_TIME_SLIDER, 1266, "LogoVal", "开机画面时间:", &DpfHwControl::LogoVal, 0, 200},
};

// The main menu's entries in fixed order; the exit entry is always shown.
utils::MenuItemRecord g_mainMenuItems[] = {
    {1, 1, L"时钟菜单", L"时钟菜单"}, {1, 2, L"图片菜单", L"图片菜单"}, {1, 3, L"电子书菜单", L"电子书菜单"},
    {1, 4, L"设置菜单", L"设置菜单"}, {1, 5, L"退出菜单", L"退出菜单"},
};

// One coordinate box: item selects which coordinate record it edits, and left selects Left or Top
// within that record.
struct PositionRow {
    int upDown;
    int edit;
    const char* key;
    const char* label;
    int item;   // 4 time, 5 date
    bool left;  // X (left) or Y (top)
    int maximum;  // set by the preview: the text stays on the screen
};

using R = DpfResourceBitmaps;
// These maxima come from the digit cell sizes. OnInitDialog narrows each box from the 0..127 set
// in buildControls to 1..maximum.
const PositionRow kPositions[] = {
    {PageDpfControlSetting::IDC_TIME_X, 1272, "ClockRowMin", "时间X坐标:", 4, true,
     2 * (63 - R::SMALL_CELL.width()) - 5 * R::LARGE_CELL.width()},
    {PageDpfControlSetting::IDC_TIME_Y, 1275, "ClockColMin", "时间Y坐标:", 4, false, 126 - R::LARGE_CELL.height()},
    {PageDpfControlSetting::IDC_DATE_X, 1015, "DateRowMin", "日期X坐标:", 5, true, 126 - 15 * R::SMALL_CELL.width()},
    {PageDpfControlSetting::IDC_DATE_Y, 1016, "DateColMin", "日期Y坐标:", 5, false, 142 - R::SMALL_CELL.height()},
};

}  // namespace

PageDpfControlSetting::PageDpfControlSetting(QWidget* parent) : PageConfig("DpfControlSettingTab", parent)
{
    // clock and chooseFolder are replaceable members. The preview takes its time from clock, and
    // both folder buttons take their folder from chooseFolder, which yields an empty string when
    // the dialog is cancelled.
    clock = [] { return QDateTime::currentDateTime(); };
    chooseFolder = [this] {
        CDlgGetPath dialog(this);
        return dialog.DoModal() == mfc::IDOK ? dialog.getPath() : QString();
    };
    // The editor exists before any widget, but its lists are filled only in OnInitDialog, once the
    // frame settings are known.
    m_mainMenu = std::make_unique<DpfMenuEditor>(
        DpfMenuDescription{0, g_mainMenuItems, 5, {0, 1, 2, 3, 5}, {0, 1, 2, 3}, -1});
    buildControls();
}

// Creates and lays out the widgets and connects their signals, but loads no values; m_dpfConfig is
// still unset here.
void PageDpfControlSetting::buildControls()
{
    auto* layout = new QGridLayout(this);
    auto* switches = new QGroupBox(utf8("开关设置"), this);
    auto* switchLayout = new QGridLayout(switches);
    for (int i = 0; i < SWITCHES; ++i) {
        auto* box = new QCheckBox(utf8(kSwitches[i].caption), switches);
        // Registering the id is what lets GetDlgItem find this box in OnInitDialog and
        // OnSwitchClicked.
        addControl(IDC_SWITCH[size_t(i)], box);
        // Two checkboxes per row: eight switches fill rows 0 to 3, which is why the combos start
        // at row SWITCHES / 2 = 4.
        switchLayout->addWidget(box, i / 2, i % 2);
        connect(box, &QCheckBox::clicked, this, [this, i] { OnSwitchClicked(i); });
    }
    const struct {
        int id;
        const char* label;
    } combos[] = {{IDC_DATE_MODE, "数字年月日模式:"}, {IDC_LANGUAGE, "数码相框语言设置:"},
                  {IDC_STOPWATCH, "秒表精度设置:"},   {IDC_KEY_PIN, "按键管脚分配种类:"},
                  {IDC_STARTUP, "开机界面设置:"}};
    int line = SWITCHES / 2;
    for (const auto& combo : combos) {
        auto* box = new QComboBox(switches);
        addControl(combo.id, box);
        switchLayout->addWidget(new QLabel(utf8(combo.label), switches), line, 0);
        switchLayout->addWidget(box, line++, 1);
        const int id = combo.id;
        // activated is raised only by the operator's choice, so filling the combo in OnInitDialog
        // stores nothing.
        connect(box, &QComboBox::activated, this, [this, id] { OnComboChanged(id); });
    }
    for (const SliderRow& row : kSliders) {
        auto* slider = new QSlider(Qt::Horizontal, switches);
        slider->setMinimumWidth(120);
        auto* edit = new QLineEdit(switches);
        edit->setReadOnly(true);
        addControl(row.slider, slider);
        addControl(row.edit, edit);
        switchLayout->addWidget(new QLabel(utf8(row.label), switches), line, 0);
        switchLayout->addWidget(edit, line, 1);
        switchLayout->addWidget(slider, line++, 2);
        const int id = row.slider;
        // valueChanged is also raised by programmatic changes. That is why OnInitDialog blocks it
        // around setRange, and why OnSliderMoved checks m_dpfConfig.
        connect(slider, &QSlider::valueChanged, this, [this, id] { OnSliderMoved(id); });
    }
    layout->addWidget(switches, 0, 0);

    auto* positions = new QGroupBox(utf8("数码相框高级设置"), this);
    auto* positionLayout = new QGridLayout(positions);
    line = 0;
    for (const PositionRow& row : kPositions) {
        auto* box = new mfc::UpDownEdit(positions);
        box->setRange(0, 127);
        addControl(row.upDown, box);
        // The same spin box is registered under both the up-down id and the edit id, so either id
        // reaches it.
        addControl(row.edit, box);
        positionLayout->addWidget(new QLabel(utf8(row.label), positions), line, 0);
        positionLayout->addWidget(box, line++, 1);
        const int id = row.upDown;
        // Also raised when OnInitDialog fills the box. By then m_dpfConfig is set, so the handler
        // redraws the preview and stores the value.
        connect(box, &QSpinBox::valueChanged, this, [this, id] { OnPositionChanged(id); });
    }
    auto* previewBox = new QGroupBox(utf8("数字时钟预览"), positions);
    auto* previewLayout = new QGridLayout(previewBox);
    m_preview = new QLabel(previewBox);
    // The label is square, one screen side per dimension, matching the image drawClockPreview
    // returns.
    m_preview->setFixedSize(pelt::DPF_SCREEN_SIZE, pelt::DPF_SCREEN_SIZE);
    previewLayout->addWidget(m_preview);
    // The preview spans every position row in the column beside them.
    positionLayout->addWidget(previewBox, 0, 2, line, 1);
    layout->addWidget(positions, 0, 1);

    auto* menu = new QGroupBox(utf8("主菜单定制"), this);
    auto* menuLayout = new QGridLayout(menu);
    m_checks = new QListWidget(menu);
    m_order = new QListWidget(menu);
    // Dragging reorders the rows, and the model's rowsMoved signal carries the new order to
    // OnLbnKillfocusMainOrder.
    m_order->setDragDropMode(QAbstractItemView::InternalMove);
    auto* exit = new QComboBox(menu);
    addControl(IDC_MAIN_MENU, m_checks);
    addControl(IDC_MAIN_ORDER, m_order);
    addControl(IDC_MAIN_EXIT, exit);
    menuLayout->addWidget(m_checks, 0, 0, 1, 2);
    menuLayout->addWidget(m_order, 0, 2);
    menuLayout->addWidget(new QLabel(utf8("退出模式:"), menu), 1, 0);
    menuLayout->addWidget(exit, 1, 1);
    layout->addWidget(menu, 1, 0);
    // Adding items and setting their check state raises itemChanged too; m_filling keeps those
    // refills from being taken as the operator's edits.
    connect(m_checks, &QListWidget::itemChanged, this, [this] {
        if (!m_filling) {
            OnClbnChkchangeMainMenu();
        }
    });
    connect(m_order->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        if (!m_filling) {
            OnLbnKillfocusMainOrder();
        }
    });
    connect(exit, &QComboBox::activated, this, [this] { OnCbnSelchangeMainExit(); });

    auto* logo = new QGroupBox(utf8("LOGO设置"), this);
    auto* logoLayout = new QGridLayout(logo);
    const struct {
        int edit;
        int button;
        const char* label;
        void (PageDpfControlSetting::*handler)();
    } folders[] = {{IDC_LOGO_PATH, IDC_LOGO_BROWSE, LOGO_LABEL, &PageDpfControlSetting::OnBnClickedBrowseLogo},
                   {IDC_MOVIE_PATH, IDC_MOVIE_BROWSE, "开机动画图片文件夹:",
                    &PageDpfControlSetting::OnBnClickedBrowseMovieFolder},
                   {IDC_PHOTO_PATH, IDC_PHOTO_BROWSE, "初始化图片文件夹:",
                    &PageDpfControlSetting::OnBnClickedBrowsePhotoFolder}};
    line = 0;
    for (const auto& folder : folders) {
        auto* edit = new QLineEdit(logo);
        edit->setReadOnly(true);
        auto* button = new QPushButton(utf8("．．．"), logo);
        addControl(folder.edit, edit);
        addControl(folder.button, button);
        logoLayout->addWidget(new QLabel(utf8(folder.label), logo), line, 0);
        logoLayout->addWidget(edit, line, 1);
        logoLayout->addWidget(button, line++, 2);
        const auto handler = folder.handler;
        // Each button calls its own member through the stored member-function pointer.
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    }
    layout->addWidget(logo, 1, 1);
}

// The position controls are UpDownEdit boxes, reached through their QSpinBox interface.
QSpinBox* PageDpfControlSetting::upDown(int id) const { return static_cast<QSpinBox*>(GetDlgItem(id)); }

// The work folder is converted to the system's code page and joined with a backslash. For example,
// a work folder "D:\w" and relative "Photo" give "D:\w\Photo", while an empty work folder leaves
// the relative path unchanged.
std::string PageDpfControlSetting::workPath(const std::string& relative) const
{
    const std::string workDir = CodePage::fromUtf8(holder->getWorkDir());
    return workDir.empty() ? relative : workDir + "\\" + relative;
}

bool PageDpfControlSetting::OnInitDialog()
{
    // Must come first: every fill below and every handler raised by those fills reads m_dpfConfig.
    m_dpfConfig = holder->getConfigInfo()->getDpfConfig();
    // Profile values from the frame file's "DpfConfig" section, used with the settings' own values
    // when filling each control.
    m_values.readFrom(schema::UsbConfiguration::instance()->getDpfFileName(), "DpfConfig");
    const DpfStateControl* state = m_dpfConfig->getStateControl();
    // Each control shows its value as read; only the operator's change is stored.
    for (int i = 0; i < SWITCHES; ++i) {
        m_values.fill(static_cast<QCheckBox*>(GetDlgItem(IDC_SWITCH[size_t(i)])), (*state).*kSwitches[i].field,
                      kSwitches[i].key);
    }
    const struct {
        int id;
        const char* key;
        const utils::MenuOptionRecord* options;
        int selected;
    } combos[] = {{IDC_LANGUAGE, "LguageSel", utils::DpfLanguageOptions, state->LguageSel},
                  {IDC_STOPWATCH, "WatchMode", utils::DpfSecondsOptions, state->WatchMode ? 1 : 0},
                  {IDC_DATE_MODE, "DclkMode", utils::DpfDateOrderOptions, state->DclkMode},
                  {IDC_KEY_PIN, "KeyPinType", utils::DpfStyleOptions, state->KeyPinType}};
    for (const auto& combo : combos) {
        auto* box = static_cast<QComboBox*>(GetDlgItem(combo.id));
        for (const std::wstring& text : utils::optionTexts(combo.options)) {
            box->addItem(QString::fromStdWString(text));
        }
        m_values.fill(box, combo.selected, combo.key);
    }
    auto* startup = static_cast<QComboBox*>(GetDlgItem(IDC_STARTUP));
    for (const std::wstring& text : utils::startupOptionTexts()) {
        startup->addItem(QString::fromStdWString(text));
    }
    // The startup list is filled by index, and the code for each index is passed alongside so
    // LogoSel is matched by code.
    std::vector<int64_t> codes;
    for (int index = 0; index < startup->count(); ++index) {
        codes.push_back(utils::startupCodeOfIndex(index, 0));
    }
    m_values.fill(startup, state->LogoSel, "LogoSel", codes);
    SetDlgItemText(IDC_LOGO_PATH, utils::fromAnsi(m_dpfConfig->getStartPicPath()));
    SetDlgItemText(IDC_MOVIE_PATH, utils::fromAnsi(m_dpfConfig->getHome4Movie()));

    const DpfHwControl* hw = m_dpfConfig->getHwControl();
    for (const SliderRow& row : kSliders) {
        auto* slider = static_cast<QSlider*>(GetDlgItem(row.slider));
        {
            // Blocked so the clamping in setRange raises no OnSliderMoved before the stored value
            // is filled in.
            const QSignalBlocker quiet(slider);
            slider->setRange(row.minimum, row.maximum);
        }
        m_values.fill(slider, (*hw).*row.field, row.key);
        // The echo edit is set by hand because the fill above may have run with signals blocked or
        // with no change of value.
        SetDlgItemText(row.edit, QString::number(slider->value()));
    }
    // The positions as stored, bounded as the preview draws them.
    for (const PositionRow& row : kPositions) {
        const schema::ItemCoordinate* at = m_dpfConfig->getCoordinate(row.item);
        {
            const QSignalBlocker quiet(upDown(row.upDown));
            // Narrows the range; signals are blocked so a clamped value is not stored before the
            // fill.
            upDown(row.upDown)->setRange(1, row.maximum);
        }
        m_values.fill(upDown(row.upDown), row.left ? at->Left : at->Top, row.key);
    }

    m_mainMenu->rebuild(m_dpfConfig, 0);
    // Kept set while both lists are filled, so itemChanged and rowsMoved do not reach the
    // handlers.
    m_filling = true;
    for (size_t i = 0; i < m_mainMenu->checks().size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdWString(m_mainMenu->caption(int(i), 0)), m_checks);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_mainMenu->checks()[i] ? Qt::Checked : Qt::Unchecked);
    }
    for (const std::wstring& caption : m_mainMenu->order()) {
        m_order->addItem(QString::fromStdWString(caption));
    }
    m_filling = false;
    auto* exit = static_cast<QComboBox*>(GetDlgItem(IDC_MAIN_EXIT));
    exit->addItems({utf8("返回上一级"), utf8("退出到图片")});
    m_values.fill(exit, m_dpfConfig->getMenuCfg()->getMenuList(0)->getStyle(), "MainMenuExitStyle");
    // Reports the profile lines and main-menu entries that no control shows, as one combined
    // count.
    tellUnshown(this, m_values.unshownLines() + m_mainMenu->unshownEntries(m_dpfConfig, m_values));
    return true;
}

// Redrawn on each show so the preview's time is current; the window is resized only when this page
// sits inside another window.
void PageDpfControlSetting::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    refreshPreview();
    if (window() != this) {
        window()->resize(900, 610);
    }
}

// The stored value is taken through m_values with 0 as the default; any nonzero result sets the
// bool through the row's member pointer.
void PageDpfControlSetting::OnSwitchClicked(int index)
{
    const auto edit = schema::DpfConfig::lockEdits();
    (*m_dpfConfig->getStateControl()).*kSwitches[index].field = m_values.valueOr(GetDlgItem(IDC_SWITCH[size_t(index)]), 0) != 0;
}

void PageDpfControlSetting::OnComboChanged(int id)
{
    DpfStateControl* state = m_dpfConfig->getStateControl();
    const auto value = static_cast<int32_t>(m_values.valueOr(GetDlgItem(id), 0));
    {
        const auto edit = schema::DpfConfig::lockEdits();
        // Only five combos are connected to this handler, so the default case is always
        // IDC_STARTUP.
        switch (id) {
        case IDC_DATE_MODE:
            state->DclkMode = value;
            break;
        case IDC_LANGUAGE:
            state->LguageSel = value;
            break;
        case IDC_STOPWATCH:
            state->WatchMode = value != 0;
            break;
        case IDC_KEY_PIN:
            state->KeyPinType = value;
            break;
        default:
            state->LogoSel = value;
            break;
        }
    }
    // The preview stores the positions it bounds: an edit of its own.
    if (id == IDC_DATE_MODE) {
        refreshPreview();
    }
}

// Ignores slider moves until OnInitDialog has set the frame settings.
void PageDpfControlSetting::OnSliderMoved(int id)
{
    if (!m_dpfConfig) {
        return;
    }
    for (const SliderRow& row : kSliders) {
        if (row.slider == id) {
            auto* slider = static_cast<QSlider*>(GetDlgItem(id));
            // The echo edit shows the slider's raw value, while the stored byte comes from
            // m_values with that value as the fallback.
            SetDlgItemText(row.edit, QString::number(slider->value()));
            const auto edit = schema::DpfConfig::lockEdits();
            (*m_dpfConfig->getHwControl()).*row.field = static_cast<uint8_t>(m_values.valueOr(slider, slider->value()));
        }
    }
}

// The preview is redrawn from all four boxes before the changed one is stored. For example,
// IDC_DATE_Y finds row item 5 with left false, so it writes coordinate 5's Top.
void PageDpfControlSetting::OnPositionChanged(int id)
{
    if (!m_dpfConfig) {
        return;
    }
    refreshPreview();
    for (const PositionRow& row : kPositions) {
        if (row.upDown == id) {
            const auto edit = schema::DpfConfig::lockEdits();
            schema::ItemCoordinate* at = m_dpfConfig->getCoordinate(row.item);
            (row.left ? at->Left : at->Top) = static_cast<int32_t>(m_values.valueOr(upDown(id), upDown(id)->value()));
        }
    }
}

// Reads the four boxes rather than the stored coordinates, so the preview follows the boxes even
// before a value is stored.
void PageDpfControlSetting::refreshPreview()
{
    m_preview->setPixmap(QPixmap::fromImage(drawClockPreview(upDown(IDC_DATE_X)->value(), upDown(IDC_DATE_Y)->value(),
                                                             upDown(IDC_TIME_X)->value(), upDown(IDC_TIME_Y)->value())));
}

QImage PageDpfControlSetting::drawClockPreview(int dateX, int dateY, int timeX, int timeY)
{
    // Counts every draw.
    ++m_previews;
    QImage screen = R::frameScreen();
    QPainter painter(&screen);
    const QDateTime now = clock();
    // The time is drawn as five large cells, for example "09:41", with its top-left corner at
    // (timeX, timeY).
    R::drawCells(painter, timeX, timeY, now.toString("HH:mm"), R::largeDigits(), R::LARGE_CELL, ':');
    // Seconds start just after the five large cells, and are lowered by the large cell height
    // minus the small cell height, plus 16.
    R::drawCells(painter, timeX + 5 * R::LARGE_CELL.width(),
              timeY + R::LARGE_CELL.height() - R::SMALL_CELL.height() + 16, now.toString("ss"), R::smallDigits(),
              R::SMALL_CELL, '/', 16);
    const int order = static_cast<QComboBox*>(GetDlgItem(IDC_DATE_MODE))->currentIndex();
    // Date order index 1 gives month first, 2 gives day first, and any other index, including -1
    // for no selection, gives year first.
    const QString date = now.toString(order == 1 ? "MM/dd/yyyy" : order == 2 ? "dd/MM/yyyy" : "yyyy/MM/dd");
    R::drawCells(painter, dateX, dateY, date, R::smallDigits(), R::SMALL_CELL, '/');
    return screen;
}

// Check states are read in list order as 1 or 0. The editor works out the resulting order, and the
// order list is rebuilt from it under m_filling, before the sub-function numbers are refreshed
// from the new menu.
void PageDpfControlSetting::OnClbnChkchangeMainMenu()
{
    std::vector<int> checks;
    for (int i = 0; i < m_checks->count(); ++i) {
        checks.push_back(m_checks->item(i)->checkState() == Qt::Checked ? 1 : 0);
    }
    m_mainMenu->checksChanged(m_dpfConfig, checks, 0);
    m_filling = true;
    m_order->clear();
    for (const std::wstring& caption : m_mainMenu->order()) {
        m_order->addItem(QString::fromStdWString(caption));
    }
    m_filling = false;
    m_mainMenu->updateSubFunctions(m_dpfConfig);
}

// The captions are taken in their dragged order and given to the editor, which maps them back to
// entries; sub-function numbers follow the new order.
void PageDpfControlSetting::OnLbnKillfocusMainOrder()
{
    std::vector<std::wstring> order;
    for (int i = 0; i < m_order->count(); ++i) {
        order.push_back(m_order->item(i)->text().toStdWString());
    }
    m_mainMenu->orderChanged(m_dpfConfig, order, 0);
    m_mainMenu->updateSubFunctions(m_dpfConfig);
}

void PageDpfControlSetting::OnCbnSelchangeMainExit()
{
    m_mainMenu->setExitStyle(m_dpfConfig, static_cast<int>(m_values.valueOr(GetDlgItem(IDC_MAIN_EXIT), 0)));
}

void PageDpfControlSetting::OnBnClickedBrowseLogo()
{
    // The result is an empty string when the dialog is cancelled.
    const QString chosen = mfc::fileDialogService()->openFile(
        "BMP|*.bmp|JPEG|*.jpg|GIF|*.gif|PNG|*.png|TIF|*.tif|RLE|*.rle|DIB|*.dib|WMF|*.WMF|EMF|*.EMF|ICO|*.ico||", ".img");
    if (chosen.isEmpty()) {
        return;
    }
    // Kept in the photo-frame profile as given, or not taken.
    if (const QString why = textRefusal(chosen); !why.isEmpty()) {
        mfc::AfxMessageBox(fieldMessage(utf8(LOGO_LABEL), why));
        return;
    }
    SetDlgItemText(IDC_LOGO_PATH, chosen);
    const std::string source = utils::toAnsi(chosen);
    {
        const auto edit = schema::DpfConfig::lockEdits();
        m_dpfConfig->SetStartPicPath(source);
    }
    pelt::ConversionRecord record;
    // The chosen picture is converted into Logo.img inside the logo folder under the work folder.
    pelt::CBmpBin::HBMP2UsbData565(source, &record, workPath(std::string(utils::LogoFolder) + "\\Logo.img"), 1);
}

void PageDpfControlSetting::OnBnClickedBrowseMovieFolder()
{
    const QString chosen = chooseFolder();
    if (chosen.isEmpty()) {
        return;
    }
    SetDlgItemText(IDC_MOVIE_PATH, chosen);
    // At most LogoMovieLen pictures are converted, the slider's current value from 2 to 16.
    fillFolder(chosen, utils::MovieFolder, m_dpfConfig->getHwControl()->LogoMovieLen, schema::FILE_TYPE_MOVIE);
}

void PageDpfControlSetting::OnBnClickedBrowsePhotoFolder()
{
    const QString chosen = chooseFolder();
    if (chosen.isEmpty()) {
        return;
    }
    SetDlgItemText(IDC_PHOTO_PATH, chosen);
    // The limit is the frame's largest photo count.
    fillFolder(chosen, utils::PhotoFolder, int(m_dpfConfig->getMaxImagesCount()), schema::FILE_TYPE_PHOTO);
}

// Empties the target folder, then converts up to limit pictures in listing order. A limit of 0
// converts none.
void PageDpfControlSetting::fillFolder(const QString& folder, const char* target, int limit,
                                       schema::FILE_TYPE_T kind)
{
    const std::string targetFolder = workPath(target);
    utils::deleteFolderContents(targetFolder);
    std::string source = utils::toAnsi(folder);
    // A separator is added so entry names can be appended directly to the path.
    if (!source.empty() && source.back() != '/' && source.back() != '\\') {
        source += "\\";
    }
    std::vector<HostPath::Entry> entries;
    (void)HostPath::list(source, &entries);  // a folder that cannot be listed converts nothing
    int converted = 0;
    for (const HostPath::Entry& entry : entries) {
        if (converted >= limit) {
            break;
        }
        // Uses the last dot. For example, "a.b.jpg" has the extension ".jpg" and becomes
        // "a.b.img".
        const size_t dot = entry.name.rfind('.');
        if (entry.folder || dot == std::string::npos) {
            continue;
        }
        const std::string extension = entry.name.substr(dot);
        // The comparison is case-sensitive, so "X.JPG" is skipped.
        if (extension != ".jpg" && extension != ".bmp" && extension != ".gif") {
            continue;
        }
        pelt::ConversionRecord record;
        pelt::CBmpBin::HBMP2UsbData565(source + entry.name, &record,
                                       targetFolder + "\\" + entry.name.substr(0, dot + 1) + "img", 1);
        ++converted;  // a picture that fails to convert still counts
    }
    // The frame's list is the converted pictures, not the pictures chosen.
    const auto edit = schema::DpfConfig::lockEdits();
    (void)m_dpfConfig->_addFileList(kind);  // a folder that cannot be listed leaves the list empty
}

}  // namespace Tessor::page
