/*
 * Keeps one record per line edit, added the first time any call names the edit, with the text it
 * showed, what it was filled with and why that cannot be shown whole. `watch` ties each edit's
 * signals to `cutTyped`, which limits what the operator's latest change put in, and to the
 * record's shown text. `fill` loads read bytes, `bytes` gives back those same bytes until the text
 * differs, and `unshownLines` gathers the refusals of edits still showing their filled text.
 */
#include "page/base/TextFields.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "page/base/TextEdit.h"
#include "platform/mfc/MessageBox.h"
#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using utils::MavikLang;

namespace {

// Sums the rule's weights of every character, 1 each when the rule has no weight function.
int weightOf(const TypingRule& rule, const QString& text)
{
    int weight = 0;
    for (const QChar c : text) {
        weight += rule.weight != nullptr ? rule.weight(c) : 1;
    }
    return weight;
}

}  // namespace

QString unshownMessage(const QStringList& lines)
{
    if (lines.isEmpty()) {
        return QString();
    }
    return MavikLang::text("These values cannot be shown whole, each is kept as read unless you change it:") + '\n' +
           lines.join('\n');
}

void tellUnshown(QObject* page, const QStringList& lines)
{
    if (const QString message = unshownMessage(lines); !message.isEmpty()) {
        // A zero timer runs the box once the event loop turns, after the page is up, and not at
        // all if `page` is gone by then.
        QTimer::singleShot(0, page, [message] { mfc::AfxMessageBox(message); });
    }
}

TextFields::Field& TextFields::field(const QLineEdit* edit)
{
    auto it = std::find_if(m_fields.begin(), m_fields.end(), [edit](const Field& f) { return f.edit == edit; });
    // A new record takes the edit's current text as shown, so a change before any fill is measured
    // against it.
    if (it == m_fields.end()) {
        Field& added = m_fields.emplace_back();
        added.edit = edit;
        added.shown = edit->text();
        return added;
    }
    return *it;
}

const TextFields::Field* TextFields::find(const QLineEdit* edit) const
{
    auto it = std::find_if(m_fields.begin(), m_fields.end(), [edit](const Field& f) { return f.edit == edit; });
    return it == m_fields.end() ? nullptr : &*it;
}

void TextFields::watch(QLineEdit* edit, TypingRule rule, std::function<void()> typed)
{
    field(edit).rule = rule;
    // The operator's change is told before the text's: the edit's text
    // before it is still the one kept.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit, typed = std::move(typed)] {
        cutTyped(edit, field(edit));
        if (typed) {
            typed();
        }
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit] { field(edit).shown = edit->text(); });
}

void TextFields::cutTyped(QLineEdit* edit, const Field& field)
{
    const QString& before = field.shown;
    const QString now = edit->text();
    // What the change put in lies between what it kept of the text's start
    // and of its end.
    const qsizetype most = std::min(before.size(), now.size());
    qsizetype head = 0;
    while (head < most && before[head] == now[head]) {
        ++head;
    }
    qsizetype tail = 0;
    // Bounded by `most - head` so the kept end never overlaps the kept start. Example: before
    // "abc", now "abXYc" gives head 2, tail 1, put "XY".
    while (tail < most - head && before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) {
        ++tail;
    }
    const QString put = now.mid(head, now.size() - head - tail);
    const QString kept = now.left(head) + now.right(tail);
    const TypingRule& rule = field.rule;
    // With limit 4 and weight 1 each, kept "abc" leaves room 1: X is taken, Y is refused, and the
    // edit shows "abXc" with the caret at 3.
    int room = rule.limit > 0 ? rule.limit - weightOf(rule, kept) : std::numeric_limits<int>::max();
    qsizetype taken = 0;
    for (; taken < put.size(); ++taken) {
        const QChar c = put[taken];
        const int weight = rule.weight != nullptr ? rule.weight(c) : 1;
        if ((rule.allowed != nullptr && !rule.allowed(c)) || weight > room) {
            break;
        }
        room -= weight;
    }
    // Half a character is none.
    if (taken > 0 && taken < put.size() && put[taken - 1].isHighSurrogate()) {
        --taken;
    }
    if (taken == put.size()) {
        return;
    }
    // The nested setText emits no textChanged; the pending textChanged handler reads edit->text(),
    // so shown still becomes the cut text.
    const QSignalBlocker quiet(edit);
    edit->setText(now.left(head) + put.left(taken) + now.right(tail));
    edit->setCursorPosition(static_cast<int>(head + taken));
    // setText clears the modified flag; it is set again because the change is still the
    // operator's.
    edit->setModified(true);
}

QString TextFields::fill(QLineEdit* edit, const std::string& bytes, const std::string& key, size_t fieldBytes)
{
    const QString text = utils::fromAnsi(bytes);
    edit->setText(text);
    Field& filled = field(edit);
    filled.shown = text;
    filled.isFilled = true;
    filled.filled = text;
    filled.bytes = bytes;
    filled.key = key;
    // Bytes that do not come back the same through the code page are reported before any refusal
    // of the text itself.
    filled.unshown = utils::toAnsi(text) != bytes ? MavikLang::text("The text holds bytes the code page cannot read!")
                                                  : textRefusal(text, fieldBytes);
    return filled.unshown;
}

bool TextFields::changed(const QLineEdit* edit) const
{
    const Field* shown = find(edit);
    // An edit never filled counts as changed, so its bytes come from its text.
    return shown == nullptr || !shown->isFilled || edit->text() != shown->filled;
}

std::string TextFields::bytes(const QLineEdit* edit) const
{
    return changed(edit) ? utils::toAnsi(edit->text()) : find(edit)->bytes;
}

QStringList TextFields::unshownLines() const
{
    QStringList lines;
    for (const Field& shown : m_fields) {
        if (!shown.unshown.isEmpty() && !changed(shown.edit)) {
            lines << fieldMessage(QString::fromStdString(shown.key), shown.unshown);
        }
    }
    return lines;
}

}  // namespace Tessor::page
