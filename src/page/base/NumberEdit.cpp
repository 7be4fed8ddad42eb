/*
 * Reads, range-checks and reports numbers typed into dialog edits. parseNumber turns the text into
 * a value. takeNumber and takeClampedNumber fetch an edit's text, check it against a NumberRange
 * (often one from keyRange), and show rangeMessage when the check fails.
 */
#include "page/base/NumberEdit.h"

#include <algorithm>
#include <cstring>

#include "page/base/TextEdit.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/Assert.h"
#include "usb/profile/BaseProfile.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

namespace {

bool isDigit(QChar c, int base)
{
    // Only ASCII digits count, plus the letters a to f in either case when the base is 16.
    const char16_t unit = c.unicode();
    return (unit >= '0' && unit <= '9') || (base == 16 && ((unit >= 'a' && unit <= 'f') || (unit >= 'A' && unit <= 'F')));
}

}  // namespace

NumberRange keyRange(const schema::profile_t& table, const char* key)
{
    const schema::profile_entry_t* end = table.entries + table.count;
    // Only integer entries match, and the first one with the key wins.
    const schema::profile_entry_t* entry = std::find_if(table.entries, end, [key](const schema::profile_entry_t& e) {
        return e.type == schema::PROFILE_INT && std::strcmp(e.key, key) == 0;
    });
    TESSOR_ASSERT(entry != end);
    return {entry->min, entry->max};
}

std::optional<int64_t> parseNumber(const QString& text, Digits digits)
{
    QString number = text.trimmed();
    int base = digits == Digits::HEX ? 16 : 10;
    // With HEX_PREFIXED, "0x1F" is read as hexadecimal 1F; without the prefix the text stays
    // decimal.
    if (digits == Digits::HEX_PREFIXED && number.startsWith("0x", Qt::CaseInsensitive)) {
        number.remove(0, 2);
        base = 16;
    }
    // Qt alone would take a sign, or a "0x" before hexadecimal digits.
    const bool signedDecimal = base == 10 && (number.startsWith('-') || number.startsWith('+'));
    const QString written = signedDecimal ? number.mid(1) : number;
    // Every character must be a digit of the base, so "12a", "1 2" or a signed hexadecimal number
    // all give none.
    const bool allDigits =
        !written.isEmpty() && std::all_of(written.begin(), written.end(), [base](QChar c) { return isDigit(c, base); });
    bool read = false;
    // toLongLong reports a value beyond 64 bits through `read`, which then gives none.
    const int64_t value = allDigits ? number.toLongLong(&read, base) : 0;
    return read ? std::optional<int64_t>(value) : std::nullopt;
}

QString rangeMessage(const NumberRange& range, const QString& label)
{
    const auto bound = [&](int64_t value) {
        // Decimal falls through to the plain number; with HEX_PREFIXED, 255 shows as "0xFF".
        switch (range.digits) {
        case Digits::DECIMAL: break;
        case Digits::HEX_PREFIXED: return "0x" + QString::number(value, 16).toUpper();
        case Digits::HEX: return QString::number(value, 16).toUpper();
        }
        return QString::number(value);
    };
    // "-128 - 255" rather than "-128-255".
    const QString text = QString(range.minimum < 0 ? "%1 %2 - %3" : "%1 %2-%3")
                             .arg(utils::MavikLang::text("Value invalid! Please enter the number"), bound(range.minimum),
                                  bound(range.maximum));
    return fieldMessage(label, text);
}

std::optional<int64_t> takeNumber(mfc::CDialog& dialog, int id, const NumberRange& range, const QString& label)
{
    const std::optional<int64_t> typed = parseNumber(dialog.GetDlgItemText(id), range.digits);
    // Text that is no number and a value out of range both get the same message.
    if (typed && *typed >= range.minimum && *typed <= range.maximum) {
        return typed;
    }
    mfc::AfxMessageBox(rangeMessage(range, label));
    return std::nullopt;
}

std::optional<int64_t> takeClampedNumber(mfc::CDialog& dialog, int id, const NumberRange& range, const QString& label)
{
    const std::optional<int64_t> typed = parseNumber(dialog.GetDlgItemText(id), range.digits);
    if (!typed) {
        mfc::AfxMessageBox(rangeMessage(range, label));
        return std::nullopt;
    }
    // With range 1-100, 250 becomes 100 and 0 becomes 1; the new value is written back and
    // returned.
    const int64_t value = std::clamp(*typed, range.minimum, range.maximum);
    if (value != *typed) {
        mfc::AfxMessageBox(rangeMessage(range, label));
        dialog.SetDlgItemText(id, QString::number(value));
    }
    return value;
}

}  // namespace Tessor::page
