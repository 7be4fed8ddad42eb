/*
 * Converts between code-page byte strings and QString by going through UTF-8 in both directions.
 */
#include "utils/AnsiText.h"

#include "core/CodePage.h"

namespace Tessor::utils {

QString fromAnsi(const std::string& text) { return QString::fromStdString(CodePage::toUtf8(text)); }

std::string toAnsi(const QString& text) { return CodePage::fromUtf8(text.toStdString()); }

}  // namespace Tessor::utils
