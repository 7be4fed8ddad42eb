// A line fitted to its control: narrowed, and shortened in its cause where
// narrowing alone would make it unreadable, the code and the advice kept.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "page/base/NarrowFont.h"
#include "support/QtApp.h"

namespace {

using namespace Tessor::page;

const QString HEAD = "Some errors found:Partition Capacity Is Too Small!(0x8020) ";
const QString CAUSE = "partition 1 of 212448 sectors does not fit beside the login unit's 24576 sectors: 207872 of "
                      "the 232448 sectors are left for it";
const QString TAIL = ",Please eject this device and remount it later!";

QFont lineFont()
{
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(12);
    return font;
}

TEST(NarrowFont, ALineTooLongIsShortenedInItsCause)
{
    test_support::qtApp();
    const QFont font = lineFont();
    const QString line = HEAD + CAUSE + TAIL;
    const int natural = QFontMetrics(font).horizontalAdvance(line);
    for (int width : {natural / 2, natural * 2 / 5, natural / 4}) {
        SCOPED_TRACE(width);
        const QString shown = shortenToFit(font, line, CAUSE, width);
        EXPECT_TRUE(shown.startsWith(HEAD + CAUSE.left(24))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026) + TAIL)) << shown.toStdString();
        EXPECT_LT(shown.size(), line.size());
        // Drawn in the font narrowed to fit, nothing of it is lost.
        EXPECT_LE(QFontMetrics(narrowToFit(font, shown, width)).horizontalAdvance(shown), width);
    }
    // Room enough, or nothing that may give way: the line as it is.
    EXPECT_EQ(shortenToFit(font, line, CAUSE, natural), line);
    EXPECT_EQ(shortenToFit(font, line, "", natural / 2), line);
    EXPECT_EQ(shortenToFit(font, line, "not in the line", natural / 2), line);
}

TEST(NarrowFont, ATextBeyondTheNarrowestFontGetsThatFont)
{
    test_support::qtApp();
    const QFont font = lineFont();
    const QString line = HEAD + CAUSE + TAIL;
    const int natural = QFontMetrics(font).horizontalAdvance(line);
    EXPECT_EQ(narrowToFit(font, line, natural).stretch(), font.stretch());
    EXPECT_EQ(narrowToFit(font, line, natural / 5).stretch(), 40);
    const QFont half = narrowToFit(font, line, natural * 3 / 5);
    EXPECT_LE(QFontMetrics(half).horizontalAdvance(line), natural * 3 / 5);
    EXPECT_GT(half.stretch(), 40);
}

}  // namespace
