// One edit of an INI file: written once, whole, or not at all; a value with
// blanks or quotes at its ends reads back as it was given, and a name or
// value the file cannot hold as written leaves the file as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
    EXPECT_EQ("; kept\r\n[S]\r\n  a = 10 \r\nb=\"2\"\r\nnew=x\r\n\r\n[U]\r\nd=4\r\n", file.read());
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

using Tessor::IO::IniValue;

IniValue number(const char* text, bool missingReadsZero = true)
{
    IniValue value(text, IniValue::Reading::NUMBER);
    if (missingReadsZero) {
        value.whenMissing = "0";
    }
    return value;
}

// The line forms editors and people leave, each with a value: one that
// reads as the line does changes no byte, and one that does not changes the
// value's own characters alone.
struct LineCase {
    std::string line;  // between "[S]" and "next=1", CRLF-ended; empty for none
    IniValue value;
    std::optional<std::string> written;  // the line as written; none: the file as it was
};

const std::string LONG_PATH = "C:\\copy\\" + std::string(300, 'p');

void expectLines(const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        const std::string line = c.line.empty() ? std::string() : c.line + "\r\n";
        const std::string before = "; top\r\n[S]\r\n" + line + "next=1\r\n";
        SCOPED_TRACE(before + " <- " + c.value.text);
        IniTestFile file(before);
        test_support::FileWrites writes(file.path());
        IniEdit edit(file.path());
        edit.setValue("s", "KEY", c.value);
        ASSERT_TRUE(edit.write()) << Tessor::IO::iniLastErrorText();
        if (!c.written) {
            EXPECT_EQ(before, file.read());
            EXPECT_EQ(0, writes.take());
            continue;
        }
        // A key added goes below the section's last line.
        EXPECT_EQ(c.line.empty() ? before + *c.written + "\r\n"
                                 : "; top\r\n[S]\r\n" + *c.written + "\r\nnext=1\r\n",
                  file.read());
        if (c.value.reading == IniValue::Reading::NUMBER) {
            unsigned expected = 0;
            (void)StrToIntExA(c.value.text.c_str(), 1, reinterpret_cast<int*>(&expected));
            EXPECT_EQ(expected, GetPrivateProfileIntA("S", "key", 7, file.path()));
        } else {
            char text[512] = {};
            GetPrivateProfileStringA("S", "key", "<missing>", text, sizeof text, file.path());
            EXPECT_EQ(c.value.text, text);
        }
    }
}

TEST(IniEdit, ALineThatReadsAsTheValueKeepsItsBytes)
{
    IniValue cut{LONG_PATH.substr(0, 259)};
    cut.keptBytes = 259;
    IniValue noneText{"NONE"};
    noneText.whenMissing = "NONE";
    expectLines({
        {"key=0x1234", number("4660"), std::nullopt},
        {"key=0x1234", number("0X1234"), std::nullopt},
        {"key=+22136", number("22136"), std::nullopt},
        {"Key=01", number("1"), std::nullopt},
        {"KEY=0131072", number("131072"), std::nullopt},
        {"key=-1", number("4294967295"), std::nullopt},
        {"key=4294967295", number("-1"), std::nullopt},
        {"Key=0X2222", number("0x2222"), std::nullopt},
        {"key=64 ; pages", number("64"), std::nullopt},
        {"  key  =  \"07\"  ", number("7"), std::nullopt},
        {"key=", number("0"), std::nullopt},
        {"key=no digits", number("0"), std::nullopt},
        {"", number("0"), std::nullopt},
        {"key=  two blanks  ", IniValue{"two blanks"}, std::nullopt},
        {"key=\" quoted \"", IniValue{" quoted "}, std::nullopt},
        {"key=" + LONG_PATH, cut, std::nullopt},
        {"", noneText, std::nullopt},
        {"key=NONE", noneText, std::nullopt},
    });
}

TEST(IniEdit, ALineChangedKeepsAllButItsValue)
{
    IniValue cut{LONG_PATH.substr(0, 258)};
    cut.keptBytes = 259;
    expectLines({
        {"key=02", number("3"), "key=3"},
        {"  Key = 0x1234 ", number("22136"), "  Key = 22136 "},
        {"key=64 ; pages", number("128"), "key=128 ; pages"},
        {"key=64\t; pages", number("-1"), "key=-1\t; pages"},
        {"Key=\"5\"  ", number("6"), "Key=\"6\"  "},
        {"key=5x1f", number("0"), "key=0"},  // "0x1f" would read 31
        {"key=abc", number("9"), "key=9"},
        {"key=", number("9"), "key=9"},
        {"key = ", number("9"), "key = 9"},
        {"", number("9"), "KEY=9"},
        {"", number("0", false), "KEY=0"},
        {"\tKey = \"old text\"   ", IniValue{"new"}, "\tKey = \"new\"   "},
        {"Key = old text   ", IniValue{"new text"}, "Key = new text   "},
        {"Key=old", IniValue{" lead"}, "Key=\" lead\""},
        {"Key=\"old\"", IniValue{""}, "Key=\"\""},
        {"Key=old ; not a comment of a text", IniValue{"x"}, "Key=x"},
        {"key=" + LONG_PATH, cut, "key=" + LONG_PATH.substr(0, 258)},
    });
}

}  // namespace
