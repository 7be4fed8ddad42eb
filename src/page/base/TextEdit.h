// Texts the operator types or pastes into single-line edits, taken the one
// way every page takes them: kept as given when the code page of the
// profiles and the devices writes them whole, without a control character
// and within the bytes the field holds; anything else is refused with one
// message that names the field.
#pragma once

#include <QString>
#include <cstddef>

namespace Tessor::mfc {
class CDialog;
}

namespace Tessor::page {

// `text` after the field's `label`, as every message about a field reads;
// a label's own colon ends it.
QString fieldMessage(const QString& label, const QString& text);

// Why `text` cannot be kept in a field of `bytes` bytes of the code page (0:
// of any length), in the window's language; empty when it can.
QString textRefusal(const QString& text, size_t bytes = 0);

// True when the text of edit `id` can be kept as given; otherwise false,
// once the operator was shown why after `label`.
[[nodiscard]] bool acceptText(mfc::CDialog& dialog, int id, const QString& label, size_t bytes = 0);

}  // namespace Tessor::page
