/*
 * Keeps a menu description table in step with one sub-menu list of the configuration. rebuild()
 * reads each row's shown state and position from the configuration and lists the shown captions in
 * m_order. checksChanged() and orderChanged() then edit m_order and write states and 1-based
 * positions back to both the configuration and the table, each while holding the configuration's
 * edit lock. updateSubFunctions() and unshownEntries() read the configuration afterwards; the
 * latter reports what the page's controls cannot show.
 */
#include "page/dpf/DpfMenuEditor.h"

#include <algorithm>
#include <cwctype>

#include "usb/profile/ProfileDpf.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

namespace {

// The first item that starts with `text`, letter case aside; -1 when none.
int findString(const std::vector<std::wstring>& items, const std::wstring& text)
{
    // Case-insensitive prefix match. For example, "beep" finds both "Beep" and "BEEP key"; the
    // first match in order wins.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].size() >= text.size() &&
            std::equal(text.begin(), text.end(), items[i].begin(),
                       [](wchar_t a, wchar_t b) { return std::towlower(wint_t(a)) == std::towlower(wint_t(b)); })) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

std::vector<schema::MENU_SUB_ID_T> consecutiveEntries(schema::MENU_SUB_ID_T first, int rows)
{
    std::vector<schema::MENU_SUB_ID_T> entries;
    // For example, first 3 with 4 rows gives 3, 4, 5, 6; zero or fewer rows give none.
    for (int row = 0; row < rows; ++row) {
        entries.push_back(first + row);
    }
    return entries;
}

std::wstring DpfMenuEditor::caption(int row, int language) const
{
    const utils::MenuItemRecord& record = m_description.table[row];
    // Here language 0 selects the Chinese caption and any other value the English one.
    return language == 0 ? record.chineseCaption : record.englishCaption;
}

std::vector<std::wstring> DpfMenuEditor::checkCaptions(int language) const
{
    std::vector<std::wstring> captions;
    // Listed in optionalRows order, the same indexing checksChanged uses for its checks.
    for (int row : m_description.optionalRows) {
        captions.push_back(caption(row, language));
    }
    return captions;
}

schema::DpfMenuItem* DpfMenuEditor::entry(const Sptr<schema::DpfConfig>& dpf, int row) const
{
    // Row n maps to entry n of the description's entries within its list.
    return dpf->getMenuCfg()->getSubMenuItem(m_description.listId, m_description.entries[size_t(row)]);
}

bool DpfMenuEditor::isOptional(int row) const
{
    return std::find(m_description.optionalRows.begin(), m_description.optionalRows.end(), row) != m_description.optionalRows.end();
}

std::vector<int> DpfMenuEditor::shownRows() const
{
    std::vector<int> shown;
    for (int row = 0; row < m_description.rows; ++row) {
        // A non-zero state marks a shown row.
        if (m_description.table[row].state != 0) {
            shown.push_back(row);
        }
    }
    // Ordered by compareMenuRecords; the stable sort keeps row order among records that compare
    // equal.
    std::stable_sort(shown.begin(), shown.end(), [this](int a, int b) {
        return utils::compareMenuRecords(m_description.table[a], m_description.table[b]);
    });
    return shown;
}

std::vector<std::wstring> DpfMenuEditor::shownCaptions(int language) const
{
    std::vector<std::wstring> captions;
    for (int row : shownRows()) {
        captions.push_back(caption(row, language));
    }
    return captions;
}

void DpfMenuEditor::rebuild(const Sptr<schema::DpfConfig>& dpf, int language)
{
    m_checks.clear();
    for (int row = 0; row < m_description.rows; ++row) {
        schema::DpfMenuItem* item = entry(dpf, row);
        utils::MenuItemRecord& record = m_description.table[row];
        // Rows that cannot be unchecked are always shown and take the configuration's position.
        if (!isOptional(row)) {
            record.state = 1;
            record.position = item->getPosition();
        } else if (item->getState()) {
            // One check flag per optional row, in row order. A hidden optional row keeps its old
            // position in the table.
            m_checks.push_back(1);
            record.state = 1;
            record.position = item->getPosition();
        } else {
            m_checks.push_back(0);
            record.state = 0;
        }
    }
    // Rebuilt from the table just updated, so m_order holds only shown rows.
    m_order = shownCaptions(language);
}

void DpfMenuEditor::positionsFromOrder(const Sptr<schema::DpfConfig>& dpf, int language)
{
    for (int row = 0; row < m_description.rows; ++row) {
        // A hidden row's caption is absent from m_order, so its position stays as it was.
        const int index = findString(m_order, caption(row, language));
        if (index >= 0) {
            // Positions are 1-based. For example, m_order {Beep, Alarm} gives Beep 1 and Alarm 2.
            entry(dpf, row)->setPosition(index + 1);
            m_description.table[row].position = index + 1;
        }
    }
}

void DpfMenuEditor::checksChanged(const Sptr<schema::DpfConfig>& dpf, const std::vector<int>& checks, int language)
{
    // The returned guard holds the configuration's edit lock until the method returns.
    const auto edit = schema::DpfConfig::lockEdits();
    for (size_t i = 0; i < m_description.optionalRows.size() && i < checks.size(); ++i) {
        // Only flags that flipped since the last call are applied. An index past the recorded
        // flags counts as flipped.
        if (i < m_checks.size() && (checks[i] != 0) == (m_checks[i] != 0)) {
            continue;
        }
        const int row = m_description.optionalRows[i];
        const bool on = checks[i] != 0;
        if (on) {
            // A newly checked entry goes to the top of the order.
            m_order.insert(m_order.begin(), caption(row, language));
        } else if (const int index = findString(m_order, caption(row, language)); index >= 0) {
            m_order.erase(m_order.begin() + index);
        }
        entry(dpf, row)->setState(on);
        m_description.table[row].state = on ? 1 : 0;
    }
    // Renumbers every shown row, since an insertion or removal shifts each later place.
    positionsFromOrder(dpf, language);
    // Recorded so the next call compares against these checks.
    m_checks = checks;
}

void DpfMenuEditor::orderChanged(const Sptr<schema::DpfConfig>& dpf, const std::vector<std::wstring>& order,
                                 int language)
{
    const auto edit = schema::DpfConfig::lockEdits();
    m_order = order;
    positionsFromOrder(dpf, language);
}

void DpfMenuEditor::setExitStyle(const Sptr<schema::DpfConfig>& dpf, int comboIndex) const
{
    const auto edit = schema::DpfConfig::lockEdits();
    // Combo index 0 gives style 0; any other index gives 1.
    dpf->getMenuCfg()->getMenuList(m_description.listId)->setStyle(comboIndex == 0 ? 0 : 1);
}

void DpfMenuEditor::updateSubFunctions(const Sptr<schema::DpfConfig>& dpf) const
{
    const auto edit = schema::DpfConfig::lockEdits();
    for (int row = 0; row < m_description.rows; ++row) {
        schema::DpfMenuItem* item = entry(dpf, row);
        // Hidden optional rows set no sub-function.
        if (isOptional(row) && !item->getState()) {
            continue;
        }
        const int position = item->getPosition();
        const int k = row + 1;
        if (position >= 1 && position <= m_description.rows) {
            // The row's number goes to the entry at its position. For example, row 2 (k 3) at
            // position 1 sets sub-function 3 on row 0's entry. A position out of range sets it on
            // the row's own entry.
            entry(dpf, position - 1)->setSubFun(k);
        } else {
            item->setSubFun(k);
        }
    }
}

bool DpfMenuEditor::governsOn() const
{
    // A negative governing row means no row governs, and the result is then true.
    return m_description.governingRow < 0 || m_description.table[m_description.governingRow].state != 0;
}

QStringList DpfMenuEditor::unshownEntries(const Sptr<schema::DpfConfig>& dpf, const ValueFields& values) const
{
    QStringList lines;
    const auto add = [&lines](const QString& line) {
        if (!line.isEmpty()) {
            lines << line;
        }
    };
    const std::vector<int> shown = shownRows();
    for (int row = 0; row < m_description.rows; ++row) {
        // Rows with no profile keys or no configuration item are skipped.
        const usb::DpfMenuEntryKeys* keys = usb::dpfMenuEntryKeys(m_description.listId, m_description.entries[size_t(row)]);
        const schema::DpfMenuItem* item = entry(dpf, row);
        if (keys == nullptr || item == nullptr) {
            continue;
        }
        if (keys->enable != nullptr) {
            // The enable flag, as 1 or 0, is checked only for another written form.
            add(values.unshownLine(keys->enable, item->getState() ? 1 : 0, QString()));
        }
        // A hidden entry's position is the device's alone.
        const auto at = std::find(shown.begin(), shown.end(), row);
        // The row's 1-based place in the order list. For example, a row third in shownRows whose
        // configuration position is 5 is reported with place 3.
        const int place = static_cast<int>(at - shown.begin()) + 1;
        const QString why = at != shown.end() && item->getPosition() != place
                                ? QString("%1 %2")
                                      .arg(utils::MavikLang::text("The order list shows the entry at another place:"))
                                      .arg(place)
                                : QString();
        // The position is checked for another written form even when its place matches.
        add(values.unshownLine(keys->position, item->getPosition(), why));
    }
    return lines;
}

}  // namespace Tessor::page
