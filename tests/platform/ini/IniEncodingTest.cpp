// Files saved in UTF-8 or UTF-16 with their byte-order mark are read in the
// code page and written back in their own encoding; files that are no text
// the station reads are refused, never written over.
#include <gtest/gtest.h>

#include <string>

#include "IniTestFile.h"
#include "platform/ini/Ini.h"
#include "support/SavedText.h"

namespace {

using test_support::Saved;
using test_support::savedAs;
using test_support::savedName;
using test_support::SAVED_ENCODINGS;

std::string readValue(const IniTestFile& file, const char* section, const char* key)
{
    char buffer[64];
    GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof buffer, file.path());
    return buffer;
}

const char* const GBK_LABEL = "\xD6\xD0\xCE\xC4" "DEMO";  // "中文DEMO"

TEST(IniEncoding, MarkedFilesAreReadInTheCodePageAndWrittenBackInTheirOwnEncoding)
{
    const std::u16string saved = u"; 设置\r\n[SettingInformation]\r\nSerialNoLabel=中文DEMO\r\nSNGenMode=0\r\n"
                                 u"; ä stays as it was\r\n\r\n[中文]\r\nk=v\r\n";
    for (const Saved encoding : SAVED_ENCODINGS) {
        SCOPED_TRACE(savedName(encoding));
        IniTestFile file(savedAs(encoding, saved));
        EXPECT_EQ(GBK_LABEL, readValue(file, "SettingInformation", "SerialNoLabel"));
        EXPECT_EQ(0u, GetPrivateProfileIntA("SettingInformation", "SNGenMode", 7, file.path()));
        EXPECT_EQ("v", readValue(file, "\xD6\xD0\xCE\xC4", "k"));
        char names[64] = {};
        ASSERT_EQ(24u, GetPrivateProfileSectionNamesA(names, sizeof names, file.path()));
        EXPECT_EQ(std::string("SettingInformation\0\xD6\xD0\xCE\xC4\0", 25), std::string(names, 25));
        EXPECT_EQ("", Tessor::IO::unreadableText(file.path()));

        ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "SNGenMode", "1", file.path()));
        ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "VendorString", "\xB3\xA7" "A", file.path()));
        EXPECT_EQ(savedAs(encoding, u"; 设置\r\n[SettingInformation]\r\nSerialNoLabel=中文DEMO\r\nSNGenMode=1\r\n"
                                u"; ä stays as it was\r\nVendorString=厂A\r\n\r\n[中文]\r\nk=v\r\n"),
                  file.read());
        // Bytes that are no text of the code page are not written in.
        EXPECT_EQ(0, WritePrivateProfileStringA("SettingInformation", "VendorString", "\x81\x20", file.path()));
        EXPECT_NE(std::string::npos, std::string(Tessor::IO::iniLastErrorText()).find("no text of the GBK code page"));
        EXPECT_EQ("\xB3\xA7" "A", readValue(file, "SettingInformation", "VendorString"));
    }
}

// A value the code page cannot hold is not read as if it were another; the
// file is named with the line, section and key, and a write of another key
// keeps that line as it was.
TEST(IniEncoding, ACharacterTheCodePageLacksIsNamedNotTaken)
{
    for (const Saved encoding : SAVED_ENCODINGS) {
        SCOPED_TRACE(savedName(encoding));
        IniTestFile file(savedAs(encoding, u"[S]\nLabel=äb\nPassword=xä\nn=1\n"));
        EXPECT_EQ("<missing>", readValue(file, "S", "Label"));
        EXPECT_EQ("[S] Label holds 'ä', which the GBK code page cannot write",
                  std::string(Tessor::IO::iniLastErrorText()));
        EXPECT_EQ(std::string(file.path()) + ": line 2: [S] Label holds 'ä', which the GBK code page cannot write",
                  Tessor::IO::unreadableText(file.path()));
        ASSERT_NE(0, WritePrivateProfileStringA("S", "n", "2", file.path()));
        EXPECT_EQ(savedAs(encoding, u"[S]\nLabel=äb\nPassword=xä\nn=2\n"), file.read());
        // Not a character of a password is shown.
        ASSERT_NE(0, WritePrivateProfileStringA("S", "Label", "ab", file.path()));
        EXPECT_EQ(std::string(file.path()) + ": line 3: [S] Password holds a character, which the GBK code page "
                                             "cannot write",
                  Tessor::IO::unreadableText(file.path()));
    }
}

// Bytes that are no text of their encoding: nothing is read from the file
// and nothing written into it; the cause names the file and the line.
TEST(IniEncoding, FilesThatAreNoTextAreRefusedWhole)
{
    const std::string wideWithoutMark = savedAs(Saved::UTF16LE, u"[S]\r\nk=v\r\n", false);
    const struct {
        const char* name;
        std::string content;
        std::string cause;
    } cases[] = {
        {"UTF-16 without its mark", wideWithoutMark,
         "line 1 holds a NUL byte: this is no text file (a UTF-16 file is read with its byte-order mark)"},
        {"a NUL byte", std::string("[S]\nk=v\nx=\0\n", 12),
         "line 3 holds a NUL byte: this is no text file (a UTF-16 file is read with its byte-order mark)"},
        {"no UTF-8 after its mark", "\xEF\xBB\xBF[S]\nk=v\nx=\xC3(\n", "line 3 is no UTF-8 text"},
        {"a lone surrogate", savedAs(Saved::UTF16LE, u"[S]\nk=v\n") + std::string("\x00\xD8x\x00", 4), "line 3 is no UTF-16LE text"},
        {"half a unit at the end", savedAs(Saved::UTF16BE, u"[S]\nk=v") + std::string(1, '\0'), "line 2 is no UTF-16BE text"},
        {"a NUL character", savedAs(Saved::UTF16LE, u"[S]\nk=v") + std::string("\x00\x00", 2),
         "line 2 holds a NUL byte: this is no text file"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        IniTestFile file(k.content);
        EXPECT_EQ("<missing>", readValue(file, "S", "k"));
        EXPECT_EQ(0u, GetPrivateProfileIntA("S", "k", 0, file.path()));
        const std::string cause = Tessor::IO::unreadableText(file.path());
        EXPECT_EQ(0u, cause.find(std::string(file.path()) + ": " + k.cause)) << cause;
        EXPECT_EQ(0, WritePrivateProfileStringA("S", "k", "w", file.path()));
        EXPECT_NE(std::string::npos, std::string(Tessor::IO::iniLastErrorText()).find(k.cause));
        EXPECT_EQ(k.content, file.read());
    }
}

}  // namespace
