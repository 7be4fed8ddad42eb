/*
 * Shows message boxes through one process-wide, replaceable service, chosen on first use from the
 * environment: on-screen QMessageBox or a headless logger. AfxMessageBox takes the service under
 * its lock on the calling thread, then passes the show to askOnGui together with the box's
 * first-button answer. Both services log each box before answering. Screen boxes swap a text label
 * too tall for the screen for a scrolling pane.
 */
#include "platform/mfc/MessageBox.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CodePage.h"
#include "platform/mfc/GuiThread.h"
#include "platform/orrin/PlatformLog.h"

namespace Tessor::mfc {

namespace {

// g_service stays null until it is set or first requested, and is only touched under
// g_serviceMutex.
std::mutex g_serviceMutex;
std::shared_ptr<MessageBoxService> g_service;

// The low four bits select the buttons. MB_YESNO | MB_ICONEXCLAMATION is 0x34, and 0x34 & 0xF = 4
// gives IDYES; MB_OK gives IDOK.
int firstButton(unsigned type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; }

// Every box the operator is shown stands in the station's log as well, in
// the code page of the log's other texts.
void logBox(const QString& text, const QString& caption)
{
    PLATFORM_LOG(4, "Message box '%s': %s", CodePage::fromUtf8(caption.toStdString()).c_str(),
                 CodePage::fromUtf8(text.toStdString()).c_str());
}

}  // namespace

// If TESSOR_MESSAGE_BOX is set at all, it decides alone: any value but "log" means screen boxes,
// even under the offscreen platform.
bool isHeadless()
{
    const char* choice = std::getenv("TESSOR_MESSAGE_BOX");
    if (choice != nullptr) {
        return std::strcmp(choice, "log") == 0;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::strcmp(platform, "offscreen") == 0;
}

// The warning icon is used whatever icon flag is given. An empty caption becomes the application
// name, and every button set except Yes/No gets a single OK.
std::unique_ptr<QMessageBox> ScreenMessageBoxes::build(const QString& text, const QString& caption, unsigned type)
{
    const bool yesNo = (type & 0xF) == MB_YESNO;
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning,
                                             caption.isEmpty() ? QCoreApplication::applicationName() : caption, text,
                                             yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    scrollLongText(*box);
    return box;
}

void ScreenMessageBoxes::scrollLongText(QMessageBox& box)
{
    // The label is found by Qt's internal object name; if it, the grid or the screen is missing,
    // the box is left as built.
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QScreen* screen = box.screen();
    if (label == nullptr || grid == nullptr || screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The box grows no wider than the whole of a screen up to 1024 pixels,
    // else 480 less, at most 1000 (QMessageBox's own limit): the pane leaves
    // room within that for the icon and the margins. Two thirds of the
    // screen's height leave the buttons and the frame theirs.
    const int boxLimit = available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000);
    // Example: a 1920 by 1080 available area gives boxLimit min(1440, 1000) = 1000, width min(960,
    // 560, 900) = 560 and room 720. An 800 by 600 area gives width 400 and room 400.
    const int width = std::min({available.width() / 2, 560, boxLimit - 100});
    const int room = available.height() * 2 / 3;
    // A copy of the label is measured at the chosen width; if it fits, the unique_ptr deletes it
    // and the box is unchanged.
    auto pane = std::make_unique<QLabel>(label->text());
    pane->setTextFormat(label->textFormat());
    pane->setTextInteractionFlags(label->textInteractionFlags());
    pane->setWordWrap(true);
    if (pane->heightForWidth(width) <= room) {
        return;
    }
    auto* scroll = new QScrollArea(&box);
    scroll->setObjectName(LONG_TEXT_PANE);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of the pane.
    scroll->setWidget(pane.release());
    // The scroll bar's width is added so the text still wraps at `width` with the bar showing.
    scroll->setMinimumSize(width + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent), room);
    // The box keeps its own label, which sizes nothing once hidden.
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
    // The pane takes the label's exact grid cell and span.
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    label->hide();
    grid->addWidget(scroll, row, column, rows, columns);
}

// Boxes other than Yes/No return IDOK however they were closed. For Yes/No, anything but Yes,
// Escape included, answers IDNO.
int ScreenMessageBoxes::show(const QString& text, const QString& caption, unsigned type)
{
    logBox(text, caption);
    const int pressed = build(text, caption, type)->exec();
    if ((type & 0xF) != MB_YESNO) {
        return IDOK;
    }
    return pressed == QMessageBox::Yes ? IDYES : IDNO;
}

// A set non-zero answer is returned for every box type, even one without that button; setAnswer(0)
// restores the first-button default.
int HeadlessMessageBoxes::show(const QString& text, const QString& caption, unsigned type)
{
    logBox(text, caption);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.append(text);
    return m_answer != 0 ? m_answer : firstButton(type);
}

void HeadlessMessageBoxes::setAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answer = answer;
}

QStringList HeadlessMessageBoxes::texts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
}

// Only the kept texts are cleared; the answer set by setAnswer stays.
void HeadlessMessageBoxes::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts.clear();
}

// A null service makes the next messageBoxService call choose again from the environment.
void setMessageBoxService(std::shared_ptr<MessageBoxService> service)
{
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    g_service = std::move(service);
}

// The choice is made once and then kept, so later environment changes are ignored until the
// service is reset.
std::shared_ptr<MessageBoxService> messageBoxService()
{
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    if (!g_service) {
        if (isHeadless()) {
            g_service = std::make_shared<HeadlessMessageBoxes>();
        } else {
            g_service = std::make_shared<ScreenMessageBoxes>();
        }
    }
    return g_service;
}

// The lambda holds its own copy of the shared pointer, so replacing the service meanwhile does not
// affect this box.
int AfxMessageBox(const QString& text, unsigned type, const QString& caption)
{
    std::shared_ptr<MessageBoxService> service = messageBoxService();
    return askOnGui([=] { return service->show(text, caption, type); }, firstButton(type));
}

}  // namespace Tessor::mfc
