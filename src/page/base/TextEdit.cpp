#include "page/base/TextEdit.h"

#include <algorithm>
#include <string>

#include "core/CodePage.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/MessageBox.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using utils::MavikLang;

namespace {

// A line break, a tab or another control character would end or split the
// profile's line and reach the device as a byte no one typed.
bool isControl(QChar c)
{
    const char16_t unit = c.unicode();
    return unit < 0x20 || (unit >= 0x7F && unit < 0xA0);
}

}  // namespace

QString fieldMessage(const QString& label, const QString& text)
{
    if (label.isEmpty()) {
        return text;
    }
    const bool colon = label.endsWith(':') || label.endsWith(QChar(0xFF1A));
    return label + (colon ? " " : ": ") + text;
}

QString textRefusal(const QString& text, size_t bytes)
{
    if (std::any_of(text.begin(), text.end(), isControl)) {
        return MavikLang::text("The text can not hold a control character!");
    }
    std::string narrow;
    if (!CodePage::fromUtf8(text.toStdString(), &narrow)) {
        return MavikLang::text("The text holds a character the code page cannot write!");
    }
    if (bytes != 0 && narrow.size() > bytes) {
        return MavikLang::text("The text is longer than the field holds!");
    }
    return QString();
}

bool acceptText(mfc::CDialog& dialog, int id, const QString& label, size_t bytes)
{
    const QString why = textRefusal(dialog.GetDlgItemText(id), bytes);
    if (why.isEmpty()) {
        return true;
    }
    mfc::AfxMessageBox(fieldMessage(label, why));
    return false;
}

}  // namespace Tessor::page
