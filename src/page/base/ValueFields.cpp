/*
 * Fills each kind of setting control with a value read for a key, and records per control how to
 * read back its state and the value it shows. Each fill overload sets the control under a
 * QSignalBlocker, then hands filled() three closures: a state string for change detection, the
 * shown value, and the reason used when the shown value differs from the one read. Later queries
 * compare the current state string with the one recorded at fill time, so a control the operator
 * has not touched keeps standing for the exact value read. A number the profile line writes in
 * another form than plain decimal is reported through the same record.
 */
#include "page/base/ValueFields.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <limits>

#include "page/base/TextEdit.h"
#include "platform/ini/Ini.h"
#include "usb/profile/BaseProfile.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using utils::MavikLang;

namespace {

// Reason text for a slider or spin box, naming the control's range, for example ending in "1-15".
QString outside(int minimum, int maximum)
{
    return QString("%1 %2-%3").arg(MavikLang::text("The value lies outside what the control shows:")).arg(minimum).arg(maximum);
}

// Values past an int are shown as none of its states.
std::optional<int> asInt(int64_t value)
{
    // A value beyond int gives no id, so no button is chosen rather than a truncated id matching
    // one.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

QString writtenIn(int64_t value, Digits digits)
{
    switch (digits) {
    case Digits::DECIMAL: break;
    // For example, 255 becomes "0xFF".
    case Digits::HEX_PREFIXED: return "0x" + QString::number(value, 16).toUpper();
    // Upper-case hex padded to at least four digits; for example, 255 becomes "00FF".
    case Digits::HEX: return QString::asprintf("%04llX", static_cast<long long>(value));
    }
    return QString::number(value);
}

}  // namespace

void ValueFields::readFrom(const std::string& fileName, const std::string& section)
{
    // An empty file name turns off the other-form check in writtenOtherwise.
    m_fileName = fileName;
    m_section = section;
}

QString ValueFields::filled(const QObject* control, const std::string& key, int64_t read,
                            std::function<QString()> state, std::function<std::optional<int64_t>()> shown,
                            const std::function<QString()>& why)
{
    Field* found = find(control);
    // Refilling a control reuses its record, so each control has at most one record and keeps its
    // place in fill order.
    Field& field = found != nullptr ? *found : m_fields.emplace_back();
    field.control = control;
    field.key = key;
    field.read = read;
    field.state = std::move(state);
    field.shown = std::move(shown);
    // Taken after the caller has set the control, so changed() stays false until the state moves
    // away from this one.
    field.filledState = field.state();
    field.byPage = false;
    // The line's form defaults to plain decimal and is replaced only when the profile writes the
    // value otherwise.
    field.written = QString::number(read);
    // For example, a list with entries {0, 5, 10} filled with 7 has no selection, shows no value,
    // and gets the list's reason. The other-form check runs only when the value itself is shown.
    field.unshown = field.shown() == std::optional<int64_t>(read) ? QString() : why();
    if (field.unshown.isEmpty()) {
        if (const std::optional<QString> other = writtenOtherwise(key, read)) {
            field.written = *other;
            field.unshown = otherForm();
        }
    }
    return field.unshown;
}

std::optional<QString> ValueFields::writtenOtherwise(const std::string& key, int64_t read) const
{
    if (m_fileName.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> written = schema::BaseProfile::writtenValue(m_fileName, m_section, key.c_str());
    // No line, or a line whose number differs from the value read, says nothing about the form of
    // this value.
    if (!written || IO::wholeNumber(*written) != read) {
        return std::nullopt;
    }
    // The reader takes the quotes off, the station writes none.
    if (IO::quotedValue(m_fileName, m_section, key)) {
        return QString::fromStdString("\"" + *written + "\"");
    }
    // Plain decimal is the station's own form. For example, read 16 written as "0x10" returns
    // "0x10", while written as "16" it returns none.
    if (*written == std::to_string(read)) {
        return std::nullopt;
    }
    return QString::fromStdString(*written);
}

QString ValueFields::otherForm() { return MavikLang::text("The number is written in another form than the station writes it!"); }

QString ValueFields::line(const std::string& key, const QString& written, const QString& why)
{
    // Formats the pair as key=written before fieldMessage adds the reason.
    return fieldMessage(QString("%1=%2").arg(QString::fromStdString(key), written), why);
}

QString ValueFields::unshownLine(const std::string& key, int64_t read, const QString& why) const
{
    const std::optional<QString> other = writtenOtherwise(key, read);
    // Nothing to report when the row can show the value and the profile writes it plainly.
    if (why.isEmpty() && !other) {
        return QString();
    }
    // Without a reason the line can only be about the form, so otherForm() supplies the text.
    return line(key, other.value_or(QString::number(read)), why.isEmpty() ? otherForm() : why);
}

QString ValueFields::fill(QComboBox* list, int64_t value, const std::string& key, std::vector<int64_t> entries)
{
    // No entries means entry n stands for value n, for each item the list holds now.
    if (entries.empty()) {
        for (int n = 0; n < list->count(); ++n) {
            entries.push_back(n);
        }
    }
    {
        const QSignalBlocker quiet(list);
        const auto entry = std::find(entries.begin(), entries.end(), value);
        // A value not among the entries leaves the list without a current item (index -1).
        list->setCurrentIndex(entry == entries.end() ? -1 : static_cast<int>(entry - entries.begin()));
    }
    return filled(
        list, key, value, [list] { return QString::number(list->currentIndex()); },
        [list, entries]() -> std::optional<int64_t> {
            const int index = list->currentIndex();
            // An index past the entries counts as no value, the same as -1.
            return index < 0 || index >= static_cast<int>(entries.size()) ? std::nullopt
                                                                         : std::optional<int64_t>(entries[size_t(index)]);
        },
        [] { return MavikLang::text("The value is no entry of the list!"); });
}

QString ValueFields::fill(QButtonGroup* group, int64_t value, const std::string& key)
{
    const std::optional<int> id = asInt(value);
    QAbstractButton* chosen = id ? group->button(*id) : nullptr;
    {
        // A group that keeps one button checked lets none go only so.
        const bool exclusive = group->exclusive();
        // Lifting exclusivity lets every button be set, and lets all be unchecked when no button
        // has the value's id. The group's setting is restored afterwards.
        group->setExclusive(false);
        for (QAbstractButton* button : group->buttons()) {
            const QSignalBlocker quiet(button);
            button->setChecked(button == chosen);
        }
        group->setExclusive(exclusive);
    }
    return filled(
        group, key, value, [group] { return QString::number(group->checkedId()); },
        [group]() -> std::optional<int64_t> {
            // checkedId() is -1 when no button is checked, which stands for no value.
            return group->checkedId() == -1 ? std::nullopt : std::optional<int64_t>(group->checkedId());
        },
        [] { return MavikLang::text("The value is no entry of the list!"); });
}

template <typename Ranged>
QString ValueFields::fillRanged(Ranged* control, int64_t value, const std::string& key)
{
    {
        const QSignalBlocker quiet(control);
        // The value is clamped into the range. For example, 20 on a 1..15 slider shows 15; the
        // shown value then differs from 20, so the range message is returned.
        control->setValue(static_cast<int>(std::clamp<int64_t>(value, control->minimum(), control->maximum())));
    }
    return filled(
        control, key, value, [control] { return QString::number(control->value()); },
        [control] { return std::optional<int64_t>(control->value()); },
        [control] { return outside(control->minimum(), control->maximum()); });
}

QString ValueFields::fill(QAbstractSlider* slider, int64_t value, const std::string& key)
{
    return fillRanged(slider, value, key);
}

QString ValueFields::fill(QSpinBox* box, int64_t value, const std::string& key) { return fillRanged(box, value, key); }

QString ValueFields::fill(QAbstractButton* box, int64_t value, const std::string& key)
{
    {
        const QSignalBlocker quiet(box);
        // Any non-zero value checks the box. For example, 2 shows checked, reads back as 1, and
        // gets the 0-or-1 message.
        box->setChecked(value != 0);
    }
    return filled(
        box, key, value, [box] { return QString::number(box->isChecked()); },
        [box] { return std::optional<int64_t>(box->isChecked() ? 1 : 0); },
        [] { return MavikLang::text("The value is neither 0 nor 1!"); });
}

QString ValueFields::fill(QLineEdit* edit, int64_t value, const std::string& key, Digits digits, int64_t unit)
{
    {
        const QSignalBlocker quiet(edit);
        // Integer division drops the remainder. For example, 1500 in units of 1000 shows "1",
        // reads back as 1000, and gets the whole-number message.
        edit->setText(writtenIn(value / unit, digits));
    }
    return filled(
        edit, key, value, [edit] { return edit->text(); },
        [edit, digits, unit]() -> std::optional<int64_t> {
            const std::optional<int64_t> number = parseNumber(edit->text(), digits);
            // A parsed number whose product with unit would leave int64_t counts as no value
            // instead of overflowing.
            if (!number || *number > std::numeric_limits<int64_t>::max() / unit ||
                *number < std::numeric_limits<int64_t>::min() / unit) {
                return std::nullopt;
            }
            return *number * unit;
        },
        [] { return MavikLang::text("The value is no whole number of what the edit shows!"); });
}

template <typename Fields>
auto* ValueFields::findIn(Fields& fields, const QObject* control)
{
    // One body serves both the const and non-const find; controls are matched by pointer and the
    // first match is returned.
    auto it = std::find_if(fields.begin(), fields.end(), [control](const Field& f) { return f.control == control; });
    return it == fields.end() ? nullptr : &*it;
}

const ValueFields::Field* ValueFields::find(const QObject* control) const { return findIn(m_fields, control); }

ValueFields::Field* ValueFields::find(const QObject* control) { return findIn(m_fields, control); }

bool ValueFields::changed(const QObject* control) const
{
    const Field* field = find(control);
    // An unfilled control counts as changed, so callers take its shown value rather than a
    // recorded read.
    return field == nullptr || field->state() != field->filledState;
}

void ValueFields::shownByPage(const QObject* control)
{
    // Only a state that differs from the filled one is adopted. It becomes the new reference, so
    // changed() turns false and value() yields the read value until the operator moves the control
    // again.
    if (Field* field = find(control); field != nullptr && field->state() != field->filledState) {
        field->filledState = field->state();
        field->byPage = true;
    }
}

bool ValueFields::showsFilled(const QObject* control) const
{
    const Field* field = find(control);
    // A state the page set is excluded, even though changed() is false for it.
    return field != nullptr && !field->byPage && !changed(control);
}

std::optional<int64_t> ValueFields::value(const QObject* control) const
{
    const Field* field = find(control);
    if (field == nullptr) {
        return std::nullopt;
    }
    // While the control is unchanged, the exact read value comes back even if the control could
    // only show a clamped or rounded one.
    return changed(control) ? field->shown() : std::optional<int64_t>(field->read);
}

QStringList ValueFields::unshownLines() const
{
    QStringList lines;
    for (const Field& field : m_fields) {
        // Fields the operator has changed drop out, because their unshowable value is no longer in
        // play. The rest are listed in fill order.
        if (!field.unshown.isEmpty() && !changed(field.control)) {
            lines << line(field.key, field.written, field.unshown);
        }
    }
    return lines;
}

}  // namespace Tessor::page
