// The table of known flash chips, edited section by section: a sorted list
// of part numbers and flash ids, and the values of the chosen chip in
// edits, check boxes and a type list, which follow the chosen row. Add,
// Modify and Delete each write the flash-chip file once, whole, and report
// success once it reads back as written.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "page/base/PageConfig.h"
#include "usb/profile/FlashProfileFields.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace Tessor::page {

class CFlashConfigPage : public PageConfig {
public:
    enum : int {
        IDD = 166,
        IDC_LIST = 1214,
        IDC_MODEL = 1217,
        IDC_FLASH_ID = 1218,
        IDC_ADD = 1094,
        IDC_DELETE = 1300,
        IDC_MODIFY = 1299,
        IDC_RETURN = 1301,
    };
    // Longest flash id and part number taken; identification compares part
    // numbers of up to 31 characters.
    static constexpr int ID_LIMIT = 12;
    static constexpr int MODEL_LIMIT = 31;

    explicit CFlashConfigPage(QWidget* parent = nullptr);

    void fillList();
    void loadProfile(const QString& section);

    void OnClickedAdd();
    void OnClickedDelete();
    void OnClickedModify();
    void OnClickList();
    // Preselects the row of the part number the main sheet currently works with.
    bool OnSetActive() override;

    QTreeWidget* list() const { return m_list; }

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    // Inserts a row where the list's ascending order puts it.
    QTreeWidgetItem* insertRow(const QString& model, const QString& id);
    QString readPartNumber(const QString& section);
    // Writes the model and the fields as the section `id`, the section
    // `replaced` removed unless empty, in one write; false with the INI error.
    [[nodiscard]] bool writeChip(const QString& id, const QString& model, const QString& replaced);
    // Whether a row or a section of the file has the id, in any letter case.
    bool idTaken(const QString& id);
    // Whether a section of the file has the name, in any letter case.
    bool sectionInFile(const std::string& name);
    // Refuses an id or model over its limit, or one the file cannot hold as
    // typed, with the message naming the field; false then.
    [[nodiscard]] bool checkTexts(const QString& id, const QString& model);
    // Every number edit the operator sees holds a number the table's reader
    // takes; the first that does not is named, refused and shows its kept
    // value again.
    [[nodiscard]] bool checkNumbers();
    // Key `index` of `section` into its control.
    void loadKey(int index, const std::string& section);
    // What the list or switch of key `index` shows: its choice, or 1 checked.
    int controlState(int index);
    // True when the row's section has a part number to show.
    bool hasSection(const QTreeWidgetItem& row);
    // The row's model, id and section into the controls.
    void showRow(QTreeWidgetItem& row);

    // A value read that its list or switch cannot show (or of a key without
    // a control), the state the control was left in, and whether the
    // section holds the key: written back as read while the control keeps
    // that state.
    struct KeptValue {
        unsigned value;
        int state;
        bool held;
    };
    std::array<std::optional<KeptValue>, usb::FLASH_PROFILE_KEY_COUNT> m_kept;

    QTreeWidget* m_list;
    std::string m_fileName;
    // The section the controls were last loaded from or written to; none
    // before the first.
    std::string m_shownSection;
    // The row whose section the controls show; Modify acts on it alone.
    QTreeWidgetItem* m_shownRow = nullptr;
};

}  // namespace Tessor::page
