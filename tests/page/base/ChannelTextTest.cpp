// A channel's progress and the coloured pieces of its state line.
#include <gtest/gtest.h>

#include "page/base/ChannelText.h"

namespace {

using namespace Tessor::page;

// State 3 maps current/total onto 0-80 (50/100 gives 40), state 4 onto 80-90 and state 5 onto
// 90-100. Current is clamped to total (150/100 in state 4 gives 90). A zero or negative total
// gives the state's start. Any other state returns current unchanged.
TEST(ChannelText, ProgressOfEachStateMapsOntoOneScale)
{
    const struct {
        int state, current, total, value;
    } cases[] = {
        {3, 50, 100, 40},   // scanning fills 0..80
        {3, 100, 100, 80},
        {4, 150, 100, 90},  // low format, clamped to its total
        {4, 0, 100, 80},
        {5, 100, 100, 100},  // high format
        {5, 7, 0, 90},       // no total: the state's start, no division
        {3, 5, -1, 0},
        {6, 37, 0, 37},  // other states report their value
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mapProgress(c.state, c.current, c.total), c.value)
            << "state " << c.state << " " << c.current << "/" << c.total;
    }
}

TEST(ChannelText, StateLineNamesStateOperatorProgressAndScanMode)
{
    Tessor::schema::ProgressInfo report("StateScan", 3, 100, "ScanOperator", 100, 0, 50);
    // The scan mode is printed in lowercase hex without a prefix, so 0x1A appears as "1a". The
    // progress printed is the 40 passed in, followed by "%".
    report.setCurScanMode(0x1A);
    EXPECT_EQ(progressStateText(report, 40),
              "Current State:StateScan,Current Operator:ScanOperator,Current Progress:40%,Scan mode:1a");
}

// Each range is start, length and colour over the line's characters.
TEST(ChannelText, ColouredPiecesLieOverTheirOwnCharacters)
{
    const QString formatted = "has been formatted";
    const QString notFormatted = "do not format";
    using R = ColouredRange;
    const QString ready = "'SIM0' ID=ECD35195 do not format,modify configuration";
    // "do not format" starts at character 19, after "'SIM0' ID=ECD35195 ", and runs for 13
    // characters.
    EXPECT_EQ(colouredRanges(ready, formatted, notFormatted),
              std::vector<R>({{19, 13, TextColour::Red}}));
    const QString built = "UDisk have build OK!Capacity=1464(MB)^1024(MB),Time-Consume=61(s)";
    const int caret = static_cast<int>(built.indexOf('^'));
    // Everything up to and including the caret is marked, and the four characters after it
    // ("1024") are red.
    EXPECT_EQ(colouredRanges(built, formatted, notFormatted),
              std::vector<R>({{0, caret + 1, TextColour::Marked}, {caret + 1, 4, TextColour::Red}}));
    EXPECT_EQ(built.mid(caret + 1, 4), "1024");
    // A line with neither phrase and no caret yields no ranges.
    EXPECT_TRUE(colouredRanges("Some errors found:Erase Failed(0x802a)", formatted, notFormatted).empty());
}

}  // namespace
