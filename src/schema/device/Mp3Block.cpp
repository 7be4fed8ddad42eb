/*
 * Keeps the values of a settings block whose field names and defaults come from a static table
 * passed in by a subclass. Values sit in a vector sized to the table and indexed in the table's
 * order, and names are found by a linear scan of the table.
 */
#include "schema/device/Mp3Block.h"

#include <cstring>

namespace Tessor::schema {

// The table is kept by pointer, not copied, so it must outlive the block. Every value starts at 0
// until init loads the table's defaults.
Mp3Block::Mp3Block(const std::string& name, const Mp3Field* table, int count)
    : BaseData(name), m_table(table), m_count(count), m_fields(static_cast<size_t>(count), 0)
{
}

int Mp3Block::init()
{
    for (int i = 0; i < m_count; ++i) {
        m_fields[static_cast<size_t>(i)] = m_table[i].defaultValue;
    }
    return 0;
}

int32_t Mp3Block::getField(int n) const
{
    return (n >= 0 && n < m_count) ? m_fields[static_cast<size_t>(n)] : 0;
}

void Mp3Block::setField(int n, int32_t value)
{
    if (n >= 0 && n < m_count) {
        m_fields[static_cast<size_t>(n)] = value;
    }
}

std::optional<int> Mp3Block::indexOf(const std::string& fieldName) const
{
    for (int i = 0; i < m_count; ++i) {
        // Compares with the table's C string through std::string equality. If a name repeats, the
        // first match wins.
        if (fieldName == m_table[i].name) {
            return i;
        }
    }
    return std::nullopt;
}

int32_t Mp3Block::get(const std::string& fieldName) const
{
    const std::optional<int> n = indexOf(fieldName);
    return n ? getField(*n) : 0;
}

void Mp3Block::set(const std::string& fieldName, int32_t value)
{
    if (const std::optional<int> n = indexOf(fieldName)) {
        setField(*n, value);
    }
}

const char* Mp3Block::getFieldName(int n) const
{
    return (n >= 0 && n < m_count) ? m_table[n].name : "";
}

void Mp3Block::copyFields(const Mp3Block& other)
{
    // Blocks share a layout only when they share a table. A block built on another table leaves
    // this one unchanged.
    if (m_table == other.m_table) {
        m_fields = other.m_fields;
    }
}

}  // namespace Tessor::schema
