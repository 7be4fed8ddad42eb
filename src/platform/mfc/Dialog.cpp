/*
 * Builds dialogs from control templates and runs them, reaching each Qt widget through its dialog
 * id. The first dialog built installs one application-wide event filter. That filter offers each
 * key or mouse press to every CDialog between the receiver and its window, innermost first,
 * through PreTranslateMessage. createDialog lays out the controls and wires OK to EndDialog.
 * DoModal then shows the window and runs a local event loop, which EndDialog, the title bar's
 * close or Escape quit; m_modalLoop is non-null only while that loop runs. Timers map the dialog's
 * own ids onto Qt's, and OnInitDialog runs on the first show only.
 */
#include "platform/mfc/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QInputEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimerEvent>
#include <algorithm>
#include <vector>

#include "platform/mfc/GuiThread.h"
#include "platform/mfc/MessageBox.h"

namespace Tessor::mfc {

namespace {

// Hands key and mouse presses to the dialogs around their receiver, within
// its window, before delivery, once per press. The window system's press reaches the top-level
// window first, and Qt passes it on to the widget under the cursor or with
// the focus: the dialogs see it there. A press that widget leaves goes on to
// its parents (a mouse press as a copy with the same time and button); they
// have had it already.
class MessageFilter : public QObject {
public:
    using QObject::QObject;

    // Returning true consumes the press before Qt delivers it to the receiver; false lets delivery
    // go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The GUI queue's wake-ups are posted by other threads: their events
        // are left untouched here.
        if (isGuiWaker(watched)) {
            return false;
        }
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress) {
            return false;
        }
        // Only widgets are walked. A press still addressed to an object that is not a widget
        // passes untouched, and is seen again once Qt hands it to a widget.
        auto* receiver = qobject_cast<QWidget*>(watched);
        if (receiver == nullptr || passedOn(receiver, event)) {
            return false;
        }
        // The press is captured before the walk, because a dialog's handler may run a nested loop
        // whose own presses pass through this filter.
        const Press press = pressOf(receiver, event);
        bool taken = false;
        // A dialog window standing over a page keeps its presses from the
        // window below, which may drop keys such as Escape and Enter.
        for (QWidget* widget = receiver; widget != nullptr && !taken;
             widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
            // Dialogs are asked innermost first, and the first one that returns true ends the
            // walk, so outer dialogs never see that press.
            if (auto* dialog = dynamic_cast<CDialog*>(widget)) {
                taken = dialog->PreTranslateMessage(event);
            }
        }
        // A dialog may have opened a box whose own presses passed here
        // meanwhile.
        m_last = press;
        return taken;
    }

private:
    // The identity of one press. A copy Qt passes to a parent keeps the type, timestamp and key or
    // button, and arrives at one of the recorded parents, whose QPointers turn null if they are
    // destroyed.
    struct Press {
        QEvent::Type type = QEvent::None;
        quint64 timestamp = 0;
        int keyOrButton = 0;
        // The receiver's parents, which Qt may pass the press on to.
        std::vector<QPointer<QWidget>> parents;
    };

    // The key code for a key press, the button value for a mouse press. The type is compared
    // separately, so equal numbers from the two kinds never match.
    static int keyOrButton(QEvent* event)
    {
        if (event->type() == QEvent::KeyPress) {
            return static_cast<QKeyEvent*>(event)->key();
        }
        return static_cast<int>(static_cast<QMouseEvent*>(event)->button());
    }
    // The parent chain is recorded all the way up, past any window, since Qt may propagate that
    // far.
    static Press pressOf(QWidget* receiver, QEvent* event)
    {
        Press press{event->type(), static_cast<QInputEvent*>(event)->timestamp(), keyOrButton(event), {}};
        for (QWidget* parent = receiver->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            press.parents.emplace_back(parent);
        }
        return press;
    }
    // All four must match. Example: an Escape press with timestamp 5000 reaches a line edit, the
    // dialogs are asked, and the edit ignores it. Qt then sends the same press to the edit's
    // parent, which is in m_last.parents, so the dialogs are not asked twice.
    bool passedOn(QWidget* receiver, QEvent* event) const
    {
        return event->type() == m_last.type && static_cast<QInputEvent*>(event)->timestamp() == m_last.timestamp &&
               keyOrButton(event) == m_last.keyOrButton &&
               std::find(m_last.parents.begin(), m_last.parents.end(), receiver) != m_last.parents.end();
    }

