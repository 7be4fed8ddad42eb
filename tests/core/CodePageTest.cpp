#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/HostPath.h"

namespace {

using Tessor::CodePage;
using Tessor::HostPath;
namespace fs = std::filesystem;

TEST(CodePage, LeadBytesAreThoseThatStartADoubleByteCharacter)
{
    for (int b : {0x81, 0xA1, 0xD6, 0xFE}) {
        EXPECT_TRUE(CodePage::isLeadByte(static_cast<unsigned char>(b))) << b;
    }
    for (int b : {0x00, 0x40, 0x7F, 0x80, 0xFF}) {
        EXPECT_FALSE(CodePage::isLeadByte(static_cast<unsigned char>(b))) << b;
    }
}

TEST(CodePage, ConvertsBothWays)
{
    const std::string gbk = "\xD6\xD0\xCE\xC4" "a";  // "中文a"
    EXPECT_EQ("\xE4\xB8\xAD\xE6\x96\x87" "a", CodePage::toUtf8(gbk));
    EXPECT_EQ(gbk, CodePage::fromUtf8(CodePage::toUtf8(gbk)));
}

// What a refusal names: the first character the code page has no place for,
// whole, or the first bytes that are no UTF-8.
TEST(CodePage, NamesTheFirstCharacterItCannotWrite)
{
    const struct {
        const char* utf8;
        const char* unwritable;
    } cases[] = {
        {"plain", ""},
        {"\xC3\xA9\xE4\xB8\xAD", ""},                  // "é中": both in GBK
        {"a\xC3\xA4" "b\xC3\xA4", "\xC3\xA4"},          // "aäbä": the first "ä"
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80"},  // "中😀x": the emoji
        {"ok\xFFno", "\xFF"},
        {"cut\xE4\xB8", "\xE4\xB8"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.unwritable, CodePage::unwritable(k.utf8)) << k.utf8;
    }
}

// The program runs on a UTF-8 terminal (LC_ALL=C.UTF-8): what the station
// read in GBK is shown in UTF-8 beside the UTF-8 it joins, a host path or a
// character GBK cannot write, each run of bytes beyond ASCII taken alone.
TEST(CodePage, TextIsShownInTheTerminalsEncoding)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain", "plain"},
        {"releases/\xD3\xC3\xBB\xA7.ini", "releases/\xE7\x94\xA8\xE6\x88\xB7.ini"},  // 用户, GBK
        // A UTF-8 folder, a GBK name and a character GBK cannot write.
        {"/\xE5\xB7\xA5\xE4\xBD\x8D/t.cfg: '\xBE\xED' holds '\xC3\xA4'",
         "/\xE5\xB7\xA5\xE4\xBD\x8D/t.cfg: '\xE5\x8D\xB7' holds '\xC3\xA4'"},  // 工位, 卷, ä
        // A double-byte character whose second byte is an ASCII letter (81 40) is kept whole.
        {"x\x81\x40y", "x\xE4\xB8\x82y"},
        // Bytes of neither stand as they are.
        {"bad\xFF!", "bad\xFF!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, CodePage::toTerminal(c.text)) << c.text;
    }
}

TEST(HostPath, BackslashesAndLetterCaseMeetTheDisk)
{
    const fs::path root = fs::path(::testing::TempDir()) / "hostpath";
    fs::remove_all(root);
    fs::create_directories(root / "Menu" / "mainMenu");
    std::ofstream(root / "Menu" / "mainMenu" / "L1EBook.img") << "x";
    fs::create_directories(root / "b.img");
    std::ofstream(root / "a.img") << "x";

    EXPECT_EQ((root / "Menu" / "mainMenu" / "L1EBook.img").string(),
              HostPath::toHost(root.string() + "\\menu\\MainMenu\\L1Ebook.img"));
    EXPECT_EQ((root / "Menu" / "new" / "X.img").string(), HostPath::toHost(root.string() + "\\menu\\new\\X.img"));
    // "乗" in GBK, whose second byte is that of a back-slash, stays whole.
    EXPECT_EQ("menu/\x81\x5C/X.img", HostPath::withSlashes("menu\\\x81\x5C\\X.img"));

    std::vector<HostPath::Entry> entries;
    ASSERT_TRUE(HostPath::list(root.string() + "\\", &entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("Menu", entries[0].name);
    EXPECT_EQ("a.img", entries[1].name);
    EXPECT_FALSE(entries[1].folder);
    EXPECT_TRUE(entries[2].folder);
    EXPECT_FALSE(HostPath::list(root.string() + "\\missing\\", &entries));
    fs::remove_all(root);
}

}  // namespace
