// The section names of a file as a list, whatever the length of the list or
// of one name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniTestFile.h"
#include "platform/ini/IniSectionNames.h"

namespace {

using Tessor::IO::iniSectionNames;

// Sections of `count` names of `width` characters (a NUL each in the list).
std::vector<std::string> namesOf(size_t count, size_t width)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        std::string name = "FlashPart" + std::to_string(i) + "_";
        name.resize(width, 'x');
        names.push_back(name);
    }
    return names;
}

std::string fileOf(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += "[" + name + "]\r\nPartNumber=P\r\n";
    }
    return text;
}

TEST(IniSectionNames, EveryNameWholeAndInOrderHoweverLongTheList)
{
    struct Case {
        size_t count;
        size_t width;
    };
    const Case cases[] = {
        {2, 10},            // fits the first buffer
        {2, 2046},          // fills it to the list's closing NUL: read again, not taken as cut
        {2, 2047},          // one past it
        {1, 100000},        // one name longer than the first buffer
        {17000, 63},        // more than a megabyte of names, the largest buffer a page used
    };
    for (const Case& c : cases) {
        const std::vector<std::string> names = namesOf(c.count, c.width);
        IniTestFile file(fileOf(names));
        EXPECT_EQ(names, iniSectionNames(file.path())) << c.count << " x " << c.width;
    }
}

TEST(IniSectionNames, UnnamedSectionsAndMissingFilesGiveNoNames)
{
    IniTestFile unnamed("[one]\n[]\nk=v\n[two]\n");
    EXPECT_EQ(std::vector<std::string>({"one", "two"}), iniSectionNames(unnamed.path()));
    IniTestFile missing("", false);
    EXPECT_TRUE(iniSectionNames(missing.path()).empty());
}

}  // namespace