    // Only the most recent outer press is remembered.
    Press m_last;
};

// The function-local static runs its initializer once per process, so every CDialog constructor
// may call this. A QCoreApplication must already exist.
void installMessageFilter()
{
    // The application owns it: it goes with the application.
    [[maybe_unused]] static MessageFilter* filter = [] {
        auto* f = new MessageFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(f);
        return f;
    }();
}

QWidget* makeControl(const ControlTemplate& description, QWidget* parent)
{
    const QString text = QString::fromUtf8(description.text);
    switch (description.kind) {
    case ControlKind::Button:
        return new QPushButton(text, parent);
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::Label:
        return new QLabel(text, parent);
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(description.kind == ControlKind::ReadOnlyEdit);
        return edit;
    }
    case ControlKind::DropDown:
    case ControlKind::ComboEdit: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(description.kind == ControlKind::ComboEdit);
        return combo;
    }
    case ControlKind::Progress:
        break;
    }
    return new QWidget(parent);
}

}  // namespace

CDialog::CDialog(QWidget* parent) : QWidget(parent)
{
    ASSERT_GUI_THREAD();
    installMessageFilter();
    // The templates' 9-point face: 12 pixels, narrow Latin letters, and the
    // CJK face for Chinese texts.
    QFont font;
    font.setFamilies({"DejaVu Sans", "WenQuanYi Micro Hei"});
    font.setStretch(QFont::SemiCondensed);
    font.setPixelSize(12);
    setFont(font);
}

// A second registration under the same id replaces the first in the map; the replaced widget stays
// a child of the dialog.
void CDialog::addControl(int id, QWidget* control)
{
    ASSERT_GUI_THREAD();
    m_controls[id] = control;
}

// Integer arithmetic truncates: 7 units give 21 / 2 = 10 pixels, and 100 units give 150.
int CDialog::dluToPixels(int units) { return units * 3 / 2; }

// Each control is registered through addControl, so GetDlgItem and the id-based setters find it.
void CDialog::createControls(std::span<const ControlTemplate> controls)
{
    for (const ControlTemplate& description : controls) {
        QWidget* control = makeControl(description, this);
        control->setGeometry(dluToPixels(description.x), dluToPixels(description.y), dluToPixels(description.cx), dluToPixels(description.cy));
        control->setVisible(!description.hidden);
        // Frames lie behind the controls they hold.
        if (description.kind == ControlKind::GroupBox) {
            control->lower();
        }
        addControl(description.id, control);
    }
}

// The controls are created before OK is wired, because onClicked does nothing when IDOK has no
// button yet. The fixed size keeps the window from being resized.
void CDialog::createDialog(std::span<const ControlTemplate> controls, int cx, int cy)
{
    setWindowFlags(Qt::Dialog);
    createControls(controls);
    setFixedSize(dluToPixels(cx), dluToPixels(cy));
    onClicked(IDOK, [this] { EndDialog(IDOK); });
}

// find is used rather than operator[], so a lookup of an unknown id never inserts a null entry.
QWidget* CDialog::GetDlgItem(int id) const
{
    auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

// QAbstractButton covers push buttons and check boxes alike. For an unknown id every qobject_cast
// receives null, and the call does nothing.
void CDialog::SetDlgItemText(int id, const QString& text)
{
    ASSERT_GUI_THREAD();
    QWidget* control = GetDlgItem(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setEditText(text);
    }
}

QString CDialog::GetDlgItemText(int id) const
{
    ASSERT_GUI_THREAD();
    QWidget* control = GetDlgItem(id);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    return QString();
}

void CDialog::SetDlgItemInt(int id, int value) { SetDlgItemText(id, QString::number(value)); }

// Each call adds another connection, so handlers for one id accumulate. Using the dialog as
// context drops them when it is destroyed. An id with no button discards the handler.
void CDialog::onClicked(int id, std::function<void()> handler)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        connect(button, &QAbstractButton::clicked, this, [handler = std::move(handler)] { handler(); });
    }
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    ASSERT_GUI_THREAD();
    if (QWidget* control = GetDlgItem(id)) {
        control->setEnabled(enable);
    }
}

