/*
 * Sets each listed control's text to the locale text of its key, in list order.
 */
#include "page/base/LocaleTexts.h"

#include "utils/MavikLang.h"

namespace Tessor::page {

void setLocaleTexts(mfc::CDialog& dialog, std::span<const ControlText> texts)
{
    for (const ControlText& text : texts) {
        dialog.SetDlgItemText(text.id, utils::MavikLang::text(text.key));
    }
}

}  // namespace Tessor::page
