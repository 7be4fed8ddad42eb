/*
 * Paints a channel's progress control: the background colour, a bar filled from the left to
 * barFraction() of the width, and the state text over it. The setters only store state and call
 * update(), so paintEvent draws from the members alone. setProgressInfo turns a report into a
 * percentage and its text. The text is wrapped into as many 15-pixel lines as the height holds;
 * past that it is shortened and narrowed onto one line. Text containing the errors word is drawn
 * all red; otherwise the ranges colouredRanges() returns are redrawn in their colours over the
 * black text.
 */
#include "page/base/UProgressInfoCtrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "page/base/ChannelText.h"
#include "page/base/NarrowFont.h"
#include "platform/mfc/GuiThread.h"
#include "schema/base/UsbConfiguration.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using utils::MavikLang;

namespace {

// Inset of the text from the top-left corner. heightForLines and paintEvent use it as a margin on
// both sides.
const QPoint TEXT_ORIGIN(3, 3);
const mfc::COLORREF RED = 0x0000FF;
// Line pitch the layout counts on. The constructor picks a pixel size whose font height fits it,
// and the line-capacity test in paintEvent divides by it.
constexpr int FONT_CELL_HEIGHT = 15;

// A wrapped line as a character offset and count into the string it came from, so paintEvent can
// intersect it with coloured ranges by index.
struct TextSpan {
    int start;
    int length;
};

// The lines `text` takes in `font` within `width` pixels, broken between
// words where it can.
std::vector<TextSpan> wrapped(const QFont& font, const QString& text, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words, and inside a word only when that word alone is wider than the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<TextSpan> lines;
    layout.beginLayout();
    // Each line is given the full width. Only its start and length are kept, because paintEvent
    // places the lines itself at its own pitch.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

// True while the USB configuration's current function is the factory one. Only then do the empty
// and full bar flags take effect.
bool factoryMode()
{
    return schema::UsbConfiguration::instance()->getCurrentFunction() == schema::FUNCTION_FACTORY;
}

}  // namespace

UProgressInfoCtrl::UProgressInfoCtrl(QWidget* parent) : QWidget(parent)
{
    ASSERT_GUI_THREAD();
    // Looked up once; paintEvent searches the state text for it to switch to all-red drawing.
    m_errorsWord = MavikLang::text("errors");
    m_font.setFamilies({"DejaVu Sans Mono", "WenQuanYi Micro Hei"});
    m_font.setWeight(QFont::Light);
    m_font.setStretch(QFont::Unstretched);
    // The line is drawn in a font whose whole cell is 15 pixels high.
    for (int size = 15; size > 8; --size) {
        // Tries 15 down to 9 pixels and keeps the first size whose line height is at most 15. If
        // none fits, the size stays at 9.
        m_font.setPixelSize(size);
        if (QFontMetrics(m_font).height() <= FONT_CELL_HEIGHT) {
            break;
        }
    }
}

// Margins above and below plus one cell per line. For example, 2 lines give 2*3 + 2*15 = 36
// pixels, which paintEvent counts back as (36 - 6) / 15 = 2 lines.
int UProgressInfoCtrl::heightForLines(int lines) { return 2 * TEXT_ORIGIN.y() + lines * FONT_CELL_HEIGHT; }

void UProgressInfoCtrl::setProgressInfo(const Sptr<schema::ProgressInfo>& report)
{
    ASSERT_GUI_THREAD();
    // The mapped value is kept as a percentage: the total is fixed at 100, so barFraction() gives
    // value / 100.
    const int value = mapProgress(report->getStateId(), report->getCurrentProgress(), report->getTotalProgress());
    m_current = value;
    m_total = 100;
    m_stateText = progressStateText(*report, value);
    // A report's text has no shortenable piece, so one left by setStateText would no longer match
    // it.
    m_shortenable.clear();
    update();
}

void UProgressInfoCtrl::setStateText(const QString& text, const QString& shortenable)
{
    ASSERT_GUI_THREAD();
    m_stateText = text;
    m_shortenable = shortenable;
    update();
}

void UProgressInfoCtrl::setEmptyBar(bool empty)
{
    ASSERT_GUI_THREAD();
    m_emptyBar = empty;
    update();
}

void UProgressInfoCtrl::setFullBar(bool full)
{
    ASSERT_GUI_THREAD();
    m_fullBar = full;
    update();
}

const QString& UProgressInfoCtrl::getStateText() const
{
    ASSERT_GUI_THREAD();
    return m_stateText;
}

int UProgressInfoCtrl::getCurrent() const
{
    ASSERT_GUI_THREAD();
    return m_current;
}

int UProgressInfoCtrl::getTotal() const
{
    ASSERT_GUI_THREAD();
    return m_total;
}

bool UProgressInfoCtrl::isEmptyBar() const
{
    ASSERT_GUI_THREAD();
    return m_emptyBar;
}

bool UProgressInfoCtrl::isFullBar() const
{
    ASSERT_GUI_THREAD();
    return m_fullBar;
}

double UProgressInfoCtrl::barFraction() const
{
    ASSERT_GUI_THREAD();
    // A total of zero or less gives an empty bar instead of dividing by it.
    double fraction = m_total > 0 ? static_cast<double>(m_current) / m_total : 0.0;
    // Outside factory mode the flags are stored but ignored. Inside it, a set full flag wins over
    // empty because it is applied last.
    if (factoryMode()) {
        if (m_emptyBar) {
            fraction = 0.0;
        }
        if (m_fullBar) {
            fraction = 1.0;
        }
    }
    return std::clamp(fraction, 0.0, 1.0);
}

void UProgressInfoCtrl::paintEvent(QPaintEvent* /*event*/)
{
    ASSERT_GUI_THREAD();
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, mfc::fromColorRef(backgroundColour));
    // For example, a width of 250 at fraction 0.4 fills 100 pixels; the cast truncates.
    const int barWidth = static_cast<int>(client.width() * barFraction());
    painter.fillRect(QRect(client.left(), client.top(), barWidth, client.height()), mfc::fromColorRef(barColour));
    if (m_stateText.isEmpty()) {
        return;
    }
    const int room = client.width() - 2 * TEXT_ORIGIN.x();
    QString text = m_stateText;
    std::vector<TextSpan> lines = wrapped(m_font, text, room);
    QFont font = m_font;
    // Capacity is the inner height divided by the cell height, at least one. For example, a height
    // of 36 holds 2 lines, so a text wrapping into 3 takes the single-line path.
    if (static_cast<int>(lines.size()) > std::max(1, (client.height() - 2 * TEXT_ORIGIN.y()) / FONT_CELL_HEIGHT)) {
        // A text longer than the control has room for is drawn on one line,
        // narrower, its shortenable piece cut where that is not enough.
        text = shortenToFit(m_font, text, m_shortenable, room);
        font = narrowToFit(m_font, text, room);
        lines = {{0, static_cast<int>(text.size())}};
    }
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    // An empty errors word would match any text, so emptiness is checked first.
    const bool errors = !m_errorsWord.isEmpty() && text.contains(m_errorsWord);
    const std::vector<ColouredRange> ranges =
        errors ? std::vector<ColouredRange>()
               : colouredRanges(text, MavikLang::text("has been formatted"), MavikLang::text("do not format"));
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextSpan line = lines[i];
        // Baselines step by the drawing font's height, starting one ascent below the inset.
        const QPoint baseline = TEXT_ORIGIN + QPoint(0, metrics.ascent() + static_cast<int>(i) * metrics.height());
        painter.setPen(errors ? mfc::fromColorRef(RED) : QColor(Qt::black));
        painter.drawText(baseline, text.mid(line.start, line.length));
        for (const ColouredRange& range : ranges) {
            const int from = std::max(range.start, line.start);
            const int to = std::min(range.start + range.length, line.start + line.length);
            if (from >= to) {
                continue;
            }
            // The overdraw starts at the width of the line's text before the range, so it lands on
            // the characters already drawn in black.
            const int x = metrics.horizontalAdvance(text.mid(line.start, from - line.start));
            painter.setPen(mfc::fromColorRef(range.colour == TextColour::Red ? RED : markedColour));
            painter.drawText(baseline + QPoint(x, 0), text.mid(from, to - from));
        }
    }
}

// Ignoring the press lets Qt pass it on to the parent widget.
void UProgressInfoCtrl::mousePressEvent(QMouseEvent* event) { event->ignore(); }

}  // namespace Tessor::page
