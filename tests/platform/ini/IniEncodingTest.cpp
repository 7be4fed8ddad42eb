// Files saved in UTF-8 or UTF-16 with their byte-order mark are read in the
// code page and written back in their own encoding; files that are no text
// the station reads are refused, never written over.
#include <gtest/gtest.h>

#include <string>

#include "IniTestFile.h"
#include "core/CodePage.h"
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

const std::string MARK_AFTER_START =
    "holds a byte-order mark after the file's start (a mark written twice, or files joined)";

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
        {"no UTF-8 after its mark", "\xEF\xBB\xBF[S]\nk=v\nx=\xC3(\n", "line 3 ([S] x) is no UTF-8 text"},
        {"a lone surrogate", savedAs(Saved::UTF16LE, u"[S]\nk=v\n") + std::string("\x00\xD8x\x00", 4), "line 3 is no UTF-16LE text"},
        {"half a unit at the end", savedAs(Saved::UTF16BE, u"[S]\nk=v") + std::string(1, '\0'), "line 2 ([S] k) is no UTF-16BE text"},
        {"a NUL character", savedAs(Saved::UTF16LE, u"[S]\nk=v") + std::string("\x00\x00", 2),
         "line 2 holds a NUL byte: this is no text file"},
        // What editors and joined files leave: a mark anywhere but the start.
        {"a UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=v\r\n", "line 1 " + MARK_AFTER_START},
        {"a UTF-16LE mark twice", savedAs(Saved::UTF16LE, u"\uFEFF[S]\r\nk=v\r\n"), "line 1 " + MARK_AFTER_START},
        {"a UTF-16BE mark twice", savedAs(Saved::UTF16BE, u"\uFEFF[S]\r\nk=v\r\n"), "line 1 " + MARK_AFTER_START},
        {"a GBK comment joined to a UTF-8 file", "; \xD6\xD0\r\n\xEF\xBB\xBF[S]\r\nk=v\r\n",
         "line 2 " + MARK_AFTER_START},
        {"a GBK comment joined to a UTF-16LE file", "; c\r\n" + savedAs(Saved::UTF16LE, u"[S]\r\nk=v\r\n"),
         "line 2 holds a NUL byte: this is no text file (a UTF-16 file is read with its byte-order mark)"},
        {"two UTF-8 files joined", "\xEF\xBB\xBF; c\n\xEF\xBB\xBF[S]\nk=v\n", "line 2 " + MARK_AFTER_START},
        {"two UTF-16LE files joined",
         savedAs(Saved::UTF16LE, u"; c\r\n") + savedAs(Saved::UTF16LE, u"[S]\r\nk=v\r\n"),
         "line 2 " + MARK_AFTER_START},
        // A header lost: its keys would be read as no section's.
        {"a key above the first header", "; c\r\nk=v\r\n[S]\r\nk=w\r\n",
         "line 2: key 'k' stands above the file's first section header"},
        {"a stray byte in a GBK value", "[S]\r\nk=v\r\nSerialNoLabel=EN\xFFT\r\n",
         "line 3 ([S] SerialNoLabel) is no GBK text"},
        {"a lead byte ending a GBK line", "[S]\nk=v\nVendorString=\xD6\xD0\xB3\n",
         "line 3 ([S] VendorString) is no GBK text"},
        {"a lead byte ending a GBK file", "[S]\nk=v\nVendorString=\xB3", "line 3 ([S] VendorString) is no GBK text"},
        {"UTF-8 without its mark", "[S]\nk=v\n; \xE5\x8D\xB7\n",
         "line 3 is no GBK text (a UTF-8 file is read with its byte-order mark)"},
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

// A mark is a mark only where a character starts: GBK characters whose bytes
// hold one across their boundaries (B0EF BBBF, "帮豢") are text like any other.
TEST(IniEncoding, MarkBytesAcrossGbkCharactersAreText)
{
    const std::string label = "\xB0\xEF\xBB\xBF";
    const std::string content = "; " + label + "\r\n[S]\r\nk=" + label + "\r\n";
    IniTestFile file(content);
    EXPECT_EQ("", Tessor::IO::unreadableText(file.path()));
    EXPECT_EQ(label, readValue(file, "S", "k"));
    ASSERT_NE(0, WritePrivateProfileStringA("S", "n", "1", file.path())) << Tessor::IO::iniLastErrorText();
    EXPECT_EQ(content + "n=1\r\n", file.read());
}

// Every line end an editor leaves ends a line, in every encoding; an edit
// keeps each other line's own end and gives a new line the first line's.
TEST(IniEncoding, EachLineKeepsItsOwnLineEnd)
{
    const struct {
        const char* name;
        std::u16string ends[5];
    } forms[] = {
        {"CRLF", {u"\r\n", u"\r\n", u"\r\n", u"\r\n", u"\r\n"}},
        {"LF", {u"\n", u"\n", u"\n", u"\n", u"\n"}},
        {"CR", {u"\r", u"\r", u"\r", u"\r", u"\r"}},
        {"mixed", {u"\r\n", u"\n", u"\r", u"\n", u"\r"}},
        {"mixed, LF first", {u"\n", u"\r\n", u"\r\n", u"\r", u"\r\n"}},
    };
    // The last line has no end of its own.
    const auto text = [](const std::u16string* e, const std::u16string& mode, const std::u16string& added) {
        return u"[SettingInformation]" + e[0] + u"SerialNoLabel=卷标" + e[1] + u"SNGenMode=" + mode + e[2] +
               u"; 注释" + e[3] + added + u"[T]" + e[4] + u"k=v";
    };
    for (const auto& form : forms) {
        for (const int encoding : {-1, 0, 1, 2}) {
            const auto saved = [&](const std::u16string& content) {
                return encoding < 0 ? Tessor::CodePage::fromUtf8(savedAs(Saved::UTF8, content, false))
                                    : savedAs(SAVED_ENCODINGS[encoding], content);
            };
            SCOPED_TRACE(std::string(form.name) + ", " + (encoding < 0 ? "GBK" : savedName(SAVED_ENCODINGS[encoding])));
            IniTestFile file(saved(text(form.ends, u"0", u"")));
            EXPECT_EQ("\xBE\xED\xB1\xEA", readValue(file, "SettingInformation", "SerialNoLabel"));
            EXPECT_EQ("0", readValue(file, "SettingInformation", "SNGenMode"));
            EXPECT_EQ("v", readValue(file, "T", "k"));
            EXPECT_EQ("", Tessor::IO::unreadableText(file.path()));
            ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "SNGenMode", "1", file.path()));
            ASSERT_NE(0, WritePrivateProfileStringA("SettingInformation", "SerialNumber", "2", file.path()));
            EXPECT_EQ(saved(text(form.ends, u"1", u"SerialNumber=2" + form.ends[0])), file.read());
        }
    }
}

}  // namespace
