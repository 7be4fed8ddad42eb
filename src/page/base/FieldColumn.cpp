/*
 * Lays out a column of label-and-field rows into a dialog template, and later gives the labels
 * their locale text. setFieldLabels can only work once the dialog holds controls with the rows'
 * label ids.
 */
#include "page/base/FieldColumn.h"

#include "utils/MavikLang.h"

namespace Tessor::page {

namespace {

constexpr int LABEL_BELOW_FIELD = 2;
constexpr int LABEL_CY = 10;

}  // namespace

void appendFieldColumn(std::vector<mfc::ControlTemplate>& controls, const FieldColumn& column,
                       std::span<const FieldRow> rows)
{
    int y = column.top;
    for (const FieldRow& row : rows) {
        // A field at y 20 gets its label at y 22, 10 units high.
        controls.push_back(
            {row.labelId, mfc::ControlKind::Label, row.label, column.labelX, y + LABEL_BELOW_FIELD, column.labelCx,
             LABEL_CY});
        controls.push_back({row.fieldId, row.kind, "", column.fieldX, y, column.fieldCx, column.fieldCy});
        y += column.step;
    }
}

void setFieldLabels(mfc::CDialog& dialog, std::span<const FieldRow> rows)
{
    for (const FieldRow& row : rows) {
        dialog.SetDlgItemText(row.labelId, utils::MavikLang::text(row.label));
    }
}

}  // namespace Tessor::page
