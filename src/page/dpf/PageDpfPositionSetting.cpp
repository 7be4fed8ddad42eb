/*
 * Edits the screen positions of eight frame items, one X and one Y spin box each, with two live
 * previews of the frame screen. kItems ties each layout item to its control ids, range maxima,
 * profile key prefix and preview; loadPositions, run from OnInitDialog, reads the config and the
 * profile and narrows each range so previewed items stay on screen. Each spin-box change redraws
 * its preview while the page is visible and writes the value into the item's coordinate under the
 * config's edit lock. The previews draw from the spin boxes, not from the config.
 */
#include "page/dpf/PageDpfPositionSetting.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "page/dpf/DpfResourceBitmaps.h"
#include "page/base/TextFields.h"
#include "platform/mfc/UpDownEdit.h"
#include "platform/pelt/DeviceImage.h"
#include "schema/base/UsbConfiguration.h"
#include "utils/DpfImage.h"

namespace Tessor::page {

namespace {

struct ItemRow {
    const char* caption;
    const char* prefix;  // of its keys
    int item;  // layout item
    int xEdit, xUpDown, xMaximum;
    int yEdit, yUpDown, yMaximum;
    PageDpfPositionSetting::Preview preview;
};

// In the order the positions are loaded.
const ItemRow kItems[PageDpfPositionSetting::ITEMS] = {
    {"电池图标位置配置", "Pwr", 2, 1281, 1282, 127, 1284, 1285, 127, PageDpfPositionSetting::TIME_PREVIEW},
    {"OSD图标位置配置", "OSD", 0, 1287, 1038, 127, 1289, 1039, 127, PageDpfPositionSetting::NO_PREVIEW},
    {"闹钟数字显示位置", "AlarmNum", 6, 1015, 1040, 127, 1016, 1041, 127, PageDpfPositionSetting::TIME_PREVIEW},
    {"闹钟图标显示位置", "Alarm", 1, 1017, 1042, 127, 1018, 1043, 127, PageDpfPositionSetting::TIME_PREVIEW},
    {"万年历年月显示位置", "Carl", 8, 1021, 1046, 45, 1022, 1047, 22, PageDpfPositionSetting::DATE_PREVIEW},
    {"图片数字显示位置", "PState", 3, 1019, 1044, 112, 1020, 1045, 120, PageDpfPositionSetting::TIME_PREVIEW},
    {"万年历日期显示位置", "CarlDate", 9, 1023, 1048, 112, 1024, 1049, 120, PageDpfPositionSetting::DATE_PREVIEW},
    {"动画窗口显示位置", "Movie", 7, 1025, 1050, 64, 1026, 1051, 100, PageDpfPositionSetting::NO_PREVIEW},
};

// Falls back to the first row for an item not in the table, so callers always get a row.
const ItemRow& rowOf(int item)
{
    for (const ItemRow& row : kItems) {
        if (row.item == item) {
            return row;
        }
    }
    return kItems[0];
}

// Sample text for the picture number: both its bound and its preview use its size in the page
// font.
const char kPictureNumber[] = "100/100";

}  // namespace

PageDpfPositionSetting::PageDpfPositionSetting(QWidget* parent) : PageConfig("DpfPositionSettingTab", parent)
{
    clock = [] { return QDateTime::currentDateTime(); };
    auto* layout = new QGridLayout(this);
    int index = 0;
    for (const ItemRow& row : kItems) {
        auto* box = new QGroupBox(QString::fromUtf8(row.caption), this);
        auto* boxLayout = new QGridLayout(box);
        for (const bool x : {true, false}) {
            auto* upDown = new mfc::UpDownEdit(box);
            upDown->setRange(0, 127);
            // One spin box is registered under both the up-down id and the edit id, so either id
            // finds it; its 0 to 127 range holds until loadPositions narrows it.
            addControl(x ? row.xUpDown : row.yUpDown, upDown);
            addControl(x ? row.xEdit : row.yEdit, upDown);
            boxLayout->addWidget(new QLabel(QString::fromUtf8(x ? "图标X坐标:" : "图标Y坐标:"), box), x ? 0 : 1, 0);
            boxLayout->addWidget(upDown, x ? 0 : 1, 1);
            const int item = row.item;
            connect(upDown, &QSpinBox::valueChanged, this, [this, item, x] { OnPositionChanged(item, x); });
        }
        // Four boxes per column in columns 1 and 2, e.g. index 5 goes to row 1, column 2; column 0
        // holds the two previews.
        layout->addWidget(box, index % 4, 1 + index / 4);
        ++index;
    }
    m_timePreview = new QLabel(this);
    m_datePreview = new QLabel(this);
    for (QLabel* preview : {m_timePreview, m_datePreview}) {
        preview->setFixedSize(pelt::DPF_SCREEN_SIZE, pelt::DPF_SCREEN_SIZE);
    }
    layout->addWidget(m_timePreview, 0, 0, 2, 1);
    layout->addWidget(m_datePreview, 2, 0, 2, 1);
}

QSpinBox* PageDpfPositionSetting::upDown(int item, bool x) const
{
    const ItemRow& row = rowOf(item);
    return static_cast<QSpinBox*>(GetDlgItem(x ? row.xUpDown : row.yUpDown));
}

int PageDpfPositionSetting::value(int item, bool x) const { return upDown(item, x)->value(); }

bool PageDpfPositionSetting::OnInitDialog()
{
    loadPositions();
    return true;
}

void PageDpfPositionSetting::loadPositions()
{
    m_dpfConfig = holder->getConfigInfo()->getDpfConfig();
    m_values.readFrom(schema::UsbConfiguration::instance()->getDpfFileName(), "DpfConfig");
    for (const ItemRow& row : kItems) {
        const schema::ItemCoordinate* at = m_dpfConfig->getCoordinate(row.item);
        for (const bool x : {true, false}) {
            QSpinBox* box = upDown(row.item, x);
            // A preview keeps its items on the screen.
            const std::optional<int> bound = previewBound(row.item, x);
            {
                // The blocker keeps range clamping from raising valueChanged, which would
                // overwrite the stored coordinate before it is read into the box.
                const QSignalBlocker quiet(box);
                const int maximum = x ? row.xMaximum : row.yMaximum;
                // A bounded item ranges from 1 to the smaller of its bound and table maximum, e.g.
                // item 3's X runs from 1 to min(126 − text width, 112); unbounded items run from 0
                // to the table maximum.
                box->setRange(bound ? 1 : 0, bound ? std::min(*bound, maximum) : maximum);
            }
            // X fills from Left under the prefix plus RowMin, Y from Top under ColMin, e.g.
            // PStateRowMin for item 3's X.
            m_values.fill(box, x ? at->Left : at->Top, std::string(row.prefix) + (x ? "RowMin" : "ColMin"));
        }
    }
    tellUnshown(this, m_values.unshownLines());
}

std::optional<int> PageDpfPositionSetting::previewBound(int item, bool x) const
{
    using R = DpfResourceBitmaps;
    // Bounds follow each item's drawn size in the previews; items 0 and 7 are not previewed and
    // get no bound.
    const QSize number = QFontMetrics(font()).size(0, kPictureNumber);
    // The date is drawn as one small cell per character of yyyy/MM/dd, ten in all.
    const int dateWidth = static_cast<int>(QString("yyyy/MM/dd").size()) * R::SMALL_CELL.width();
    switch (item) {
    case 3: return x ? 126 - number.width() : 126 - number.height();
    case 2: return x ? 126 - R::ICON_CELL.width() : 133 - R::ICON_CELL.height();
    // Item 6 draws HH:mm, five large cells wide.
    case 6: return x ? 126 - 5 * R::LARGE_CELL.width() : 126 - R::LARGE_CELL.height();
    case 1: return x ? 126 - R::ICON_CELL.width() : 126 - (R::ICON_CELL.height() - 7);
    case 8: return x ? 7 * (18 - R::CALENDAR_CELL.width()) : 106 - 5 * R::CALENDAR_CELL.height();
    // Small digits are drawn in the top 16 rows of their cells.
    case 9: return x ? 126 - dateWidth : 128 - 16;
    default: return std::nullopt;
    }
}

void PageDpfPositionSetting::showEvent(QShowEvent* event)
{
    PageConfig::showEvent(event);
    // Both previews are drawn on each show, so changes skipped while the page was hidden still
    // appear.
    m_datePreview->setPixmap(QPixmap::fromImage(drawDatePreview()));
    m_timePreview->setPixmap(QPixmap::fromImage(drawTimePreview()));
    if (window() != this) {
        window()->resize(850, 635);
    }
}

void PageDpfPositionSetting::OnPositionChanged(int item, bool x)
{
    if (!m_dpfConfig) {
        return;
    }
    const ItemRow& row = rowOf(item);
    // Only the affected preview is redrawn, and only while the page is visible.
    if (row.preview == TIME_PREVIEW && isVisible()) {
        m_timePreview->setPixmap(QPixmap::fromImage(drawTimePreview()));
    } else if (row.preview == DATE_PREVIEW && isVisible()) {
        m_datePreview->setPixmap(QPixmap::fromImage(drawDatePreview()));
    }
    // The lock lives until the function returns and covers the write; valueOr falls back to the
    // box's own value.
    const auto edit = schema::DpfConfig::lockEdits();
    schema::ItemCoordinate* at = m_dpfConfig->getCoordinate(item);
    (x ? at->Left : at->Top) = static_cast<int32_t>(m_values.valueOr(upDown(item, x), value(item, x)));
}

// Each preview draws its items where their controls show them.
QImage PageDpfPositionSetting::drawTimePreview()
{
    ++m_timePreviews;
    using R = DpfResourceBitmaps;
    const QSize number = QFontMetrics(font()).size(0, kPictureNumber);
    QImage screen = R::frameScreen();
    QPainter painter(&screen);
    painter.setFont(font());
    // Item 3's text fills a rectangle of its measured size at the item's position; items 2 and 1
    // take icon cells (1, 7) and (4, 7), and item 6 the clock's HH:mm in large digits.
    painter.drawText(QRect(QPoint(value(3, true), value(3, false)), number), kPictureNumber);
    painter.drawImage(value(2, true), value(2, false), R::cell(R::icons(), R::ICON_CELL, 1, 7));
    painter.drawImage(value(1, true), value(1, false), R::cell(R::icons(), R::ICON_CELL, 4, 7));
    R::drawCells(painter, value(6, true), value(6, false), clock().toString("HH:mm"), R::largeDigits(), R::LARGE_CELL,
                 ':');
    return screen;
}

QImage PageDpfPositionSetting::drawDatePreview()
{
    ++m_datePreviews;
    using R = DpfResourceBitmaps;
    const QString date = clock().date().toString("yyyy/MM/dd");
    QImage screen = R::frameScreen();
    QPainter painter(&screen);
    const QDate today = clock().date();
    // Year-month: the month's cell, then the year's.
    painter.drawImage(value(8, true), value(8, false), R::cell(R::calendar(), R::CALENDAR_CELL, today.month() - 1));
    painter.drawImage(value(8, true) + R::CALENDAR_CELL.width(), value(8, false),
                      R::cell(R::calendar(), R::CALENDAR_CELL, 12 + (today.year() - 2000) % 20));
    // The full date goes at item 9's position in small digits.
    R::drawCells(painter, value(9, true), value(9, false), date, R::smallDigits(), R::SMALL_CELL, '/');
    return screen;
}

}  // namespace Tessor::page
