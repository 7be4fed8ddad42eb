// One edit of an INI file: written once, whole, or not at all; a value with
// blanks or quotes at its ends reads back as it was given, and a name or
// value the file cannot hold as written leaves the file as it was.
#include <gtest/gtest.h>

#include <string>

#include "IniTestFile.h"
#include "platform/ini/Ini.h"
#include "platform/ini/IniEdit.h"
#include "support/FileWrites.h"

namespace {

using Tessor::IO::IniEdit;

std::string readValue(const IniTestFile& file, const char* section, const char* key)
{
    char buffer[64];
    GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, file.path());
    return buffer;
}

const char TABLE[] = "; kept\r\n[S]\r\n  a = 1 \r\nb=\"2\"\r\n\r\n[T]\r\nc=3\r\n";

TEST(IniEdit, WritesAllItsChangesInOneWrite)
{
    IniTestFile file(TABLE);
    test_support::FileWrites writes(file.path());
    IniEdit edit(file.path());
    edit.setValue("S", "a", "10");
    edit.setValue("s", "new", "x");
    edit.removeSection("T");
    edit.setValue("U", "d", "4");
    ASSERT_TRUE(edit.write()) << Tessor::IO::iniLastErrorText();
    EXPECT_EQ(1, writes.take());
    EXPECT_EQ("; kept\r\n[S]\r\na=10\r\nb=\"2\"\r\nnew=x\r\n\r\n[U]\r\nd=4\r\n", file.read());
}

// Values as the file holds them already: not one byte moves, nothing is written.
TEST(IniEdit, AnEditThatChangesNothingWritesNothing)
{
    IniTestFile file(TABLE);
    test_support::FileWrites writes(file.path());
    IniEdit edit(file.path());
    edit.setValue("S", "A", "1");
    edit.setValue("S", "b", "2");
    edit.removeKey("T", "missing");
    edit.removeSection("missing");
    ASSERT_TRUE(edit.write());
    EXPECT_EQ(0, writes.take());
    EXPECT_EQ(TABLE, file.read());
}

TEST(IniEdit, ValuesWithBlanksOrQuotesAtTheirEndsReadBackAsGiven)
{
    for (const char* value : {" lead", "trail ", "\tboth\t", "\"quoted\"", "\"", "\"half", "in \"side\" x", ""}) {
        SCOPED_TRACE(value);
        IniTestFile file("[S]\nk=old\n");
        EXPECT_NE(0, WritePrivateProfileStringA("S", "k", value, file.path()));
        EXPECT_EQ(value, readValue(file, "S", "k"));
    }
}

// Refused whole with the INI error: the changes before it are not written either.
TEST(IniEdit, ANameOrValueTheFileCannotHoldIsRefusedAndNothingWritten)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A]B", "k", "v"},   {" S", "k", "v"},     {"S ", "k", "v"},      {"S\tT ", "k", "v"},
        {"S", "k=x", "v"},   {"S", " k", "v"},     {"S", "k ", "v"},      {"S", ";k", "v"},
        {"S", "[k", "v"},    {"S", "k", "two\nlines"},
        {"S", "k", "cr\r"},  {"S", "k", "a\rb"},   {"S\nT", "k", "v"},    {"S", "k\n", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
        IniTestFile file(TABLE);
        test_support::FileWrites writes(file.path());
        IniEdit edit(file.path());
        edit.setValue("S", "a", "changed");
        edit.setValue(c.section, c.key, c.value);
        EXPECT_FALSE(edit.write());
        EXPECT_NE(std::string::npos, std::string(Tessor::IO::iniLastErrorText()).find(file.path()));
        EXPECT_EQ(0, writes.take());
        EXPECT_EQ(TABLE, file.read());
    }
}

}  // namespace