void CDialog::ShowDlgItem(int id, bool show)
{
    ASSERT_GUI_THREAD();
    if (QWidget* control = GetDlgItem(id)) {
        control->setVisible(show);
    }
}

// Unknown ids and controls that are not buttons read as 0.
int CDialog::IsDlgButtonChecked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return button != nullptr && button->isChecked() ? 1 : 0;
}

// Any non-zero value checks the button; 2, for example, counts as checked.
void CDialog::CheckDlgButton(int id, int check)
{
    ASSERT_GUI_THREAD();
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        button->setChecked(check != 0);
    }
}

// m_modalLoop points at this stack loop only while exec runs. Clearing it afterwards turns
// closeEvent and keyPressEvent back to plain widget behaviour. If the loop ends without EndDialog,
// the result is 0.
int CDialog::DoModal()
{
    ASSERT_GUI_THREAD();
    QEventLoop loop;
    m_modalLoop = &loop;
    m_result = 0;
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec();
    m_modalLoop = nullptr;
    return m_result;
}

// The result is stored before the loop quits, so DoModal returns it. For a dialog without a modal
// loop, this only hides the window.
void CDialog::EndDialog(int result)
{
    ASSERT_GUI_THREAD();
    m_result = result;
    DestroyWindow();
    if (m_modalLoop) {
        m_modalLoop->quit();
    }
}

// An earlier timer with the same id is killed first, so an id never has two Qt timers running.
void CDialog::SetTimer(int id, int milliseconds)
{
    ASSERT_GUI_THREAD();
    KillTimer(id);
    m_timers[id] = startTimer(milliseconds);
}

void CDialog::KillTimer(int id)
{
    auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        killTimer(it->second);
        m_timers.erase(it);
    }
}

bool CDialog::PreTranslateMessage(QEvent*) { return false; }

// The widget and its controls survive for a later show, and m_created stays set, so OnInitDialog
// does not run again.
void CDialog::DestroyWindow() { hide(); }

// OnInitDialog's return value is ignored; it runs before the base class handles the show.
void CDialog::showEvent(QShowEvent* event)
{
    ASSERT_GUI_THREAD();
    if (!m_created) {
        m_created = true;
        OnInitDialog();
    }
    QWidget::showEvent(event);
}

// The event is ignored so Qt does not close the widget itself. EndDialog hides it and quits the
// loop with IDCANCEL.
void CDialog::closeEvent(QCloseEvent* event)
{
    if (m_modalLoop != nullptr) {
        event->ignore();
        EndDialog(IDCANCEL);
        return;
    }
    QWidget::closeEvent(event);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked off, so Enter on the numeric keypad, which arrives as
    // Key_Enter with KeypadModifier, still counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (m_modalLoop != nullptr && plain && event->key() == Qt::Key_Escape) {
        EndDialog(IDCANCEL);
        return;
    }
    // Outside a modal run, with modifiers, or for other keys, the base handler gets the press and
    // may pass it to the parent.
    if (m_modalLoop == nullptr || !plain || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A focused push button inside this dialog wins; otherwise OK is used. Enter is consumed even
    // when the chosen button is hidden or disabled and nothing is clicked.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button == nullptr || !isAncestorOf(button)) {
        button = qobject_cast<QPushButton*>(GetDlgItem(IDOK));
    }
    if (button != nullptr && button->isVisible() && button->isEnabled()) {
        button->click();
    }
}

// A timer is found by a linear search for Qt's id; timers not started through SetTimer go to the
// base class.
void CDialog::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, qtId] : m_timers) {
        if (qtId == event->timerId()) {
            OnTimer(id);
            return;
        }
    }
    QWidget::timerEvent(event);
}

}  // namespace Tessor::mfc
