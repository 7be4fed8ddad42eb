// A column of read-only values, each with its label to the left, one row
// below another: the production page's summary of the run settings and the
// build-information dialog lay theirs out so.
#pragma once

#include <span>
#include <vector>

#include "platform/mfc/Dialog.h"

namespace Tessor::page {

struct FieldRow {
    int labelId;
    const char* label;  // English: the template's text and the locale key
    int fieldId;
    mfc::ControlKind kind = mfc::ControlKind::ReadOnlyEdit;
};

// Where the column stands, in dialog units: the first field at `top`, each
// label a little lower than its field, a row every `step`.
struct FieldColumn {
    int labelX, labelCx;
    int fieldX, fieldCx, fieldCy;
    int top, step;
};

// Appends each row's label and then its field.
void appendFieldColumn(std::vector<mfc::ControlTemplate>& controls, const FieldColumn& column,
                       std::span<const FieldRow> rows);
// Gives each row's label its locale text.
void setFieldLabels(mfc::CDialog& dialog, std::span<const FieldRow> rows);

}  // namespace Tessor::page
