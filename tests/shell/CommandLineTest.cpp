// The configuration-file name taken from the command line.
#include <gtest/gtest.h>

#include <cstring>

#include "schema/ui/RunAgent.h"
#include "shell/CommandLine.h"

namespace {

using Tessor::schema::RunAgent;
using Tessor::shell::parseCommandLine;

// The name is reset to a marker before each parse, so a line that does not set it reads back as
// "unchanged" rather than as the previous case's name.
std::string parsed(const std::string& line)
{
    std::strcpy(RunAgent::cfgParm, "unchanged");
    parseCommandLine(line);
    return RunAgent::cfgParm;
}

TEST(CommandLine, TakesTheNameAfterTheSwitch)
{
    // The switch matches as -f or -F, with or without blanks before the name, anywhere in the
    // line, and only the first word after it is taken. A name of 1020 characters is kept whole,
    // while one of 1021 leaves the old value.
    const struct {
        std::string line;
        std::string name;
    } cases[] = {
        {"-F tessor.cfg", "tessor.cfg"},
        {"-ftessor.cfg", "tessor.cfg"},
        {"-f   tessor.cfg", "tessor.cfg"},
        {"/debug now -f tessor.cfg", "tessor.cfg"},
        {"-f tessor.cfg -x other", "tessor.cfg"},
        {"-f", "unchanged"},
        {"-f   ", "unchanged"},
        {"tessor.cfg", "unchanged"},
        {"", "unchanged"},
        {"-f " + std::string(1020, 'a'), std::string(1020, 'a')},
        {"-f " + std::string(1021, 'a'), "unchanged"},
    };
    for (const auto& c : cases) {
        // Only the first 40 characters of the line go into the failure message, so the long cases
        // stay readable.
        EXPECT_EQ(parsed(c.line), c.name) << c.line.substr(0, 40);
    }
}

TEST(CommandLine, ArgumentsAreJoinedByBlanks)
{
    char program[] = "mavik";
    char a[] = "-f";
    char b[] = "tessor.cfg";
    char* argv[] = {program, a, b, nullptr};
    // The program name in argv[0] is skipped and the rest are joined with single blanks; with a
    // count of 1 nothing is left, giving the empty text.
    EXPECT_EQ(Tessor::shell::commandLineText(3, argv), "-f tessor.cfg");
    EXPECT_EQ(Tessor::shell::commandLineText(1, argv), "");
}

}  // namespace
