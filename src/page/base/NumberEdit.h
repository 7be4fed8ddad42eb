// Numbers the operator types into edits, read the one way every page reads
// them: the whole text is the number or there is none, and a value the page
// cannot take is refused with one message that names the numbers it takes.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace Tessor::mfc {
class CDialog;
}

namespace Tessor::schema {
struct profile_t;
}

namespace Tessor::page {

// How an edit's number is written.
enum class Digits {
    DECIMAL,
    // Decimal, or "0x" and hexadecimal digits, as the INI reader takes them.
    HEX_PREFIXED,
    // Hexadecimal digits alone, as the product codes are shown.
    HEX,
};

struct NumberRange {
    int64_t minimum;
    int64_t maximum;
    Digits digits = Digits::DECIMAL;
};

// The numbers the integer key `key` of `table` takes; a key the table lacks is a fault.
NumberRange keyRange(const schema::profile_t& table, const char* key);

// `text`, blanks around it aside, as a number written in `digits` (a decimal
// one with its sign); none for anything else, an empty text, or beyond 64 bits.
std::optional<int64_t> parseNumber(const QString& text, Digits digits = Digits::DECIMAL);

// The message refusing a value outside `range`, after `label` when given.
QString rangeMessage(const NumberRange& range, const QString& label = QString());

// The number in edit `id` when it lies in `range`; otherwise none, once the
// operator was shown the range message.
std::optional<int64_t> takeNumber(mfc::CDialog& dialog, int id, const NumberRange& range,
                                  const QString& label = QString());

// As takeNumber, but a number outside the range is brought to its nearest
// bound, written back into the edit and returned after the message; only
// text that is no number gives none.
std::optional<int64_t> takeClampedNumber(mfc::CDialog& dialog, int id, const NumberRange& range,
                                         const QString& label = QString());

}  // namespace Tessor::page
