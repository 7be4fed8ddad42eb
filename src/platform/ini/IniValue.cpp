/*
 * Tells whether a key's stored value already reads as this one: a missing key compares through
 * whenMissing, numbers by their scanned bits, and text whole or by its kept prefix.
 */
#include "platform/ini/IniValue.h"

#include "platform/ini/IniNumber.h"

namespace Tessor::IO {

bool IniValue::heldBy(const std::optional<std::string>& read) const
{
    if (!read) {
        return whenMissing && heldBy(*whenMissing);
    }
    if (reading == Reading::NUMBER) {
        return IniNumber::scan(*read).bits() == IniNumber::scan(text).bits();
    }
    return *read == text ||
           (text.size() == keptBytes && read->size() > keptBytes && read->compare(0, keptBytes, text) == 0);
}

}  // namespace Tessor::IO
