// A font drawn narrower until a text fits a width, so a line the control
// cannot hold in its own font still shows whole; and a line shortened in
// one of its parts where even that would not make it fit.
#pragma once

#include <QFont>
#include <QString>

namespace Tessor::page {

// `font` when `text` fits `width` pixels; otherwise `font` stretched
// narrower until it does, down to 40 per cent of its width.
QFont narrowToFit(const QFont& font, const QString& text, int width);

// `text` when it fits `width` pixels in `font` narrowed to 70 per cent of
// its width; otherwise `text` with the first `part` in it cut at its end,
// marked with an ellipsis, as far as the whole then fits, so what stands
// around the part shows whole; the part keeps its first 24 characters.
QString shortenToFit(const QFont& font, const QString& text, const QString& part, int width);

}  // namespace Tessor::page
