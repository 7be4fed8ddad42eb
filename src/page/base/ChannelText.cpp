/*
 * Stateless helpers for a channel's progress control. mapProgress folds the scan, low-format and
 * high-format states into one 0..100 scale. progressStateText builds the status line from a
 * report. colouredRanges finds the spans of a line to draw in colour.
 */
#include "page/base/ChannelText.h"

#include <algorithm>

#include "utils/AnsiText.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using utils::MavikLang;

namespace {
enum { STATE_SCAN = 3, STATE_LOW_FORMAT = 4, STATE_HIGH_FORMAT = 5 };
}

int mapProgress(int stateId, int current, int total)
{
    int base = 0;
    int span = 0;
    switch (stateId) {
    case STATE_SCAN:
        span = 80;
        break;
    case STATE_LOW_FORMAT:
        base = 80;
        span = 10;
        break;
    case STATE_HIGH_FORMAT:
        base = 90;
        span = 10;
        break;
    default:
        return current;
    }
    if (total <= 0) {
        return base;
    }
    // The product is computed in long long, so current times span cannot overflow. A current past
    // total counts as total. Example: low format at 50 of 200 gives 50 * 10 / 200 + 80 = 82.
    const long long clamped = std::min(current, total);
    return static_cast<int>(clamped * span / total) + base;
}

QString progressStateText(const schema::ProgressInfo& report, int value)
{
    // Names are converted from the code page and cut to TEXT_LIMIT before being looked up for
    // translation.
    const QString stateName = utils::fromAnsi(report.getStateName()).left(MavikLang::TEXT_LIMIT);
    const QString operatorName = utils::fromAnsi(report.getOperatorName()).left(MavikLang::TEXT_LIMIT);
    return MavikLang::text("Current State") + ':' + MavikLang::text(stateName) + ',' +
           MavikLang::text("Current Operator") + ':' + MavikLang::text(operatorName) + ',' +
           MavikLang::text("Current Progress") + ':' + QString::number(value) + "%," + MavikLang::text("Scan mode") +
           ':' + QString::number(static_cast<unsigned>(report.getCurScanMode()), 16);
}

std::vector<ColouredRange> colouredRanges(const QString& text, const QString& formattedWord,
                                          const QString& notFormattedWord)
{
    std::vector<ColouredRange> ranges;
    const int formatted = static_cast<int>(text.indexOf(formattedWord));
    const int notFormatted = static_cast<int>(text.indexOf(notFormattedWord));
    if (formatted >= 0 || notFormatted >= 0) {
        // When both words occur, the later position wins. When only one occurs, the other is -1,
        // so the found word is the later one.
        const bool formattedLater = formatted > notFormatted;
        const int at = formattedLater ? formatted : notFormatted;
        const int length = static_cast<int>(formattedLater ? formattedWord.size() : notFormattedWord.size());
        ranges.push_back({at, length, TextColour::Red});
    }
    const int caret = static_cast<int>(text.indexOf('^'));
    // A caret at position 0 or 1 colours nothing. Example: "ab^cd(e" has its caret at 2, giving a
    // marked range {0, 3} that includes the caret and, since "(" is at 5, a red range {3, 2}.
    // Without a "(", no red range is added.
    if (caret > 1) {
        ranges.push_back({0, caret + 1, TextColour::Marked});
        const int open = static_cast<int>(text.indexOf('(', caret));
        if (open >= 0) {
            ranges.push_back({caret + 1, open - caret - 1, TextColour::Red});
        }
    }
    return ranges;
}

}  // namespace Tessor::page
